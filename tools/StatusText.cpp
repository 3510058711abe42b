/*
 * Builds the progress line and the closing summary from a pose count and times in seconds; the
 * rate is worked out apart and handed in as an optional, so both texts have a form for none.
 */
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

std::string poses(std::uint64_t sent) {
    return std::to_string(sent) + (sent == 1 ? " pose" : " poses");
}

}  // namespace

std::optional<double> measuredRate(std::uint64_t sent, double firstSend, double lastSend) {
    // Written as a negation so that a NaN time gives no rate either; equal times would divide by
    // zero.
    if (sent < 2 || !(lastSend > firstSend)) {
        return std::nullopt;
    }
    // Sends are one more than the gaps between them: 11 sends from 0 s to 2 s make 10 / 2 = 5 a
    // second.
    return static_cast<double>(sent - 1) / (lastSend - firstSend);
}

std::string formatStatus(std::uint64_t sent, std::optional<double> rate, double elapsedSeconds) {
    return "sent " + poses(sent) + ", " + (rate ? fixed(*rate, 1) : "-") + " a second, " +
           fixed(elapsedSeconds, 1) + " s";
}

std::string formatSummary(std::uint64_t sent, const std::string& destination, double elapsedSeconds,
                          std::optional<double> rate) {
    std::string summary =
        "sent " + poses(sent) + " to " + destination + " in " + fixed(elapsedSeconds, 2) + " s";
    if (rate) {
        summary += " (" + fixed(*rate, 1) + " a second)";
    }
    return summary;
}

}  // namespace posesend
