#include "StreamSocket.h"

StreamSocket::StreamSocket() : PeerSocket(SOCK_STREAM, IPPROTO_TCP) {}

StreamSocket::StreamSocket(const std::string& address, std::uint16_t port)
    : PeerSocket(SOCK_STREAM, IPPROTO_TCP) {
    try {
        connectTo(address, port);
    } catch (...) {
        closeDescriptor();
        throw;
    }
}

StreamSocket::StreamSocket(SocketHandle existing) : PeerSocket(existing) {}
