#pragma once

#include <exception>
#include <string>

// The socket layer's one error type. The message is the user text, optionally followed by ": "
// and the C library's text for an error number.
class SocketException : public std::exception {
  public:
    // Appends the text of the current error number when includeSystemText is true. Code that
    // reports a failed platform call captures the number first and uses the other constructor.
    explicit SocketException(std::string userText, bool includeSystemText = false);

    // Appends the text of an error number captured earlier.
    SocketException(std::string userText, int errorNumber);

    ~SocketException() override;

    const char* what() const noexcept override;

  private:
    std::string message;
};
