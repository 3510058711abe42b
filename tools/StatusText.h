// The live status line and the closing summary.
#pragma once

#include <cstdint>
#include <string>

namespace posesend {

// "sent 12345 poses, 1000.0 a second, 12.3 s"
std::string formatStatus(std::uint64_t sent, double elapsedSeconds);

// "sent 5000 poses to 127.0.0.1:49003 in 5.00 s (1000.0 a second)"
std::string formatSummary(std::uint64_t sent, const std::string& destination,
                          double elapsedSeconds);

}  // namespace posesend
