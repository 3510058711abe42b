/*
 * Binds a TCP socket and starts it listening during construction, so that acceptPeer can be called
 * at once; each accepted connection leaves as a StreamSocket of its own.
 */
#include "ListenSocket.h"

#include "SocketCall.h"

ListenSocket::ListenSocket(std::uint16_t port, int queueLength)
    : NetSocket(SOCK_STREAM, IPPROTO_TCP) {
    bindPort(port);
    listenQueue(queueLength);
}

ListenSocket::ListenSocket(const std::string& address, std::uint16_t port, int queueLength)
    : NetSocket(SOCK_STREAM, IPPROTO_TCP) {
    bindAddress(address, port);
    listenQueue(queueLength);
}

void ListenSocket::listenQueue(int queueLength) {
    checkCall(::listen(descriptor, queueLength), "Set listening socket failed (listen())");
}

std::unique_ptr<StreamSocket> ListenSocket::acceptPeer() {
    const SocketHandle connection = socket_platform::acceptConnection(descriptor);
    if (connection == socket_platform::kInvalidHandle) {
        throwFailedCall("Accept failed (accept())");
    }
    try {
        return std::make_unique<StreamSocket>(connection);
    } catch (...) {
        // If the allocation fails, no object owns the accepted handle yet, so it is closed here
        // before the exception goes on.
        socket_platform::closeHandle(connection);
        throw;
    }
}
