#include "NetSocket.h"

#include <cctype>
#include <cstring>

#include "SocketCall.h"
#include "SocketException.h"

namespace {

// Set by the first successful start-up and never cleared. The layer runs on one thread only.
bool networkingStarted = false;

// Every call into the platform's networking comes after this: on Windows even a name lookup
// fails until Winsock is started.
void startNetworkingOnce() {
    if (!networkingStarted) {
        if (!socket_platform::startNetworking()) {
            throw SocketException("Unable to load WinSock DLL");
        }
        networkingStarted = true;
    }
}

Ipv4AddressRecord localName(SocketHandle descriptor, const char* failureText) {
    Ipv4AddressRecord record{};
    socket_platform::AddressLength length = kIpv4AddressLength;
    checkCall(::getsockname(descriptor, asSocketAddress(record), &length), failureText);
    return record;
}

// The C library's decimal conversion (atoi) without its undefined behaviour for values beyond
// an int: blanks are skipped, a sign is taken, digits are read up to the first non-digit.
// Accumulating and negating modulo 2^16 in unsigned arithmetic gives exactly the low 16 bits of
// the value read, however long the number is.
std::uint16_t lowBitsOfDecimal(const std::string& text) {
    const char* cursor = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*cursor)) != 0) {
        ++cursor;
    }
    bool negative = false;
    if (*cursor == '+' || *cursor == '-') {
        negative = *cursor == '-';
        ++cursor;
    }
    unsigned int value = 0;
    while (std::isdigit(static_cast<unsigned char>(*cursor)) != 0) {
        value = (value * 10U + static_cast<unsigned int>(*cursor - '0')) & 0xFFFFU;
        ++cursor;
    }
    if (negative) {
        value = (0x10000U - value) & 0xFFFFU;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

void makeIpv4Address(const std::string& address, std::uint16_t port, Ipv4AddressRecord& record) {
    std::memset(&record, 0, sizeof record);
    record.sin_family = AF_INET;
    startNetworkingOnce();
    const hostent* host = ::gethostbyname(address.c_str());
    if (host == nullptr || host->h_addrtype != AF_INET ||
        host->h_length != static_cast<int>(sizeof record.sin_addr) ||
        host->h_addr_list[0] == nullptr) {
        throw SocketException("Failed to resolve name (gethostbyname())");
    }
    std::memcpy(&record.sin_addr, host->h_addr_list[0], sizeof record.sin_addr);
    record.sin_port = htons(port);
}

NetSocket::NetSocket(int type, int protocol) : descriptor(socket_platform::kInvalidHandle) {
    startNetworkingOnce();
    descriptor = socket_platform::createSocket(type, protocol);
    if (descriptor == socket_platform::kInvalidHandle) {
        throwFailedCall("Socket creation failed (socket())");
    }
}

NetSocket::NetSocket(SocketHandle existing) : descriptor(existing) {}

NetSocket::~NetSocket() {
    if (descriptor != socket_platform::kInvalidHandle) {
        socket_platform::closeHandle(descriptor);
        descriptor = socket_platform::kInvalidHandle;
    }
}

std::string NetSocket::localAddress() const {
    const Ipv4AddressRecord record =
        localName(descriptor, "Fetch of local address failed (getsockname())");
    char text[kDottedTextSize];
    return formatDottedAddress(record.sin_addr, text);
}

std::uint16_t NetSocket::localPort() const {
    return ntohs(localName(descriptor, "Fetch of local port failed (getsockname())").sin_port);
}

void NetSocket::bindPort(std::uint16_t port) {
    // Any address is set directly: this runs every receive cycle and must not look names up.
    Ipv4AddressRecord record{};
    record.sin_family = AF_INET;
    record.sin_addr.s_addr = htonl(INADDR_ANY);
    record.sin_port = htons(port);
    checkCall(::bind(descriptor, asSocketAddress(record), kIpv4AddressLength),
              "Set of local port failed (bind())");
}

void NetSocket::bindAddress(const std::string& address, std::uint16_t port) {
    Ipv4AddressRecord record;
    makeIpv4Address(address, port, record);
    checkCall(::bind(descriptor, asSocketAddress(record), kIpv4AddressLength),
              "Set of local address and port failed (bind())");
}

SocketHandle NetSocket::nativeHandle() const noexcept {
    return descriptor;
}

std::uint16_t NetSocket::servicePort(const std::string& service, const std::string& protocol) {
    try {
        startNetworkingOnce();
    } catch (const SocketException&) {
        return lowBitsOfDecimal(service);  // never throws: without networking, no database
    }
    if (const servent* entry = ::getservbyname(service.c_str(), protocol.c_str())) {
        return ntohs(static_cast<std::uint16_t>(entry->s_port));
    }
    return lowBitsOfDecimal(service);
}

void NetSocket::shutdownNetworking() {
    if (socket_platform::stopNetworking() != 0) {
        throw SocketException("WSACleanup() failed");
    }
}
