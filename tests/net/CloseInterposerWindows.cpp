#include <winsock2.h>

#include <cstring>

#include "CloseInterposer.h"
#include "ImportHook.h"

// Winsock's counterpart of the POSIX interposer: every closesocket the program makes sets
// Winsock's error number to WSAENETDOWN after closing, as any clean-up call may overwrite the
// number of an earlier failed call.
namespace {

using CloseFunction = int(WSAAPI*)(SOCKET);

bool disturbing = false;
int closesSeen = 0;
CloseFunction originalClose = nullptr;

int WSAAPI DisturbingClose(SOCKET socket) {
    const int result = originalClose(socket);
    if (disturbing) {
        ++closesSeen;
        ::WSASetLastError(WSAENETDOWN);
    }
    return result;
}

void Install() {
    static const bool installed = [] {
        CloseFunction replacement = DisturbingClose;
        void* address = nullptr;
        std::memcpy(&address, &replacement, sizeof address);
        void* const previous = ReplaceImport("WS2_32.dll", "closesocket", address);
        std::memcpy(&originalClose, &previous, sizeof originalClose);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace

CloseDisturbsErrno::CloseDisturbsErrno() {
    Install();
    closesSeen = 0;
    disturbing = true;
}

CloseDisturbsErrno::~CloseDisturbsErrno() {
    disturbing = false;
}

int CloseDisturbsErrno::closes() const {
    return closesSeen;
}
