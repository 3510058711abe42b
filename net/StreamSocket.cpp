/*
 * Picks TCP for the sockets it creates; an adopted descriptor is passed on without checking its
 * type.
 */
#include "StreamSocket.h"

StreamSocket::StreamSocket() : PeerSocket(SOCK_STREAM, IPPROTO_TCP) {}

StreamSocket::StreamSocket(const std::string& address, std::uint16_t port)
    : PeerSocket(SOCK_STREAM, IPPROTO_TCP) {
    connectTo(address, port);
}

StreamSocket::StreamSocket(SocketHandle existing) : PeerSocket(existing) {}
