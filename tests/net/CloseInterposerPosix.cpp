/*
 * Defines sendto and close for the test program in front of the C library's, found through
 * RTLD_NEXT. Both pass their calls on, and the guard objects change what they do through three
 * shared variables. Those hold a single setting, so guards of one kind are not meant to nest: the
 * inner one's end switches the effect off for the outer.
 */
#include "CloseInterposer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool disturbing = false;
int closesSeen = 0;
int sendtoKeeps = -1;  // below 0: sendto is not cut

// The C library's own function of that name, behind the one defined here.
template <typename Function>
Function Next(const char* name) {
    void* symbol = ::dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) {
        std::abort();
    }
    Function found = nullptr;
    std::memcpy(&found, &symbol, sizeof found);
    return found;
}

using CloseFunction = int (*)(int);
using SendtoFunction = ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t);

}  // namespace

extern "C" ssize_t sendto(int descriptor, const void* buffer, size_t length, int flags,
                          const sockaddr* address, socklen_t addressLength) {
    static const SendtoFunction next = Next<SendtoFunction>("sendto");
    // With a keep of 4, a 10-byte datagram goes out as 4 bytes and returns 4, while one of 4 bytes
    // passes whole. A keep of 0 sends an empty datagram.
    if (sendtoKeeps >= 0 && length > static_cast<size_t>(sendtoKeeps)) {
        const ssize_t sent = next(descriptor, buffer, static_cast<size_t>(sendtoKeeps), flags,
                                  address, addressLength);
        errno = EIO;
        return sent;
    }
    return next(descriptor, buffer, length, flags, address, addressLength);
}

extern "C" int close(int descriptor) {
    static const CloseFunction next = Next<CloseFunction>("close");
    const int result = next(descriptor);
    if (disturbing) {
        ++closesSeen;
        // Set after the real close, which could otherwise overwrite it.
        errno = EIO;
    }
    return result;
}

CloseDisturbsErrno::CloseDisturbsErrno() {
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
    sendtoKeeps = keep;
}

SendtoCutsShort::~SendtoCutsShort() {
    sendtoKeeps = -1;
}
