// X-Plane's RPOS and DATA packets built from their layouts, the request for RPOS, and the
// packets that must not become a pose.
#include <gtest/gtest.h>

#include <cmath>

#include "LivePackets.h"
#include "XplanePacket.h"

namespace posesend {
namespace {

using live_packets::Bytes;
using live_packets::DataRecord;

TEST(XplaneRpos, ReadsThePoseAtItsOffsets) {
    // The builder takes longitude before latitude, then elevation, pitch, heading and roll, while
    // a Pose lists roll first and elevation last. Six different values make any swapped pair of
    // fields show up.
    Bytes bytes = live_packets::XplaneRpos(-122.3756, 37.6188, 4.5, 2.5F, 284.0F, -10.25F);
    ASSERT_EQ(bytes.size(), kXplaneRposSize);
    EXPECT_TRUE(IsXplaneRpos(bytes));
    EXPECT_FALSE(IsXplaneData(bytes));
    LivePacket packet = DecodeXplaneRpos(bytes);
    // Both halves are optional, so the test has to stop here before they are dereferenced below.
    ASSERT_TRUE(packet.position && packet.attitude) << packet.problem;
    Pose pose = PoseOf(*packet.position, *packet.attitude);
    // Exact equality holds because 2.5, 284 and -10.25 have exact float values, so widening them
    // to double changes nothing.
    EXPECT_EQ(pose, (Pose{-10.25, 2.5, 284, 37.6188, -122.3756, 4.5}));
}

TEST(XplaneRpos, DropsAShortOrBadPacket) {
    Bytes whole = live_packets::XplaneRpos(10, 50, 100, 0, 90, 0);
    // One byte off the end leaves 68 of the 69, so the size alone must reject the packet.
    Bytes shortPacket(whole.begin(), whole.end() - 1);
    EXPECT_EQ(DecodeXplaneRpos(shortPacket).problem,
              "an X-Plane RPOS packet of 68 bytes; it has 69");
    EXPECT_EQ(DecodeXplaneRpos(live_packets::XplaneRpos(10, 95, 100, 0, 90, 0)).problem,
              "a latitude of 95.000, outside -90 to 90");
    EXPECT_EQ(DecodeXplaneRpos(live_packets::XplaneRpos(10, 50, NAN, 0, 90, 0)).problem,
              "an elevation that is not a number");
    EXPECT_EQ(DecodeXplaneRpos(live_packets::XplaneRpos(10, 50, 100, 0, 90, NAN)).problem,
              "a roll that is not a number");
    // Three bytes are fewer than the four-letter name, so the check has to cope with input shorter
    // than what it looks for.
    EXPECT_FALSE(IsXplaneRpos(live_packets::FromText("RPO")));
}

TEST(XplaneData, ReadsPositionAndAttitudeRecords) {
    // Speeds (3) and the engine (37) around the two records read, in any order.
    Bytes both = live_packets::XplaneData({{3, {120, 118}},
                                           {20, {47.25F, 11.5F, 2000, 1500, 0, 2000}},
                                           {37, {2400}},
                                           {17, {3.5F, -12.25F, 265, 262}}});
    EXPECT_TRUE(IsXplaneData(both));
    LivePacket packet = DecodeXplaneData(both);
    ASSERT_TRUE(packet.position && packet.attitude) << packet.problem;
    Pose pose = PoseOf(*packet.position, *packet.attitude);
    // Record 17 holds pitch, roll, then heading; its fourth value, 262, must not be taken for the
    // heading.
    EXPECT_EQ(pose.roll, -12.25);
    EXPECT_EQ(pose.pitch, 3.5);
    EXPECT_EQ(pose.heading, 265);
    EXPECT_EQ(pose.latitude, 47.25);
    EXPECT_EQ(pose.longitude, 11.5);
    // Record 20 gives feet and a Pose holds metres: 2000 * 0.3048 = 609.6, with a tolerance for
    // rounding.
    EXPECT_NEAR(pose.elevation, 609.6, 1e-9);  // 2000 ft

    // A packet with only one of the two records is no error: the other half just stays empty.
    LivePacket positionOnly = DecodeXplaneData(live_packets::XplaneData({{20, {47, 11, 1000}}}));
    ASSERT_TRUE(positionOnly.position) << positionOnly.problem;
    EXPECT_FALSE(positionOnly.attitude);
    LivePacket attitudeOnly = DecodeXplaneData(live_packets::XplaneData({{17, {1, 2, 3}}}));
    EXPECT_TRUE(attitudeOnly.attitude && !attitudeOnly.position);
}

TEST(XplaneData, DropsPacketsWithoutWholeRecordsOrAPose) {
    // One record makes 5 + 36 = 41 bytes; dropping the last leaves the 40 that the message
    // reports.
    Bytes cut = live_packets::XplaneData({{20, {47, 11, 1000}}});
    cut.pop_back();
    struct Case {
        const char* what;
        Bytes bytes;
        std::string problem;
    };
    const Case cases[] = {
        {"a record cut short", cut,
         "an X-Plane DATA packet of 40 bytes, not five and whole records of 36"},
        {"neither record", live_packets::XplaneData({{3, {120}}}),
         "an X-Plane DATA packet without position (20) or attitude (17): select them in "
         "X-Plane's Data Output"},
        {"no records", live_packets::XplaneData({}),
         "an X-Plane DATA packet without position (20) or attitude (17): select them in "
         "X-Plane's Data Output"},
        {"latitude out of range", live_packets::XplaneData({{20, {-91, 11, 1000}}}),
         "a latitude of -91.000, outside -90 to 90"},
        {"NaN heading", live_packets::XplaneData({{17, {1, 2, NAN}}}),
         "a heading that is not a number"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(DecodeXplaneData(test.bytes).problem, test.problem) << test.what;
    }
}

TEST(XplaneRposRequest, AsksForARateAsText) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs, giving 5 + 3 = 8 bytes. The literal is split because
    // "\060" in one piece would be read as a single octal escape, the character 0.
    EXPECT_EQ(XplaneRposRequest(60),
              "RPOS\0"s
              "60\0"s);
    EXPECT_EQ(XplaneRposRequest(0),
              "RPOS\0"s
              "0\0"s);
}

}  // namespace
}  // namespace posesend
