// The arguments as written, looked at before they are parsed: what CLI11 would read otherwise
// than the user meant.
#pragma once

#include <string>
#include <vector>

#include "CommandLine.h"

namespace posesend {

// --help or --version when one of them is given before "--": they win over everything else,
// even over mistakes around them.
Action ActionAsked(const std::vector<std::string>& arguments);

// Refuses, as usage errors, an option left without its value or given an empty one, a switch
// given a value, and two values written as one ("--orbit=47,11").
void CheckValuesWritten(const std::vector<std::string>& arguments);

}  // namespace posesend
