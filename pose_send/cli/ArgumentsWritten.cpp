#include "ArgumentsWritten.h"

#include "OptionTable.h"
#include "PoseSendError.h"

namespace posesend {

namespace {

[[noreturn]] void UsageError(const std::string& message) {
    throw PoseSendError(PoseSendError::Kind::usage, message);
}

void CheckWrittenWithEquals(const std::string& argument) {
    std::string name = argument.substr(0, argument.find('='));
    const OptionRow* row = OptionNamed(name);
    if (row == nullptr) {
        return;  // an unknown option, named once the arguments are parsed
    }
    if (row->values == 0) {
        UsageError("option " + name + " takes no value");
    }
    if (row->values > 1) {
        UsageError("option " + name + " takes two values, written apart: " + name + " " +
                   std::string(row->value));
    }
    if (argument.size() == name.size() + 1) {
        UsageError("option " + name + " needs a value, not an empty one");
    }
}

}  // namespace

Action ActionAsked(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            break;
        }
        const OptionRow* row = OptionNamed(argument);
        if (row != nullptr && row->action != Action::send) {
            return row->action;
        }
    }
    return Action::send;
}

// A value may start with "-" (a negative number, or "-" for standard input) but not with "--":
// that is the next option, and this one was left without its value. CLI11 would take it as the
// value, and "--rate=" as "--rate" followed by its value.
void CheckValuesWritten(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
        const std::string& argument = arguments[i];
        if (argument.starts_with("--") && argument.find('=') != std::string::npos) {
            CheckWrittenWithEquals(argument);
            continue;
        }
        const OptionRow* row = OptionNamed(argument);
        if (row == nullptr || row->values == 0) {
            continue;
        }
        std::string needs = "option " + argument + " needs " +
                            (row->values == 1 ? std::string("a value") : "two values");
        for (int k = 1; k <= row->values; ++k) {
            if (i + k >= arguments.size() || arguments[i + k].starts_with("--")) {
                UsageError(needs);
            }
            // An unset shell variable, say: no value is not the default.
            if (arguments[i + k].empty()) {
                UsageError(needs + ", not an empty one");
            }
        }
        i += static_cast<std::size_t>(row->values);
    }
}

}  // namespace posesend
