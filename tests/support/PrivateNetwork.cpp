/*
 * Moves a root process into a new network namespace and switches on loopback there; each failure
 * is reported in the returned line, not thrown.
 */
#include "PrivateNetwork.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A new namespace has only a loopback device, and it starts down.
bool BringUpLoopback() {
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0) {
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(probe, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        // Setting flags replaces the whole set, so the current ones are read first and kept.
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        up = ::ioctl(probe, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(probe);
    return up;
}

}  // namespace

std::string EnterPrivateNetwork() {
    if (::geteuid() != 0) {
        return "network: shared namespace (not root)";
    }
    // Moves only the calling thread; threads already running would stay in the old namespace.
    if (::unshare(CLONE_NEWNET) != 0) {
        return std::string("network: shared namespace (unshare: ") + std::strerror(errno) + ")";
    }
    if (!BringUpLoopback()) {
        return "network: private namespace, but loopback could not be brought up";
    }
    return "network: private namespace";
}
