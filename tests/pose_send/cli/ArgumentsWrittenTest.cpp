/*
 * Checks the two passes over the raw words of a command line: ActionAsked, which picks help,
 * version or sending, and CheckValuesWritten, which throws a usage error when an option lacks a
 * value or has one too many. Both are driven by tables of argument lists.
 */
#include "ArgumentsWritten.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExpectError.h"

namespace posesend {
namespace {

using testing_errors::ExpectError;

TEST(ArgumentsWritten, HelpOrVersionBeforeTheEndOfTheOptions) {
    // The first of the two asked for wins, even where it stands in the place of another option's
    // value; "--" ends the search, and "--helpful" is no match.
    const std::pair<std::vector<std::string>, Action> cases[] = {
        {{"--file", "--help"}, Action::help},
        {{"--bogus=1", "-h"}, Action::help},
        {{"--version", "--help"}, Action::version},
        {{"1", "--", "--help"}, Action::send},
        {{"--helpful"}, Action::send},
        {{}, Action::send},
    };
    for (const auto& [arguments, action] : cases) {
        EXPECT_EQ(ActionAsked(arguments), action) << arguments.size();
    }
}

// What CLI11 would read otherwise: the next option as a value, "--rate=" as "--rate" and the
// argument after it. A value starting with one "-" is a value.
TEST(ArgumentsWritten, EachOptionHasTheValuesItTakes) {
    // An unknown option passes here, even as "--bogus=", and after "--" a last "--rate" is a plain
    // word.
    const std::vector<std::vector<std::string>> taken = {
        {"--altitude", "-.5", "--orbit", "-nan", "-inf"},
        {"--file", "-", "--rate=-3", "--quiet", "-q"},
        {"--bogus=", "--rate", "5", "--", "--rate"},
        {"--orbit", "1", "2", "--to=h:1"},
    };
    for (const std::vector<std::string>& arguments : taken) {
        // front() names the failing row, so no row may be empty.
        EXPECT_NO_THROW(CheckValuesWritten(arguments)) << arguments.front();
    }
    // "--orbit 47 --rate 5" shows that the next option never counts as the second value.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--rate"}, "option --rate needs a value"},
        {{"--rate", "--count", "3"}, "option --rate needs a value"},
        {{"--rate", ""}, "option --rate needs a value, not an empty one"},
        {{"--rate="}, "option --rate needs a value, not an empty one"},
        {{"--orbit", "47"}, "option --orbit needs two values"},
        {{"--orbit", "47", "--rate", "5"}, "option --orbit needs two values"},
        {{"--orbit=47,11"}, "option --orbit takes two values, written apart: --orbit LAT LON"},
        {{"--loop=yes"}, "option --loop takes no value"},
        {{"--file", "a", "--to", ""}, "option --to needs a value, not an empty one"},
    };
    for (const auto& [arguments, message] : refused) {
        ExpectError(PoseSendError::Kind::usage, message, [&] { CheckValuesWritten(arguments); });
    }
}

}  // namespace
}  // namespace posesend
