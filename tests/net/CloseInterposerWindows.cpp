#include <winsock2.h>

#include <cstring>

#include "CloseInterposer.h"
#include "ImportHook.h"

// Winsock's counterpart of the POSIX interposer: every closesocket the program makes sets
// Winsock's error number to WSAENETDOWN after closing, as any clean-up call may overwrite the
// number of an earlier failed call; sendto can be made to send less than it was given.
namespace {

using CloseFunction = int(WSAAPI*)(SOCKET);
using SendtoFunction = int(WSAAPI*)(SOCKET, const char*, int, int, const sockaddr*, int);

bool disturbing = false;
int closesSeen = 0;
int sendtoKeeps = -1;  // below 0: sendto is not cut
CloseFunction originalClose = nullptr;
SendtoFunction originalSendto = nullptr;

template <typename Function>
void Replace(const char* name, Function replacement, Function& original) {
    void* address = nullptr;
    std::memcpy(&address, &replacement, sizeof address);
    void* const previous = ReplaceImport("WS2_32.dll", name, address);
    std::memcpy(&original, &previous, sizeof original);
}

int WSAAPI CuttingSendto(SOCKET socket, const char* buffer, int length, int flags,
                         const sockaddr* address, int addressLength) {
    if (sendtoKeeps >= 0 && length > sendtoKeeps) {
        const int sent = originalSendto(socket, buffer, sendtoKeeps, flags, address, addressLength);
        ::WSASetLastError(WSAENETDOWN);
        return sent;
    }
    return originalSendto(socket, buffer, length, flags, address, addressLength);
}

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
        Replace<CloseFunction>("closesocket", DisturbingClose, originalClose);
        Replace<SendtoFunction>("sendto", CuttingSendto, originalSendto);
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

SendtoCutsShort::SendtoCutsShort(int keep) {
    Install();
    sendtoKeeps = keep;
}

SendtoCutsShort::~SendtoCutsShort() {
    sendtoKeeps = -1;
}
