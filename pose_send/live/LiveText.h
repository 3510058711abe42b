// The words of the live relay: the status line, the summary, and what a datagram held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace posesend {

struct LiveStatus {
    std::string source;  // "udp:127.0.0.1:49004", "stdin"
    std::optional<double> inputRate;
    std::uint64_t received = 0;
    std::uint64_t dropped = 0;
    std::optional<double> age;  // of the pose being sent; none before the first
    double delay = 0;
    std::optional<double> silentFor;  // seconds without input, once that is worth saying
    bool ended = false;               // the input has ended: its last pose is held
    // A stream's own words: its connection when it is not up ("connection refused"), the seconds
    // until it tries again, and whom it follows ("4CA2D1 RYR1AB"), with the age of that one's
    // last position.
    std::string condition;
    std::optional<double> retryIn;
    std::string following;
    std::optional<double> positionAge;
    std::uint64_t sent = 0;
};

// "live 20.0/s, 1234 in, 2 dropped, age 76 ms, delay 75 ms; sent 12345", and in silence
// "live: no input for 3.2 s, last pose held; ...". A stream says whom it follows ("live
// following 4CA2D1 RYR12AB, last position 0.8 s ago; 1.0/s, ..."), and while it is not
// connected says so first, counting down to the next try ("live tcp:...: connection refused,
// again in 7 s, last pose held; ..."). The parts go from the most to the least needed, "; "
// between them, so that a narrow terminal can show the first ones.
std::string FormatLiveStatus(const LiveStatus& status);

// "; live from udp:127.0.0.1:49004: 100 poses received (20.0 a second), 2 dropped, delay
// 0.075 s", to follow the sending's summary.
std::string FormatLiveSummary(const LiveStatus& status);

// Received bytes as a message shows them: in double quotes, control bytes escaped (\n, \t,
// \x1b) so that nothing reaches the terminal raw, and a long text cut.
std::string ShownText(std::string_view bytes);

}  // namespace posesend
