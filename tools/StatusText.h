// The live status line and the closing summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace posesend {

// Datagrams a second over the sends so far, the first at `firstSend` seconds and the last at
// `lastSend`; none until two have been sent.
std::optional<double> measuredRate(std::uint64_t sent, double firstSend, double lastSend);

// "sent 12345 poses, 1000.0 a second, 12.3 s"
std::string formatStatus(std::uint64_t sent, std::optional<double> rate, double elapsedSeconds);

// "sent 5000 poses to 127.0.0.1:49003 in 5.00 s (1000.0 a second)"
std::string formatSummary(std::uint64_t sent, const std::string& destination, double elapsedSeconds,
                          std::optional<double> rate);

}  // namespace posesend
