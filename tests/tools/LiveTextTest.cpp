#include "LiveText.h"

#include <gtest/gtest.h>

#include <string>

namespace posesend {
namespace {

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
    status.silentFor = 3.24;
    EXPECT_EQ(FormatLiveStatus(status),
              "live: no input for 3.2 s, holding the last pose; 1234 in, 1 dropped, delay "
              "0.075 s; sent 12345, 1000.0/s");
    status.source = "stdin";
    status.ended = true;
    EXPECT_EQ(FormatLiveStatus(status),
              "live stdin ended, holding the last pose; 1234 in, 1 dropped; sent 12345, 1000.0/s");
    EXPECT_EQ(FormatLiveSummary(status),
              "; live from stdin: 1234 poses received (20.0 a second), 1 dropped, delay 0.075 s");
}

TEST(LiveText, ReceivedBytesAreShownEscapedAndCut) {
    EXPECT_EQ(ShownText("0 0 0 91 11 600"), "\"0 0 0 91 11 600\"");
    EXPECT_EQ(ShownText("a\tb\r\n\x1b[2J\"\\"), "\"a\\tb\\r\\n\\x1b[2J\\\"\\\\\"");
    EXPECT_EQ(ShownText(std::string("\0x", 2)), "\"\\x00x\"");
    EXPECT_EQ(ShownText(std::string(100, '7')), "\"" + std::string(40, '7') + "\" (100 bytes)");
}

}  // namespace
}  // namespace posesend
