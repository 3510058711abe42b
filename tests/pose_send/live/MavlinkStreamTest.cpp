// MAVLink frames as they come: several to a datagram, and a TCP stream cut at every byte,
// with noise and bad frames between the good ones.
#include <gtest/gtest.h>

#include "LivePackets.h"
#include "MavlinkStream.h"

namespace posesend {
namespace {

using live_packets::Bytes;

Bytes Position(std::uint8_t system, std::uint32_t time, double latitude) {
    live_packets::FrameHeader header;
    header.system = system;
    return live_packets::MavlinkFrame(
        header, live_packets::GlobalPositionIntPayload({time, latitude, 11, 600, 5, 0, -1}));
}

Bytes Attitude(std::uint32_t time, float roll) {
    return live_packets::MavlinkFrame({1, 1, 1, 30, 39},
                                      live_packets::AttitudePayload(time, roll, 0.05F, 1.0F));
}

Bytes Heartbeat() {
    return live_packets::MavlinkFrame({2, 1, 1, 0, 50}, Bytes{0, 0, 0, 0, 2, 3, 81, 4, 3});
}

// The good frames, with a heartbeat, stray bytes and a frame whose CRC fails between them.
Bytes Mixed() {
    Bytes bad = Position(1, 1500, 47.5);
    bad[15] ^= 0x10;
    return live_packets::Joined({Heartbeat(), Position(1, 1000, 47.1), Bytes{0x00, 0x55, 0x21},
                                 Attitude(1100, 0.2F), bad, Position(2, 1200, 47.3)});
}

// A stray start byte whose length runs past the datagram's end, before a whole frame.
TEST(MavlinkDatagram, FindsAWholeFrameAfterAStrayStartByte) {
    Bytes datagram = live_packets::Joined({Bytes{0xFE, 0xF0, 0x01}, Position(1, 1000, 47.1)});
    MavlinkBatch batch = DecodeMavlinkDatagram(datagram);
    ASSERT_EQ(batch.messages.size(), 1u);
    EXPECT_EQ(batch.dropped.size(), 1u);
}

void ExpectMixed(const MavlinkBatch& batch) {
    ASSERT_EQ(batch.messages.size(), 3u);
    EXPECT_EQ(batch.messages[0].system, 1);
    EXPECT_NEAR(batch.messages[0].packet.position.value().latitude, 47.1, 1e-12);
    EXPECT_NEAR(batch.messages[1].packet.attitude.value().roll, 11.459156, 1e-5);
    EXPECT_EQ(batch.messages[2].system, 2);
    EXPECT_EQ(batch.messages[2].packet.position.value().stamp, 1.2);
}

TEST(MavlinkDatagram, ReadsEveryFrameAndCountsWhatIsNot) {
    MavlinkBatch batch = DecodeMavlinkDatagram(Mixed());
    ExpectMixed(batch);
    // The stray bytes, and the bad frame (the rest of its bytes with it).
    ASSERT_EQ(batch.dropped.size(), 2u);
    EXPECT_EQ(batch.dropped[0], "3 bytes that begin no MAVLink frame");
    EXPECT_EQ(batch.dropped[1], "a MAVLink frame with a wrong CRC (message 33, system 1)");
}

TEST(MavlinkDatagram, DropsAFrameCutShort) {
    Bytes frame = Position(1, 1000, 47.1);
    Bytes datagram = live_packets::Joined({Attitude(900, 0.1F), frame});
    datagram.resize(datagram.size() - 3);
    MavlinkBatch batch = DecodeMavlinkDatagram(datagram);
    ASSERT_EQ(batch.messages.size(), 1u);
    ASSERT_GE(batch.dropped.size(), 1u);
    EXPECT_EQ(batch.dropped[0],
              "a MAVLink frame cut short (" + std::to_string(frame.size() - 3) + " bytes)");
}

TEST(MavlinkStream, ReadsFramesWhereverTheStreamIsCut) {
    Bytes bytes = Mixed();
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        MavlinkStream stream;
        MavlinkBatch first = stream.feed(PacketView(bytes).first(cut));
        MavlinkBatch rest = stream.feed(PacketView(bytes).subspan(cut));
        MavlinkBatch both = first;
        both.messages.insert(both.messages.end(), rest.messages.begin(), rest.messages.end());
        SCOPED_TRACE("cut at " + std::to_string(cut));
        ExpectMixed(both);
    }
    // A byte at a time.
    MavlinkStream stream;
    MavlinkBatch all;
    for (std::uint8_t byte : bytes) {
        MavlinkBatch one = stream.feed(PacketView(&byte, 1));
        all.messages.insert(all.messages.end(), one.messages.begin(), one.messages.end());
    }
    ExpectMixed(all);
}

TEST(MavlinkStream, ARestartForgetsAFrameLeftHalfway) {
    MavlinkStream stream;
    Bytes frame = Position(1, 1000, 47.1);
    EXPECT_TRUE(stream.feed(PacketView(frame).first(10)).messages.empty());
    stream.restart();
    MavlinkBatch batch = stream.feed(frame);
    ASSERT_EQ(batch.messages.size(), 1u);
    EXPECT_TRUE(batch.dropped.empty());
}

}  // namespace
}  // namespace posesend
