/*
 * Pins the exact text that StatusText builds for a sender's terminal: recording times, the replay
 * position, the running status, the closing summary, and the cut that fits a line to a width. The
 * formatters are given plain values and their strings compared whole, so changing a separator or a
 * digit fails here. The replay test changes one position step by step, so each expectation depends
 * on the fields set before it.
 */
#include "StatusText.h"

#include <gtest/gtest.h>

namespace posesend {
namespace {

TEST(StatusText, RecordingTimesInMinutesAndHours) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Tenths are cut, not rounded: 59.99 stays 0:59.9. A negative time reads as zero.
    const Case cases[] = {{0, "0:00.0"},     {0.05, "0:00.0"},     {59.99, "0:59.9"},
                          {63.25, "1:03.2"}, {3599.9, "59:59.9"},  {3723.5, "1:02:03.5"},
                          {-1, "0:00.0"},    {36000, "10:00:00.0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatRecordingTime(c.seconds), c.text) << c.seconds;
    }
}

TEST(StatusText, ReplayPositionWithItsBarAndClock) {
    ReplayPosition position;
    position.time = 63.2;
    position.duration = 600;
    // 63.2 of 600 s is 10.5 %, cut to 10, with one of ten marks filled.
    EXPECT_EQ(FormatReplay(position), "replay 1:03.2/10:00.0 10% [#---------]");
    position.epoch = 1714564800 + 63.2;  // 2024-05-01 12:01:03 UTC
    EXPECT_EQ(FormatReplay(position), "replay 1:03.2/10:00.0 10% [#---------] 12:01:03 UTC");
    // The clock comes from the epoch alone, so it stays at 12:01:03 while the time moves.
    position.time = 600;
    EXPECT_EQ(FormatReplay(position), "replay 10:00.0/10:00.0 100% [##########] 12:01:03 UTC");
    position.ended = true;
    EXPECT_EQ(FormatReplay(position), "replay ended at 10:00.0, holding the last pose");
    // With a position the 12.3 s elapsed is left out.
    EXPECT_EQ(FormatStatus(12345, 1000.04, 12.3, position),
              "replay ended at 10:00.0, holding the last pose; sent 12345, 1000.0/s");
    EXPECT_LE(FormatStatus(123456789, 99999.9, 1e6, position).size(), 79u);
    // A rate not yet measured shows as a dash.
    EXPECT_EQ(FormatStatus(12345, std::nullopt, 12.3), "sent 12345 poses, - a second, 12.3 s");

    position.ended = false;
    position.time = 1.5;
    EXPECT_EQ(FormatSummary(3, "127.0.0.1:49003", 2, 1.0, position),
              "sent 3 poses to 127.0.0.1:49003 in 2.00 s (1.0 a second); replay at 0:01.5 of "
              "10:00.0");
    position.format = "KMZ";
    EXPECT_EQ(FormatSummary(3, "127.0.0.1:49003", 2, 1.0, position),
              "sent 3 poses to 127.0.0.1:49003 in 2.00 s (1.0 a second); read as KMZ; replay at "
              "0:01.5 of 10:00.0");
}

}  // namespace
}  // namespace posesend

namespace posesend {
namespace {

// A line that does not fit leaves off its last parts first, then cuts the first one; a
// character of several bytes counts once and is never cut in two.
TEST(StatusText, ALineFitsTheTerminalByLeavingOffItsLastParts) {
    const std::string line =
        "live tcp:192.168.1.30:30003: connection closed, again in 7 s, last pose held; "
        "following 4CA2D1 RYR12AB, last position 12.3 s ago; 34 in, 0 dropped; sent 12345";
    struct Case {
        std::string text;
        std::size_t columns;
        std::string fitted;
    };
    // At 6 columns "a; b; c", 7 long, loses "; c" whole. "Flug über Innsbruck" is 20 bytes in
    // UTF-8 but fits 19 columns.
    const Case cases[] = {
        {line, 200, line},
        {line, 79, "live tcp:192.168.1.30:30003: connection closed, again in 7 s, last pose held"},
        {line, 40, "live tcp:192.168.1.30:30003: connection "},
        {"a; b; c", 7, "a; b; c"},
        {"a; b; c", 6, "a; b"},
        {"a; b; c", 1, "a"},
        {"a; b; c", 0, ""},
        {"Flug über Innsbruck; sent 5", 19, "Flug über Innsbruck"},
        {"Flug über Innsbruck; sent 5", 7, "Flug üb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitStatusLine(c.text, c.columns), c.fitted) << c.text << " in " << c.columns;
    }
}

}  // namespace
}  // namespace posesend
