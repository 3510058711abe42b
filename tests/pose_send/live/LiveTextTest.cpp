/*
 * Pins the exact wording of the live status line, the closing summary and the quoting of received
 * bytes. The status tests fill one LiveStatus step by step, so a field set earlier still counts in
 * later expectations and the order of the assignments matters. Several cases rely on this to show
 * which state wins when more than one is set.
 */
#include "LiveText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace posesend {
namespace {

TEST(LiveText, StatusSaysRateCountsAgeDelayAndSilence) {
    LiveStatus status;
    status.source = "udp:127.0.0.1:49004";
    status.dropped = 1;
    EXPECT_EQ(FormatLiveStatus(status),
              "live udp:127.0.0.1:49004: waiting for the first pose, 1 dropped; sent 0");
    // From here the rate form replaces the waiting one and no longer names the source; 0.0761 s is
    // shown as 76 ms.
    status.inputRate = 20.04;
    status.received = 1234;
    status.age = 0.0761;
    status.delay = 0.075;
    status.sent = 12345;
    EXPECT_EQ(FormatLiveStatus(status),
              "live 20.0/s, 1234 in, 1 dropped, age 76 ms, delay 75 ms; sent 12345");
    status.silentFor = 3.24;
    EXPECT_EQ(FormatLiveStatus(status),
              "live: no input for 3.2 s, last pose held; 1234 in, 1 dropped; sent 12345");
    status.source = "stdin";
    // silentFor is still 3.24 here, so this also checks that the end of the input takes precedence
    // over silence.
    status.ended = true;
    EXPECT_EQ(FormatLiveStatus(status),
              "live stdin ended, last pose held; 1234 in, 1 dropped; sent 12345");
    // The summary starts with "; " because it continues another text, and it gives the delay in
    // seconds, not milliseconds.
    EXPECT_EQ(FormatLiveSummary(status),
              "; live from stdin: 1234 poses received (20.0 a second), 1 dropped, delay 0.075 s");

    // At most 80 columns with counts of five digits.
    status.ended = false;
    // Without this reset the first length check would measure the silence form instead of the rate
    // form.
    status.silentFor.reset();
    status.received = 99999;
    status.dropped = 99999;
    status.age = 1.999;
    status.delay = 2;
    status.sent = 99999;
    EXPECT_LE(FormatLiveStatus(status).size(), 80u) << FormatLiveStatus(status);
    status.silentFor = 999.9;
    EXPECT_LE(FormatLiveStatus(status).size(), 80u) << FormatLiveStatus(status);
}

TEST(LiveText, AStreamSaysWhomItFollowsAndWhileItIsNotConnected) {
    LiveStatus status;
    status.source = "tcp:127.0.0.1:30003";
    status.condition = "connecting";
    EXPECT_EQ(FormatLiveStatus(status), "live tcp:127.0.0.1:30003: connecting; sent 0");
    // The wait before the next try counts down in whole seconds.
    status.condition = "connection refused";
    // Rounded up and never below one: 9.2 gives 10, 1.01 gives 2, and 0 still gives 1.
    const std::pair<double, const char*> countdown[] = {{10, "10 s"}, {9.2, "10 s"}, {1.01, "2 s"},
                                                        {1, "1 s"},   {0.46, "1 s"}, {0, "1 s"}};
    for (const auto& [left, shown] : countdown) {
        status.retryIn = left;
        EXPECT_EQ(FormatLiveStatus(status),
                  "live tcp:127.0.0.1:30003: connection refused, again in " + std::string(shown) +
                      "; sent 0");
    }
    status.retryIn.reset();
    status.condition.clear();
    status.following = "4CA2D1 (not heard yet; 12 other aircraft)";
    EXPECT_EQ(FormatLiveStatus(status),
              "live tcp:127.0.0.1:30003: waiting for the first pose, 0 dropped; following "
              "4CA2D1 (not heard yet; 12 other aircraft); sent 0");
    status.following = "4CA2D1 RYR12AB";
    status.inputRate = 1.04;
    status.received = 34;
    status.age = 1.6;
    status.delay = 1.5;
    status.positionAge = 0.84;
    status.sent = 12345;
    EXPECT_EQ(FormatLiveStatus(status),
              "live following 4CA2D1 RYR12AB, last position 0.8 s ago; 1.0/s, 34 in, 0 dropped, "
              "age 1600 ms, delay 1500 ms; sent 12345");
    // positionAge is still 0.84, but the silence form leaves it out.
    status.silentFor = 3.04;
    EXPECT_EQ(FormatLiveStatus(status),
              "live: no input for 3.0 s, last pose held; following 4CA2D1 RYR12AB; 34 in, 0 "
              "dropped; sent 12345");
    // A condition outranks the silence still set above, and brings back the source and the
    // position's age.
    status.condition = "connection closed";
    status.retryIn = 1.5;
    status.positionAge = 12.34;
    EXPECT_EQ(FormatLiveStatus(status),
              "live tcp:127.0.0.1:30003: connection closed, again in 2 s, last pose held; "
              "following 4CA2D1 RYR12AB, last position 12.3 s ago; 34 in, 0 dropped; sent 12345");
}

TEST(LiveText, ReceivedBytesAreShownEscapedAndCut) {
    EXPECT_EQ(ShownText("0 0 0 91 11 600"), "\"0 0 0 91 11 600\"");
    EXPECT_EQ(ShownText("a\tb\r\n\x1b[2J\"\\"), "\"a\\tb\\r\\n\\x1b[2J\\\"\\\\\"");
    // The explicit length keeps the leading NUL, at which a plain C string would end.
    EXPECT_EQ(ShownText(std::string("\0x", 2)), "\"\\x00x\"");
    // Only the first 40 bytes are quoted; the full count follows outside the quotes.
    EXPECT_EQ(ShownText(std::string(100, '7')), "\"" + std::string(40, '7') + "\" (100 bytes)");
}

}  // namespace
}  // namespace posesend
