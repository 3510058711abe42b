// The one error type of pose-send: a message for the user and the exit status it leads to.
#pragma once

#include <stdexcept>
#include <string>

namespace posesend {

inline constexpr int kExitFailure = 1;  // something went wrong while running
inline constexpr int kExitUsage = 2;    // the command line or the input is wrong

class PoseSendError : public std::runtime_error {
  public:
    enum class Kind {
        usage,    // bad command line: the user is pointed to --help
        input,    // bad data, such as a flight file line
        failure,  // a runtime failure: unreadable file, unresolvable host
    };

    PoseSendError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}

    Kind kind() const { return kind_; }
    int exitStatus() const { return kind_ == Kind::failure ? kExitFailure : kExitUsage; }

  private:
    Kind kind_;
};

}  // namespace posesend
