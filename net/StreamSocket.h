#pragma once

#include <cstdint>
#include <string>

#include "PeerSocket.h"

// A TCP connection.
class StreamSocket : public PeerSocket {
  public:
    // Not connected yet; connectTo connects it later.
    StreamSocket();

    // Connects at once. A failed connection closes the new descriptor before the exception
    // leaves.
    StreamSocket(const std::string& address, std::uint16_t port);

    // Takes over a connected descriptor, as ListenSocket::acceptPeer hands it out.
    explicit StreamSocket(SocketHandle descriptor);
};
