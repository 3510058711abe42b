#pragma once

#include <cstdint>
#include <string>

#include "NetSocket.h"

// A socket that can have a peer: it connects, sends, receives and reports the peer's address.
class PeerSocket : public NetSocket {
  public:
    void connectTo(const std::string& address, std::uint16_t port);

    // Sends to the peer; a short count is not an error.
    void sendBytes(const void* buffer, int length);

    // Returns the count received.
    int receiveBytes(void* buffer, int length);

    std::string peerAddress() const;
    std::uint16_t peerPort() const;

  protected:
    PeerSocket(int type, int protocol);
    explicit PeerSocket(SocketHandle descriptor);
};
