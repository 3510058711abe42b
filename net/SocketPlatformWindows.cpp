#include <cstdio>
#include <cstring>

#include "SocketPlatform.h"

#include <mswsock.h>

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

// As socket() makes them (overlapped, so that AcceptEx can take a connection into one), but
// never inherited.
SocketHandle createSocket(int type, int protocol) noexcept {
    return ::WSASocketW(AF_INET, type, protocol, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

// accept() makes an inheritable socket, and clearing the flag afterwards leaves a moment in which
// a program the host starts would inherit it. AcceptEx takes the connection into a socket made
// uninheritable at its creation; the wait for it blocks as accept() does.
SocketHandle acceptConnection(SocketHandle listener) noexcept {
    GUID acceptExId = WSAID_ACCEPTEX;
    LPFN_ACCEPTEX acceptEx = nullptr;
    DWORD bytes = 0;
    if (::WSAIoctl(listener, SIO_GET_EXTENSION_FUNCTION_POINTER, &acceptExId, sizeof acceptExId,
                   &acceptEx, sizeof acceptEx, &bytes, nullptr, nullptr) != 0) {
        return kInvalidHandle;
    }
    const SOCKET connection = createSocket(SOCK_STREAM, IPPROTO_TCP);
    if (connection == kInvalidHandle) {
        return kInvalidHandle;
    }
    // AcceptEx writes both addresses here, each with 16 bytes to spare, even when unread.
    constexpr DWORD kAddressSpace = sizeof(sockaddr_in) + 16;
    char addresses[2 * kAddressSpace];
    WSAOVERLAPPED pending{};
    pending.hEvent = ::WSACreateEvent();
    int error = 0;
    if (pending.hEvent == WSA_INVALID_EVENT) {
        error = ::WSAGetLastError();
    } else {
        BOOL accepted = acceptEx(listener, connection, addresses, 0, kAddressSpace, kAddressSpace,
                                 &bytes, &pending);
        if (accepted == FALSE && ::WSAGetLastError() == WSA_IO_PENDING) {
            DWORD flags = 0;
            accepted = ::WSAGetOverlappedResult(listener, &pending, &bytes, TRUE, &flags);
        }
        if (accepted == FALSE) {
            error = ::WSAGetLastError();
        } else if (::setsockopt(connection, SOL_SOCKET, SO_UPDATE_ACCEPT_CONTEXT,
                                reinterpret_cast<const char*>(&listener), sizeof listener) != 0) {
            // Without it the connection knows neither its peer nor its own address.
            error = ::WSAGetLastError();
        }
        ::WSACloseEvent(pending.hEvent);
    }
    if (error != 0) {
        closeHandle(connection);
        ::WSASetLastError(error);
        return kInvalidHandle;
    }
    return connection;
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
