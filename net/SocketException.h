#pragma once

#include <exception>
#include <string>

// An error number read from the platform right after a call failed. A type of its own, so that
// a plain int or bool can never be taken for it.
struct ErrorNumber {
    explicit ErrorNumber(int value) noexcept : value(value) {}
    int value;
};

// The socket layer's one error type. The message is the user text, optionally followed by ": "
// and the C library's text for an error number.
class SocketException : public std::exception {
  public:
    // Appends the text of the current error number when includeSystemText is true. Code that
    // reports a failed platform call captures the number first and uses the other constructor.
    explicit SocketException(std::string userText, bool includeSystemText = false);

    // Appends the text of an error number captured earlier.
    SocketException(std::string userText, ErrorNumber errorNumber);

    // An int would otherwise be taken as includeSystemText.
    SocketException(std::string userText, int) = delete;

    ~SocketException() override;

    const char* what() const noexcept override;

    // The error number the message was made with, 0 when it has none: for a program to say what
    // the failure means in its own words, where the message stays as it is.
    int errorNumber() const noexcept { return errorNumber_; }

  private:
    std::string message;
    int errorNumber_ = 0;
};
