/*
 * Maps the platform interface onto POSIX calls, which report failure as -1, the value of
 * kInvalidHandle, and leave the reason in errno until a later call overwrites it.
 */
#include "SocketPlatform.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace socket_platform {

bool startNetworking() noexcept {
    return true;
}

int stopNetworking() noexcept {
    return 0;
}

SocketHandle createSocket(int type, int protocol) noexcept {
    return ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
}

SocketHandle acceptConnection(SocketHandle listener) noexcept {
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

void closeHandle(SocketHandle handle) noexcept {
    // Linux frees the descriptor even when close fails, so a second try could close one that
    // another thread has just opened.
    static_cast<void>(::close(handle));
}

int lastErrorNumber() noexcept {
    return errno;
}

const char* errorText(int errorNumber) noexcept {
    return std::strerror(errorNumber);
}

}  // namespace socket_platform
