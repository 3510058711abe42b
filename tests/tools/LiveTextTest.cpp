/*
 * Pins the wording of the live status line, the closing summary and the quoting of received bytes.
 * The two status tests each fill one LiveStatus step by step and format it again after each
 * change, so a later expectation depends on the fields set before it. Moving or removing a step
 * therefore changes what the following ones must say.
 */
#include "LiveText.h"

#include <gtest/gtest.h>

#include <string>

namespace posesend {
namespace {

// Walks one input from waiting through receiving and silence to its end. Rates are rounded to one
// decimal and times to three, so 999.96 shows as 1000.0 and 0.0761 as 0.076.
TEST(LiveText, StatusSaysRateCountsAgeDelayAndSilence) {
    LiveStatus status;
    status.source = "udp:127.0.0.1:49004";
    status.dropped = 1;
    EXPECT_EQ(FormatLiveStatus(status),
              "live udp:127.0.0.1:49004: waiting for the first pose, 1 dropped; sent 0, -/s");
    status.inputRate = 20.04;
    status.received = 1234;
    status.age = 0.0761;
    status.delay = 0.075;
    status.sent = 12345;
    status.sendRate = 999.96;
    EXPECT_EQ(FormatLiveStatus(status),
              "live 20.0/s, 1234 in, 1 dropped, age 0.076 s, delay 0.075 s; sent 12345, "
              "1000.0/s");
    // The input rate and the age give way to the length of the silence, though both fields are
    // still set.
    status.silentFor = 3.24;
    EXPECT_EQ(FormatLiveStatus(status),
              "live: no input for 3.2 s, holding the last pose; 1234 in, 1 dropped, delay "
              "0.075 s; sent 12345, 1000.0/s");
    // The end outranks the silence: silentFor still holds 3.24 but is no longer shown.
    status.source = "stdin";
    status.ended = true;
    EXPECT_EQ(FormatLiveStatus(status),
              "live stdin ended, holding the last pose; 1234 in, 1 dropped; sent 12345, 1000.0/s");
    EXPECT_EQ(FormatLiveSummary(status),
              "; live from stdin: 1234 poses received (20.0 a second), 1 dropped, delay 0.075 s");
}

TEST(LiveText, AStreamSaysWhomItFollowsAndWhileItIsNotConnected) {
    LiveStatus status;
    status.source = "tcp:127.0.0.1:30003";
    status.condition = "connecting to 127.0.0.1:30003";
    status.following = "";
    EXPECT_EQ(FormatLiveStatus(status),
              "live tcp:127.0.0.1:30003: connecting to 127.0.0.1:30003, nothing received yet; 0 "
              "in, 0 dropped; sent 0, -/s");
    // With the condition empty the line goes back to waiting, as no pose has been received yet.
    status.condition.clear();
    status.following = "4CA2D1 (not heard yet; 12 other aircraft)";
    EXPECT_EQ(FormatLiveStatus(status),
              "live tcp:127.0.0.1:30003: waiting for the first pose, 0 dropped; following "
              "4CA2D1 (not heard yet; 12 other aircraft); sent 0, -/s");
    status.following = "4CA2D1 RYR12AB";
    status.inputRate = 1.04;
    status.received = 34;
    status.age = 1.6;
    status.delay = 1.5;
    status.positionAge = 0.84;
    status.sent = 12345;
    status.sendRate = 1000;
    EXPECT_EQ(FormatLiveStatus(status),
              "live 1.0/s, 34 in, 0 dropped, age 1.600 s, delay 1.500 s; following 4CA2D1 "
              "RYR12AB, last position 0.8 s ago; sent 12345, 1000.0/s");
    // Now that 34 poses are in, the same kind of condition says the last pose is held, not that
    // nothing was received.
    status.condition = "the connection was closed; connecting again in 2 s";
    status.positionAge = 12.34;
    EXPECT_EQ(FormatLiveStatus(status),
              "live tcp:127.0.0.1:30003: the connection was closed; connecting again in 2 s, "
              "holding the last pose; following 4CA2D1 RYR12AB, last position 12.3 s ago; 34 in, "
              "0 dropped; sent 12345, 1000.0/s");
}

TEST(LiveText, ReceivedBytesAreShownEscapedAndCut) {
    EXPECT_EQ(ShownText("0 0 0 91 11 600"), "\"0 0 0 91 11 600\"");
    EXPECT_EQ(ShownText("a\tb\r\n\x1b[2J\"\\"), "\"a\\tb\\r\\n\\x1b[2J\\\"\\\\\"");
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(ShownText(std::string("\0x", 2)), "\"\\x00x\"");
    // Only the first 40 characters are shown, and the full length follows so that the cut is
    // plain.
    EXPECT_EQ(ShownText(std::string(100, '7')), "\"" + std::string(40, '7') + "\" (100 bytes)");
}

}  // namespace
}  // namespace posesend
