#include <cstdio>
#include <cstring>

#include "SocketPlatform.h"

namespace socket_platform {
namespace {

// Long enough for any system message; a longer one is cut, never overrun.
constexpr std::size_t kErrorTextSize = 512;

}  // namespace

bool startNetworking() noexcept {
    WSADATA details;
    return ::WSAStartup(MAKEWORD(2, 0), &details) == 0;
}

int stopNetworking() noexcept {
    return ::WSACleanup();
}

void closeHandle(SocketHandle handle) noexcept {
    static_cast<void>(::closesocket(handle));
}

// Winsock leaves errno alone: its own error number is the one that describes the failure.
int lastErrorNumber() noexcept {
    return ::WSAGetLastError();
}

// "Winsock error N: " and the system's message for N, or the number alone when the system has
// no message for it. The text lives until the thread's next call.
const char* errorText(int errorNumber) noexcept {
    thread_local char text[kErrorTextSize];
    const int prefix = std::snprintf(text, sizeof text, "Winsock error %d", errorNumber);
    if (prefix < 0 || static_cast<std::size_t>(prefix) + 3 >= sizeof text) {
        return text;
    }
    char* const message = text + prefix + 2;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, static_cast<DWORD>(errorNumber), 0, message,
        static_cast<DWORD>(sizeof text - static_cast<std::size_t>(prefix) - 2), nullptr);
    std::size_t end = length;
    // The system's messages end in a line break, or in a space once the width mask folds it.
    while (end > 0 && (message[end - 1] == ' ' || message[end - 1] == '\r' ||
                       message[end - 1] == '\n' || message[end - 1] == '\t')) {
        --end;
    }
    if (end == 0) {
        text[prefix] = '\0';
        return text;
    }
    message[end] = '\0';
    text[prefix] = ':';
    text[prefix + 1] = ' ';
    return text;
}

}  // namespace socket_platform
