// The one place that knows which socket library is underneath. Everything that differs between
// platforms is declared here and defined in one source file per platform: SocketPlatformPosix.cpp
// and SocketPlatformWindows.cpp. The rest of the layer uses only the calls both libraries share
// under the same names (socket, bind, recvfrom, gethostbyname, ...).
#pragma once

#include <cstddef>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <cerrno>
#endif

#if defined(_WIN32)
using SocketHandle = SOCKET;
#else
using SocketHandle = int;
#endif

// The platform's IPv4 socket address: family, port and address in network byte order, the rest
// zero. It always goes to the platform with its full length.
using Ipv4AddressRecord = sockaddr_in;
static_assert(sizeof(Ipv4AddressRecord) == 16, "an IPv4 socket address is 16 bytes");

namespace socket_platform {

#if defined(_WIN32)
inline constexpr SocketHandle kInvalidHandle = INVALID_SOCKET;
inline constexpr int kAddressFamilyNotSupported = WSAEAFNOSUPPORT;
inline constexpr int kInvalidArgument = WSAEINVAL;
inline constexpr int kMessageTooLong = WSAEMSGSIZE;
inline constexpr int kAddressInUse = WSAEADDRINUSE;
inline constexpr int kAddressNotAvailable = WSAEADDRNOTAVAIL;
inline constexpr int kConnectionRefused = WSAECONNREFUSED;
// What a datagram socket reports once a datagram of its found nothing listening.
inline constexpr int kConnectionReset = WSAECONNRESET;
inline constexpr int kTimedOut = WSAETIMEDOUT;
inline constexpr int kHostUnreachable = WSAEHOSTUNREACH;
inline constexpr int kNetworkUnreachable = WSAENETUNREACH;
// Winsock raises no signal for a stream whose peer has gone.
inline constexpr int kSendFlags = 0;
using AddressLength = int;
using BufferLength = int;
#else
// Both are asked for in the call itself: a platform without them needs code of its own here.
#if !defined(MSG_NOSIGNAL) || !defined(SOCK_CLOEXEC)
#error "no MSG_NOSIGNAL or SOCK_CLOEXEC on this platform"
#endif
inline constexpr SocketHandle kInvalidHandle = -1;
inline constexpr int kAddressFamilyNotSupported = EAFNOSUPPORT;
inline constexpr int kInvalidArgument = EINVAL;
inline constexpr int kMessageTooLong = EMSGSIZE;
inline constexpr int kAddressInUse = EADDRINUSE;
inline constexpr int kAddressNotAvailable = EADDRNOTAVAIL;
inline constexpr int kConnectionRefused = ECONNREFUSED;
inline constexpr int kConnectionReset = ECONNRESET;
inline constexpr int kTimedOut = ETIMEDOUT;
inline constexpr int kHostUnreachable = EHOSTUNREACH;
inline constexpr int kNetworkUnreachable = ENETUNREACH;
// A send on a stream whose peer has gone would raise SIGPIPE, whose default action ends the
// host process; with this flag the send fails with EPIPE instead.
inline constexpr int kSendFlags = MSG_NOSIGNAL;
using AddressLength = socklen_t;
using BufferLength = std::size_t;
#endif

// Starts the platform's networking (Winsock asks for version 2.0); true on success. Platforms
// without a start-up call succeed at once.
bool startNetworking() noexcept;

// The platform's networking clean-up; 0 on success.
int stopNetworking() noexcept;

// A new IPv4 socket that programs started later by the process do not inherit: close-on-exec on
// POSIX, not inheritable on Windows. That is asked for in the creating call itself, since the
// host may start a program from another thread at any moment. kInvalidHandle on failure, with
// the error number set.
SocketHandle createSocket(int type, int protocol) noexcept;

// Waits for a connection on a listening socket and returns it, as little inheritable as
// createSocket's sockets and by the same call. kInvalidHandle on failure, with the error number
// set.
SocketHandle acceptConnection(SocketHandle listener) noexcept;

// Closes a handle and ignores the result; a failed close is never retried.
void closeHandle(SocketHandle handle) noexcept;

// The error number of the calling thread's last failed socket call.
int lastErrorNumber() noexcept;

// The system's text for an error number: the C library's on POSIX, and on Windows the number
// and the system's message for Winsock's own error numbers.
const char* errorText(int errorNumber) noexcept;

}  // namespace socket_platform
