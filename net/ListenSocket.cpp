#include "ListenSocket.h"

#include "SocketCall.h"

ListenSocket::ListenSocket(std::uint16_t port, int queueLength)
    : NetSocket(SOCK_STREAM, IPPROTO_TCP) {
    try {
        bindPort(port);
        listenQueue(queueLength);
    } catch (...) {
        closeDescriptor();
        throw;
    }
}

ListenSocket::ListenSocket(const std::string& address, std::uint16_t port, int queueLength)
    : NetSocket(SOCK_STREAM, IPPROTO_TCP) {
    try {
        bindAddress(address, port);
        listenQueue(queueLength);
    } catch (...) {
        closeDescriptor();
        throw;
    }
}

void ListenSocket::listenQueue(int queueLength) {
    checkCall(::listen(descriptor, queueLength), "Set listening socket failed (listen())");
}

std::unique_ptr<StreamSocket> ListenSocket::acceptPeer() {
    const SocketHandle connection = ::accept(descriptor, nullptr, nullptr);
    if (connection == socket_platform::kInvalidHandle) {
        throwFailedCall("Accept failed (accept())");
    }
    try {
        return std::make_unique<StreamSocket>(connection);
    } catch (...) {
        socket_platform::closeHandle(connection);
        throw;
    }
}
