/*
 * Implements the test helpers with plain POSIX calls on the descriptor, so that checks of a
 * socket's state do not depend on the socket classes under test.
 */
#include "NetTestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "DatagramSocket.h"

bool IsDescriptorOpen(SocketHandle descriptor) {
    // Only EBADF means that the number is not open; another error still comes from an open
    // descriptor.
    return ::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

bool IsInheritable(SocketHandle descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFD);
    return flags != -1 && (flags & FD_CLOEXEC) == 0;
}

bool WaitReadable(SocketHandle descriptor) {
    pollfd entry{};
    entry.fd = descriptor;
    entry.events = POLLIN;
    int ready = 0;
    do {
        // A signal restarts the wait with its full time.
        ready = ::poll(&entry, 1, kWaitMilliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready == 1;
}

void ReplaceWithNonSocket(SocketHandle descriptor) {
    const int nonSocket = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // dup2() closes the socket and reuses its number in one step, leaving no moment when the
    // number is free.
    if (nonSocket < 0 || ::dup2(nonSocket, descriptor) < 0) {
        std::abort();
    }
    ::close(nonSocket);
}

std::string WithSystemText(const std::string& userText, int errorNumber) {
    return userText + ": " + std::strerror(errorNumber);
}

void StartNetworkingForLookups() {}

bool MakeStreamPair(SocketHandle (&pair)[2]) {
    return ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0;
}

std::uint16_t FreeUdpPort() {
    const DatagramSocket probe(0);
    return probe.localPort();
}
