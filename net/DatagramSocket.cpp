/*
 * Sends and receives IPv4 datagrams, and sets broadcast and multicast through socket options.
 * Sending to address text resolves it into a record and then takes the same path as sending to a
 * ready-made record. The two receives differ in whether the platform is asked for the sender. A
 * failed platform call ends in an exception, except where broadcast is enabled.
 */
#include "DatagramSocket.h"

#include "SocketCall.h"
#include "SocketException.h"

namespace {

ip_mreq membershipRequest(const std::string& group) {
    ip_mreq request{};
    // Text that is not a dotted address gives the all-ones address; the platform then decides.
    request.imr_multiaddr.s_addr = ::inet_addr(group.c_str());
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return request;
}
// The two 4-byte addresses leave no padding; this size is what the join and leave calls pass as
// the option length.
static_assert(sizeof(ip_mreq) == 8, "a membership request is 8 bytes");

}  // namespace

DatagramSocket::DatagramSocket() : PeerSocket(SOCK_DGRAM, IPPROTO_UDP) {
    enableBroadcast();
}

DatagramSocket::DatagramSocket(std::uint16_t port) : PeerSocket(SOCK_DGRAM, IPPROTO_UDP) {
    bindPort(port);
    enableBroadcast();
}

DatagramSocket::DatagramSocket(const std::string& address, std::uint16_t port)
    : PeerSocket(SOCK_DGRAM, IPPROTO_UDP) {
    bindAddress(address, port);
    enableBroadcast();
}

void DatagramSocket::enableBroadcast() noexcept {
    const int enabled = 1;
    // The result is dropped, so a refusal does not stop construction; it shows later, when a send
    // to a broadcast address fails.
    static_cast<void>(::setsockopt(descriptor, SOL_SOCKET, SO_BROADCAST,
                                   reinterpret_cast<const char*>(&enabled), sizeof enabled));
}

void DatagramSocket::dropPeer() {
    // An all-zero record has the unspecified family, which dissolves the peer. Some platforms
    // report that family as unsupported even though the peer is gone.
    Ipv4AddressRecord noPeer{};
    // The error number is read only after connect has failed, because a successful call need not
    // reset it.
    if (::connect(descriptor, asSocketAddress(noPeer), kIpv4AddressLength) < 0 &&
        socket_platform::lastErrorNumber() != socket_platform::kAddressFamilyNotSupported) {
        throwFailedCall("Disconnect failed (connect())");
    }
}

void DatagramSocket::sendDatagram(const void* buffer, int length, const std::string& address,
                                  std::uint16_t port) {
    // Left unset here because makeIpv4Address clears the whole record before filling it.
    Ipv4AddressRecord destination;
    makeIpv4Address(address, port, destination);
    sendDatagram(buffer, length, destination);
}

void DatagramSocket::sendDatagram(const void* buffer, int length,
                                  const Ipv4AddressRecord& destination) {
    constexpr const char* kFailure = "Send failed (sendto())";
    const auto sent =
        ::sendto(descriptor, static_cast<const char*>(buffer), checkBufferLength(length, kFailure),
                 socket_platform::kSendFlags, asSocketAddress(destination), kIpv4AddressLength);
    // This has to come before the length comparison: a failed send returns -1, which also differs
    // from length and would be reported as too long a message, losing the real error number.
    checkCall(sent, kFailure);
    if (sent != length) {
        // The call did not fail, so the error number is whatever an earlier call left.
        throw SocketException(kFailure, ErrorNumber(socket_platform::kMessageTooLong));
    }
}

int DatagramSocket::receiveDatagram(void* buffer, int length, std::string& sourceAddress,
                                    std::uint16_t& sourcePort) {
    constexpr const char* kFailure = "Receive failed (recvfrom())";
    Ipv4AddressRecord source{};
    // Read and written by recvfrom: it goes in as the room in source and comes back as the size of
    // the address stored, so it is set afresh for each call.
    socket_platform::AddressLength sourceLength = kIpv4AddressLength;
    const auto received = checkCall(
        ::recvfrom(descriptor, static_cast<char*>(buffer), checkBufferLength(length, kFailure), 0,
                   asSocketAddress(source), &sourceLength),
        kFailure);
    // The text fits the string's own small buffer, so a reused string never allocates here.
    char text[kDottedTextSize];
    // Reached only when the receive succeeded, so a failed one leaves the caller's address and
    // port as they were.
    sourceAddress.assign(formatDottedAddress(source.sin_addr, text));
    sourcePort = ntohs(source.sin_port);
    // Zero is a valid result, an empty datagram, and does not mean that the peer has closed as it
    // would on a stream.
    return static_cast<int>(received);
}

int DatagramSocket::receiveDatagram(void* buffer, int length) {
    constexpr const char* kFailure = "Receive failed (recvfrom())";
    return static_cast<int>(
        checkCall(::recvfrom(descriptor, static_cast<char*>(buffer),
                             checkBufferLength(length, kFailure), 0, nullptr, nullptr),
                  kFailure));
}

void DatagramSocket::setMulticastHops(std::uint8_t ttl) {
    // A limit of 0 keeps multicast datagrams on this host, and 1 keeps them on the local network.
    const unsigned char hops = ttl;
    checkCall(::setsockopt(descriptor, IPPROTO_IP, IP_MULTICAST_TTL,
                           reinterpret_cast<const char*>(&hops), sizeof hops),
              "Multicast TTL set failed (setsockopt())");
}

void DatagramSocket::joinMulticast(const std::string& group) {
    const ip_mreq request = membershipRequest(group);
    checkCall(::setsockopt(descriptor, IPPROTO_IP, IP_ADD_MEMBERSHIP,
                           reinterpret_cast<const char*>(&request), sizeof request),
              "Multicast group join failed (setsockopt())");
}

void DatagramSocket::leaveMulticast(const std::string& group) {
    // Built by the same helper as the join, so that group and interface match the membership to be
    // dropped.
    const ip_mreq request = membershipRequest(group);
    checkCall(::setsockopt(descriptor, IPPROTO_IP, IP_DROP_MEMBERSHIP,
                           reinterpret_cast<const char*>(&request), sizeof request),
              "Multicast group leave failed (setsockopt())");
}
