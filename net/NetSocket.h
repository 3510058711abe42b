#pragma once

#include <cstdint>
#include <string>

#include "SocketPlatform.h"

// Fills record with the IPv4 address of address (a host name or dotted numbers) and port.
// Starts the platform's networking if nothing has yet. Throws SocketException when the name
// does not resolve or the networking cannot start.
void makeIpv4Address(const std::string& address, std::uint16_t port, Ipv4AddressRecord& record);

// Owns one IPv4 socket descriptor and closes it when destroyed. The first call into the layer
// that needs the platform's networking (a socket, a name or service lookup) starts it. A failed
// operation throws SocketException and leaves the socket open and as it was.
//
// A derived constructor that throws after this part is built closes the descriptor through this
// destructor, which the language runs for every base already constructed. That is the one way
// the layer's constructors clean up: none of them catches to close.
class NetSocket {
  public:
    NetSocket(const NetSocket&) = delete;
    NetSocket& operator=(const NetSocket&) = delete;
    ~NetSocket();

    std::string localAddress() const;
    std::uint16_t localPort() const;

    // Binds to the port on any local address.
    void bindPort(std::uint16_t port);
    void bindAddress(const std::string& address, std::uint16_t port);

    // -1 once closed.
    SocketHandle nativeHandle() const noexcept;

    // The port of a service in the platform's service database, or else the service text read
    // as a decimal number and cut to 16 bits. Never throws.
    static std::uint16_t servicePort(const std::string& service, const std::string& protocol);

    // The platform's networking clean-up. Nothing in the system calls it.
    static void shutdownNetworking();

  protected:
    NetSocket(int type, int protocol);
    explicit NetSocket(SocketHandle descriptor);

    SocketHandle descriptor;
};
