#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "NetSocket.h"
#include "StreamSocket.h"

// A TCP socket that accepts connections. It is not a stream itself, so it offers none of the
// peer operations. A constructor whose bind or listen fails closes the new descriptor before
// the exception leaves.
class ListenSocket : public NetSocket {
  public:
    ListenSocket(std::uint16_t port, int queueLength);
    ListenSocket(const std::string& address, std::uint16_t port, int queueLength);

    void listenQueue(int queueLength);

    // Waits for a connection. The returned socket is independent of the listener and may
    // outlive it.
    std::unique_ptr<StreamSocket> acceptPeer();
};
