#include "StatusText.h"

#include <charconv>

namespace posesend {

namespace {

// Fixed-point text with a "." in any locale, as in the datagrams.
std::string fixed(double value, int decimals) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string rate(std::uint64_t sent, double elapsedSeconds) {
    return elapsedSeconds > 0 ? fixed(static_cast<double>(sent) / elapsedSeconds, 1) : "-";
}

std::string poses(std::uint64_t sent) {
    return std::to_string(sent) + (sent == 1 ? " pose" : " poses");
}

}  // namespace

std::string formatStatus(std::uint64_t sent, double elapsedSeconds) {
    return "sent " + poses(sent) + ", " + rate(sent, elapsedSeconds) + " a second, " +
           fixed(elapsedSeconds, 1) + " s";
}

std::string formatSummary(std::uint64_t sent, const std::string& destination,
                          double elapsedSeconds) {
    return "sent " + poses(sent) + " to " + destination + " in " + fixed(elapsedSeconds, 2) +
           " s (" + rate(sent, elapsedSeconds) + " a second)";
}

}  // namespace posesend
