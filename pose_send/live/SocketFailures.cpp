/*
 * Turns the socket layer's exceptions into words a user can act on, choosing by error number and
 * falling back to the exception's own text. Failures to connect or listen are returned for the
 * caller to report or throw, while a host that does not resolve is thrown here as a usage error.
 */
#include "SocketFailures.h"

#include "NetSocket.h"
#include "SocketPlatform.h"

namespace posesend {

ConnectionProblem DescribeConnectionFailure(const SocketException& error) {
    int number = error.errorNumber();
    if (number == socket_platform::kConnectionRefused) {
        return {"connection refused", "is the program that serves that port running?"};
    }
    if (number == socket_platform::kTimedOut) {
        return {"no answer", "is the address right, and the port open in its firewall?"};
    }
    // Either number means that no route led to the host, so both get the same hint.
    if (number == socket_platform::kHostUnreachable ||
        number == socket_platform::kNetworkUnreachable) {
        return {"host unreachable", "is this computer on the same network as that one?"};
    }
    // Any other number has no known remedy, so the hint is empty.
    return {error.what(), ""};
}

PoseSendError ListenFailure(const std::string& address, std::uint16_t port,
                            const SocketException& error) {
    std::string portText = std::to_string(port);
    if (error.errorNumber() == socket_platform::kAddressInUse) {
        return {PoseSendError::Kind::failure,
                "port " + portText +
                    " is in use by another program: choose another with --live udp:PORT"};
    }
    if (error.errorNumber() == socket_platform::kAddressNotAvailable) {
        return {PoseSendError::Kind::failure,
                "--live udp:" + address + ":" + portText + ": " + address +
                    " is no address of this machine: listen on 127.0.0.1 (the default) or "
                    "0.0.0.0 (every network)"};
    }
    return {PoseSendError::Kind::failure,
            "cannot listen on udp:" + address + ":" + portText + ": " + error.what()};
}

std::string ResolvedAddress(const std::string& host, const std::string& option) {
    Ipv4AddressRecord record{};
    try {
        // Port 0 is a filler: only the address is read from the record.
        makeIpv4Address(host, 0, record);
    } catch (const SocketException&) {
        throw PoseSendError(
            PoseSendError::Kind::usage,
            option + ": cannot resolve \"" + host + "\": check the name, or give an IPv4 address");
    }
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &record.sin_addr, dotted, sizeof dotted);
    return dotted;
}

}  // namespace posesend
