// FGNetFDM packets built from the documented layout: the pose in either byte order, and every
// kind of packet that must not become one.
#include <gtest/gtest.h>

#include <numbers>

#include "FgNetFdm.h"
#include "LivePackets.h"

namespace posesend {
namespace {

using live_packets::Bytes;
using live_packets::FdmValues;

// Radians in one degree: the packet carries its angles in radians, the decoded pose is in degrees.
constexpr double kRadian = std::numbers::pi / 180;

// Innsbruck, 600 m, banked right and climbing on a heading of 250.
const FdmValues kInnsbruck{11.35 * kRadian,
                           47.26 * kRadian,
                           600.5,
                           static_cast<float>(15 * kRadian),
                           static_cast<float>(5 * kRadian),
                           static_cast<float>(250 * kRadian)};

// Shared by both byte orders, so a swapped packet has to decode to the same pose. The ASSERT lines
// return early, before an absent position or attitude is dereferenced.
void ExpectInnsbruck(const LivePacket& packet) {
    ASSERT_FALSE(packet.dropped()) << packet.problem;
    ASSERT_TRUE(packet.position && packet.attitude);
    EXPECT_NEAR(packet.position->latitude, 47.26, 1e-12);
    EXPECT_NEAR(packet.position->longitude, 11.35, 1e-12);
    // Compared exactly: 600.5 has an exact binary form and the altitude needs no change of unit.
    EXPECT_EQ(packet.position->elevation, 600.5);
    // The angles are floats in radians: degrees to a float's rounding.
    EXPECT_NEAR(packet.attitude->roll, 15, 1e-5);
    EXPECT_NEAR(packet.attitude->pitch, 5, 1e-5);
    EXPECT_NEAR(packet.attitude->heading.value(), 250, 1e-5);
    EXPECT_FALSE(packet.position->stamp);
}

TEST(FgNetFdm, ReadsVersion24InNetworkOrder) {
    Bytes bytes = live_packets::FgNetFdm(kInnsbruck);
    EXPECT_EQ(FgNetFdmVersion(bytes), 24u);
    LivePacket packet = DecodeFgNetFdm(bytes);
    ExpectInnsbruck(packet);
    EXPECT_EQ(packet.warning, "");
    // PoseOf joins the two halves of a packet; heading and roll are checked again to show that
    // they survive the joining.
    Pose pose = PoseOf(*packet.position, *packet.attitude);
    EXPECT_NEAR(pose.heading, 250, 1e-5);
    EXPECT_NEAR(pose.roll, 15, 1e-5);
}

TEST(FgNetFdm, ReadsAByteSwappedVersion24WithAWarning) {
    Bytes bytes = live_packets::FgNetFdm(kInnsbruck, 24, true);
    // Shows that the helper really swapped the packet; in network order the 24 would be the fourth
    // byte and this one 0.
    EXPECT_EQ(bytes[0], 24);  // the version's low byte first
    LivePacket packet = DecodeFgNetFdm(bytes);
    ExpectInnsbruck(packet);
    EXPECT_EQ(packet.warning,
              "FGNetFDM version 24 in little-endian byte order, not network order: read as such");
}

TEST(FgNetFdm, DropsAnotherVersionNamingBoth) {
    // The same text in both orders: the version is recognised as 25 whichever end comes first, and
    // not reported as a huge swapped number.
    for (bool littleEndian : {false, true}) {
        LivePacket packet = DecodeFgNetFdm(live_packets::FgNetFdm(kInnsbruck, 25, littleEndian));
        EXPECT_EQ(packet.problem, "FGNetFDM version 25; pose-send reads version 24");
        EXPECT_FALSE(packet.position || packet.attitude);
    }
}

TEST(FgNetFdm, DropsBadPacketsWithTheirReason) {
    // Changes one field of an otherwise good packet, so the expected reason can come from that
    // field alone.
    auto with = [](auto change) {
        FdmValues values = kInnsbruck;
        change(values);
        return live_packets::FgNetFdm(values);
    };
    Bytes whole = live_packets::FgNetFdm(kInnsbruck);
    // The first 48 bytes still hold the version, so the packet is recognised and refused for its
    // length. Three bytes cannot hold the four-byte version, hence the different reason below.
    Bytes shortPacket(whole.begin(), whole.begin() + 48);
    Bytes longPacket = whole;
    // Four bytes over the 408 of version 24; the added ones are zero. Surplus bytes are refused,
    // not ignored.
    longPacket.resize(412);
    struct Case {
        const char* what;
        Bytes bytes;
        std::string problem;
    };
    // Limits apply after the change to degrees, and the messages show degrees: 1.6 rad is 91.673°
    // and 3.2 rad is 183.346°. NaN and infinity get their own wording, as there is no useful
    // number to print.
    const Case cases[] = {
        {"short", shortPacket, "an FGNetFDM packet of 48 bytes; version 24 has 408"},
        {"long", longPacket, "an FGNetFDM packet of 412 bytes; version 24 has 408"},
        {"three bytes", Bytes{0, 0, 0}, "not an FGNetFDM packet"},
        {"text", live_packets::FromText("0 0 0 47 11 600"), "not an FGNetFDM packet"},
        {"NaN latitude", with([](FdmValues& v) { v.latitude = std::nan(""); }),
         "a latitude that is not a number"},
        {"latitude beyond the pole", with([](FdmValues& v) { v.latitude = 1.6; }),
         "a latitude of 91.673, outside -90 to 90"},
        {"longitude beyond 180", with([](FdmValues& v) { v.longitude = 3.2; }),
         "a longitude of 183.346, outside -180 to 180"},
        {"infinite altitude", with([](FdmValues& v) { v.altitude = INFINITY; }),
         "an elevation that is not a number"},
        {"altitude far out", with([](FdmValues& v) { v.altitude = 2e6; }),
         "an elevation of 2000000.000, outside -1000000 to 1000000"},
        {"NaN roll", with([](FdmValues& v) { v.phi = NAN; }), "a roll that is not a number"},
        {"NaN heading", with([](FdmValues& v) { v.psi = NAN; }), "a heading that is not a number"},
    };
    for (const Case& test : cases) {
        LivePacket packet = DecodeFgNetFdm(test.bytes);
        EXPECT_EQ(packet.problem, test.problem) << test.what;
        // One bad field drops the whole packet: a NaN roll also discards the good position beside
        // it.
        EXPECT_FALSE(packet.position || packet.attitude) << test.what;
    }
}

}  // namespace
}  // namespace posesend
