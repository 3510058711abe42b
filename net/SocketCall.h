// Used only inside the socket layer: turns a failed platform call into a SocketException.
#pragma once

#include "SocketPlatform.h"

// Throws failureText with the system text of the error number of the call that just failed.
// The number is read first, before anything (building the message, closing a descriptor while
// the exception leaves a constructor) can change it.
[[noreturn]] void throwFailedCall(const char* failureText);

// A negative result is a failure.
template <typename Result>
Result checkCall(Result result, const char* failureText) {
    if (result < 0) [[unlikely]] {
        throwFailedCall(failureText);
    }
    return result;
}

// Buffer lengths are ints at the layer's interface. A negative one is refused as an invalid
// argument of the call it was meant for, instead of reaching the platform as a huge size.
socket_platform::BufferLength checkBufferLength(int length, const char* failureText);

// The record as the generic address the platform calls take.
inline sockaddr* asSocketAddress(Ipv4AddressRecord& record) {
    return reinterpret_cast<sockaddr*>(&record);
}
inline const sockaddr* asSocketAddress(const Ipv4AddressRecord& record) {
    return reinterpret_cast<const sockaddr*>(&record);
}

inline constexpr socket_platform::AddressLength kIpv4AddressLength = sizeof(Ipv4AddressRecord);

// Dotted-decimal text of an IPv4 address, written into the caller's buffer.
inline constexpr int kDottedTextSize = 16;
const char* formatDottedAddress(const in_addr& address, char (&text)[kDottedTextSize]) noexcept;
