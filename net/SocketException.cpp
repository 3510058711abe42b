#include "SocketException.h"

#include <utility>

#include "SocketPlatform.h"

namespace {

// On Linux, for example, "Connect failed (connect())" with ECONNREFUSED becomes "Connect failed
// (connect()): Connection refused".
void appendSystemText(std::string& message, int errorNumber) {
    message += ": ";
    message += socket_platform::errorText(errorNumber);
}

}  // namespace

SocketException::SocketException(std::string userText, bool includeSystemText)
    : message(std::move(userText)) {
    if (includeSystemText) {
        // Read before anything below can allocate and disturb it.
        const int errorNumber = socket_platform::lastErrorNumber();
        errorNumber_ = errorNumber;
        appendSystemText(message, errorNumber);
    }
}

SocketException::SocketException(std::string userText, ErrorNumber errorNumber)
    : message(std::move(userText)), errorNumber_(errorNumber.value) {
    appendSystemText(message, errorNumber.value);
}

SocketException::~SocketException() = default;

const char* SocketException::what() const noexcept {
    return message.c_str();
}
