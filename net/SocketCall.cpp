/*
 * Holds the non-template helpers behind checkCall and the buffer and address arguments of the
 * socket calls.
 */
#include "SocketCall.h"

#include "SocketException.h"

void throwFailedCall(const char* failureText) {
    const int errorNumber = socket_platform::lastErrorNumber();
    throw SocketException(failureText, ErrorNumber(errorNumber));
}

socket_platform::BufferLength checkBufferLength(int length, const char* failureText) {
    if (length < 0) [[unlikely]] {
        throw SocketException(failureText, ErrorNumber(socket_platform::kInvalidArgument));
    }
    return static_cast<socket_platform::BufferLength>(length);
}

const char* formatDottedAddress(const in_addr& address, char (&text)[kDottedTextSize]) noexcept {
    if (inet_ntop(AF_INET, &address, text, kDottedTextSize) == nullptr) {
        // A failed conversion gives an empty string, not a null pointer.
        text[0] = '\0';
    }
    return text;
}
