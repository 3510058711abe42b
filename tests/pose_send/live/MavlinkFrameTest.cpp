// MAVLink frames: the CRC against CRC-16/MCRF4XX's published check value, frames whose bytes
// were worked out by hand from the layout (and the CRC bit by bit), and frames that must not
// become a pose.
#include <gtest/gtest.h>

#include <string_view>

#include "LivePackets.h"
#include "MavlinkFrame.h"

namespace posesend {
namespace {

using live_packets::Bytes;
using live_packets::FrameHeader;

// v1, GLOBAL_POSITION_INT of system 1, component 1: time_boot_ms 123456, lat 473977420, lon
// 85455940, alt 488000 mm, relative_alt 10000, vx 100, vy -100, vz 0 cm/s, hdg 9000.
const Bytes kV1Position = {0xFE, 0x1C, 0x00, 0x01, 0x01, 0x21, 0x40, 0xE2, 0x01, 0x00, 0x4C, 0x52,
                           0x40, 0x1C, 0x44, 0xF4, 0x17, 0x05, 0x40, 0x72, 0x07, 0x00, 0x10, 0x27,
                           0x00, 0x00, 0x64, 0x00, 0x9C, 0xFF, 0x00, 0x00, 0x28, 0x23, 0xF6, 0xAC};
// v2, ATTITUDE, sequence 7: time_boot_ms 5000, roll 0.1, pitch -0.05, yaw 1.5 rad, the rates 0
// and so cut: a payload of 16 bytes.
const Bytes kV2Attitude = {0xFD, 0x10, 0x00, 0x00, 0x07, 0x01, 0x01, 0x1E, 0x00, 0x00,
                           0x88, 0x13, 0x00, 0x00, 0xCD, 0xCC, 0xCC, 0x3D, 0xCD, 0xCC,
                           0x4C, 0xBD, 0x00, 0x00, 0xC0, 0x3F, 0x9E, 0x8E};
// v2, signed, GLOBAL_POSITION_INT: time_boot_ms 2000, lat -338688000, lon 1512093000, alt
// 25500 mm, no velocity, hdg 65535 (unknown); the signature 01 to 0D.
const Bytes kV2SignedPosition = {0xFD, 0x1C, 0x01, 0x00, 0x08, 0x01, 0x01, 0x21, 0x00, 0x00, 0xD0,
                                 0x07, 0x00, 0x00, 0x00, 0x08, 0xD0, 0xEB, 0x48, 0xB5, 0x20, 0x5A,
                                 0x9C, 0x63, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x8A, 0x0D, 0x01, 0x02, 0x03, 0x04,
                                 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};

TEST(MavlinkCrc, GivesThePublishedCheckValue) {
    std::string_view check = "123456789";
    PacketView bytes(reinterpret_cast<const std::uint8_t*>(check.data()), check.size());
    EXPECT_EQ(MavlinkCrc(bytes), 0x6F91);
    // Continued in pieces, as a frame's CRC is continued over its CRC extra.
    EXPECT_EQ(MavlinkCrc(bytes.subspan(4), MavlinkCrc(bytes.first(4))), 0x6F91);
    EXPECT_EQ(MavlinkCrc(PacketView()), 0xFFFF);
    EXPECT_EQ(MavlinkCrcExtra(33), 104);
    EXPECT_EQ(MavlinkCrcExtra(30), 39);
    EXPECT_EQ(MavlinkCrcExtra(0), std::nullopt);
}

TEST(MavlinkFrame, ReadsTheHandMadeFrames) {
    MavlinkFrameRead v1 = ReadMavlinkFrame(kV1Position);
    ASSERT_EQ(v1.status, MavlinkFrameStatus::frame);
    EXPECT_EQ(v1.length, kV1Position.size());
    EXPECT_EQ(v1.frame.version, 1);
    EXPECT_EQ(v1.frame.system, 1);
    EXPECT_EQ(v1.frame.messageId, 33u);
    LivePacket position = DecodeMavlinkMessage(v1.frame);
    ASSERT_TRUE(position.position) << position.problem;
    EXPECT_FALSE(position.attitude);
    EXPECT_NEAR(position.position->latitude, 47.397742, 1e-12);
    EXPECT_NEAR(position.position->longitude, 8.545594, 1e-12);
    EXPECT_EQ(position.position->elevation, 488);
    EXPECT_EQ(position.position->heading, 90);
    EXPECT_NEAR(position.position->track.value(), 315, 1e-9);  // 1 m/s north, 1 m/s west
    EXPECT_EQ(position.position->stamp, 123.456);

    MavlinkFrameRead v2 = ReadMavlinkFrame(kV2Attitude);
    ASSERT_EQ(v2.status, MavlinkFrameStatus::frame);
    EXPECT_EQ(v2.frame.version, 2);
    EXPECT_EQ(v2.frame.payload.size(), 16u);
    LivePacket attitude = DecodeMavlinkMessage(v2.frame);
    ASSERT_TRUE(attitude.attitude) << attitude.problem;
    EXPECT_NEAR(attitude.attitude->roll, 5.729578, 1e-5);
    EXPECT_NEAR(attitude.attitude->pitch, -2.864789, 1e-5);
    EXPECT_NEAR(attitude.attitude->heading.value(), 85.943669, 1e-5);
    EXPECT_EQ(attitude.attitude->stamp, 5.0);

    MavlinkFrameRead signedFrame = ReadMavlinkFrame(kV2SignedPosition);
    ASSERT_EQ(signedFrame.status, MavlinkFrameStatus::frame);
    EXPECT_EQ(signedFrame.length, kV2SignedPosition.size());  // the signature with it
    LivePacket sydney = DecodeMavlinkMessage(signedFrame.frame);
    ASSERT_TRUE(sydney.position) << sydney.problem;
    EXPECT_NEAR(sydney.position->latitude, -33.8688, 1e-12);
    EXPECT_NEAR(sydney.position->longitude, 151.2093, 1e-12);
    EXPECT_EQ(sydney.position->elevation, 25.5);
    EXPECT_FALSE(sydney.position->heading);  // 65535
    EXPECT_FALSE(sydney.position->track);    // standing still
}

TEST(MavlinkFrame, PadsATruncatedPayloadWithZeros) {
    // At home (relative_alt 0), heading 0, velocity 0: v2 cuts every zero after the altitude's
    // low three bytes (400000 mm is 0x00061A80), so its top byte, the heading and the
    // velocities come back from the padding.
    live_packets::GlobalPosition position{1000, 10, 20, 400, 0, 0, 0};
    Bytes frame = live_packets::MavlinkFrame({}, live_packets::GlobalPositionIntPayload(position));
    MavlinkFrameRead read = ReadMavlinkFrame(frame);
    ASSERT_EQ(read.status, MavlinkFrameStatus::frame);
    EXPECT_EQ(read.frame.payload.size(), 15u);
    LivePacket packet = DecodeMavlinkMessage(read.frame);
    ASSERT_TRUE(packet.position) << packet.problem;
    EXPECT_EQ(packet.position->heading, 0);
    EXPECT_EQ(packet.position->elevation, 400);
}

TEST(MavlinkFrame, TellsWhatIsNotAGoodFrame) {
    Bytes wrongCrc = kV1Position;
    wrongCrc.back() ^= 0x01;
    Bytes changedPayload = kV2Attitude;
    changedPayload[12] ^= 0x40;
    // The right CRC for another message's CRC extra: ATTITUDE's under GLOBAL_POSITION_INT's id.
    Bytes wrongExtra = live_packets::MavlinkFrame(
        {2, 1, 1, 33, 39}, live_packets::AttitudePayload(1, 0.1F, 0.2F, 0.3F));
    Bytes heartbeat = live_packets::MavlinkFrame({1, 1, 1, 0, 50}, Bytes(9, 3));
    Bytes cut(kV2SignedPosition.begin(), kV2SignedPosition.end() - 1);
    struct Case {
        const char* what;
        Bytes bytes;
        MavlinkFrameStatus status;
        std::size_t length;
    };
    const Case cases[] = {
        {"a wrong CRC", wrongCrc, MavlinkFrameStatus::badCrc, 36},
        {"a changed payload", changedPayload, MavlinkFrameStatus::badCrc, 28},
        {"another message's CRC extra", wrongExtra, MavlinkFrameStatus::badCrc, wrongExtra.size()},
        {"a message not read here", heartbeat, MavlinkFrameStatus::other, 17},
        {"a signature cut short", cut, MavlinkFrameStatus::incomplete, cut.size() + 1},
        {"a header cut short", Bytes{0xFD, 0x1C, 0x00}, MavlinkFrameStatus::incomplete, 0},
        {"another start byte", Bytes{0x55, 0xFE, 0x1C}, MavlinkFrameStatus::badStart, 0},
        {"nothing", Bytes{}, MavlinkFrameStatus::badStart, 0},
    };
    for (const Case& test : cases) {
        MavlinkFrameRead read = ReadMavlinkFrame(test.bytes);
        EXPECT_EQ(read.status, test.status) << test.what;
        EXPECT_EQ(read.length, test.length) << test.what;
    }
}

TEST(MavlinkFrame, DropsMessagesThatCannotPlaceTheAircraft) {
    auto position = [](live_packets::GlobalPosition values) {
        return live_packets::MavlinkFrame({}, live_packets::GlobalPositionIntPayload(values));
    };
    auto attitude = [](float roll, float pitch, float yaw) {
        return live_packets::MavlinkFrame({2, 1, 1, 30, 39},
                                          live_packets::AttitudePayload(1, roll, pitch, yaw));
    };
    struct Case {
        const char* what;
        Bytes frame;
        std::string problem;
    };
    const Case cases[] = {
        {"no position yet", position({1, 0, 0, 0, 0, 0, -1}),
         "a GLOBAL_POSITION_INT at latitude 0, longitude 0: no position yet"},
        {"latitude out of range", position({1, 91, 10, 0, 0, 0, -1}),
         "a latitude of 91.000, outside -90 to 90"},
        {"longitude out of range", position({1, 10, -200, 0, 0, 0, -1}),
         "a longitude of -200.000, outside -180 to 180"},
        {"NaN roll", attitude(NAN, 0, 0), "a roll that is not a number"},
        {"infinite pitch", attitude(0, INFINITY, 0), "a pitch that is not a number"},
        {"NaN yaw", attitude(0, 0, NAN), "a heading that is not a number"},
    };
    for (const Case& test : cases) {
        MavlinkFrameRead read = ReadMavlinkFrame(test.frame);
        ASSERT_EQ(read.status, MavlinkFrameStatus::frame) << test.what;
        LivePacket packet = DecodeMavlinkMessage(read.frame);
        EXPECT_EQ(packet.problem, test.problem) << test.what;
        EXPECT_FALSE(packet.position || packet.attitude) << test.what;
    }
}

}  // namespace
}  // namespace posesend
