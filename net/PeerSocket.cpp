/*
 * Runs connect, send, recv and getpeername on the inherited descriptor and turns a negative result
 * into a SocketException through checkCall. Both peer queries share one helper that asks the
 * platform each time, so no peer address is cached.
 */
#include "PeerSocket.h"

#include "SocketCall.h"

namespace {

Ipv4AddressRecord peerName(SocketHandle descriptor, const char* failureText) {
    Ipv4AddressRecord record{};
    // getpeername reads the capacity from this variable and writes the actual size back, so the
    // constant itself can't be passed.
    socket_platform::AddressLength length = kIpv4AddressLength;
    checkCall(::getpeername(descriptor, asSocketAddress(record), &length), failureText);
    return record;
}

}  // namespace

PeerSocket::PeerSocket(int type, int protocol) : NetSocket(type, protocol) {}

PeerSocket::PeerSocket(SocketHandle existing) : NetSocket(existing) {}

void PeerSocket::connectTo(const std::string& address, std::uint16_t port) {
    Ipv4AddressRecord record;
    makeIpv4Address(address, port, record);
    checkCall(::connect(descriptor, asSocketAddress(record), kIpv4AddressLength),
              "Connect failed (connect())");
}

void PeerSocket::sendBytes(const void* buffer, int length) {
    constexpr const char* kFailure = "Send failed (send())";
    checkCall(::send(descriptor, static_cast<const char*>(buffer),
                     checkBufferLength(length, kFailure), socket_platform::kSendFlags),
              kFailure);
}

int PeerSocket::receiveBytes(void* buffer, int length) {
    constexpr const char* kFailure = "Received failed (recv())";
    // A result of 0 is no failure and is returned as is; on a stream it means the peer has
    // finished sending, unless length was 0. The cast can't overflow, since recv returns no more
    // than length.
    return static_cast<int>(checkCall(
        ::recv(descriptor, static_cast<char*>(buffer), checkBufferLength(length, kFailure), 0),
        kFailure));
}

std::string PeerSocket::peerAddress() const {
    const Ipv4AddressRecord record =
        peerName(descriptor, "Fetch of foreign address failed (getpeername())");
    // The returned pointer leads into this array; building the std::string result copies the text
    // before the array goes away.
    char text[kDottedTextSize];
    return formatDottedAddress(record.sin_addr, text);
}

std::uint16_t PeerSocket::peerPort() const {
    // The record holds the port in network byte order: without ntohs, port 80 would read as 20480
    // on a little-endian machine.
    return ntohs(peerName(descriptor, "Fetch of foreign port failed (getpeername())").sin_port);
}
