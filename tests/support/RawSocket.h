// Plain sockets for test helpers, made without the socket layer that the tests examine.
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstdint>

#if defined(_WIN32)
using RawSocket = SOCKET;
inline constexpr RawSocket kNoRawSocket = INVALID_SOCKET;
#else
using RawSocket = int;
inline constexpr RawSocket kNoRawSocket = -1;
#endif

// A new IPv4 socket of the type, or kNoRawSocket. On Windows the first call also starts
// Winsock for the helpers, apart from any start-up the code under test makes.
RawSocket OpenRawSocket(int type);
void CloseRawSocket(RawSocket socket);
// The error number of the calling thread's last failed socket call (errno, or Winsock's own).
int RawSocketError();

// 127.0.0.1 and the port, as sendto and bind take them.
inline sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
