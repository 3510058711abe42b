// The check for a command line pose-send refuses.
#pragma once

#include <string>
#include <vector>

#include "CommandLine.h"
#include "ExpectError.h"

namespace testing_errors {

// The command line is refused as a usage error (exit status 2, pointed to --help) saying
// `message`; the failure names the command line.
inline void ExpectUsageError(const std::vector<std::string>& arguments,
                             const std::string& message) {
    std::string commandLine = "pose-send";
    for (const std::string& argument : arguments) {
        commandLine += " " + argument.substr(0, 40);
    }
    SCOPED_TRACE(commandLine);
    ExpectError(posesend::PoseSendError::Kind::usage, message,
                [&] { posesend::ParseCommandLine(arguments); });
}

}  // namespace testing_errors
