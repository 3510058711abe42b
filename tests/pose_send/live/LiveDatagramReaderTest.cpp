// The datagrams of --live udp: told apart by content, each format to its pose, one MAVLink
// system followed, and every datagram of no format dropped with its reason.
#include <gtest/gtest.h>

#include <numbers>
#include <numeric>

#include "LiveDatagramReader.h"
#include "LivePackets.h"

namespace posesend {
namespace {

using live_packets::Bytes;

// Multiplying by this turns degrees into radians; dividing by it turns radians back into degrees.
constexpr double kRadian = std::numbers::pi / 180;

// The source name given here is the prefix expected on the warnings and drops below. With no
// aircraft named, the reader follows the first MAVLink system it hears.
LiveDatagramReader Reader(const std::string& aircraft = "") {
    return LiveDatagramReader(LiveStreamSettings{"udp:127.0.0.1:5600", aircraft, {}});
}

// The time is in milliseconds. Longitude 11 and height 600 are fixed, so tests tell systems apart
// by latitude.
Bytes MavlinkPosition(std::uint8_t system, std::uint32_t time, double latitude) {
    live_packets::FrameHeader header;
    header.system = system;
    return live_packets::MavlinkFrame(
        header, live_packets::GlobalPositionIntPayload({time, latitude, 11, 600, 0, 0, -1}));
}

Bytes MavlinkAttitude(std::uint8_t system, std::uint32_t time, float roll, float yaw) {
    // The header is spelled out because the default one belongs to the position message, number 33
    // in the CRC test below. Roll and yaw are radians, and pitch is fixed at 0.1.
    live_packets::FrameHeader header{2, system, 1, 30, 39};
    return live_packets::MavlinkFrame(header, live_packets::AttitudePayload(time, roll, 0.1F, yaw));
}

// The checksum is the XOR of the characters between the dollar sign and the star. XOR of bytes
// never exceeds FF, so two hex digits and the terminator fit the buffer. No line end is added:
// callers add it where they want one.
std::string Sentence(const std::string& body) {
    unsigned sum = std::accumulate(body.begin(), body.end(), 0u, [](unsigned a, char c) {
        return a ^ static_cast<unsigned char>(c);
    });
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", sum);
    return "$" + body + "*" + checksum;
}

TEST(LiveDatagramReader, TellsEachFormatByItsContent) {
    // A pose lists roll, pitch, heading, latitude, longitude and elevation. Each datagram below
    // carries this same pose in its own order and units.
    const Pose innsbruck{10, 5, 250, 47.26, 11.35, 600};
    Bytes fdm = live_packets::FgNetFdm(
        {11.35 * kRadian, 47.26 * kRadian, 600, static_cast<float>(10 * kRadian),
         static_cast<float>(5 * kRadian), static_cast<float>(250 * kRadian)});
    struct Case {
        Bytes datagram;
        LiveFormat format;
        std::string heard;
    };
    // RPOS puts longitude first and roll last. FGNetFDM has radians. The DATA rows hold pitch,
    // roll and heading, then a height in feet: 600 m is sent as about 1968.5 ft and must come back
    // as 600.
    const Case cases[] = {
        {live_packets::FromText("10 5 250 47.26 11.35 600"), LiveFormat::poseText, ""},
        {fdm, LiveFormat::fgNetFdm, "FGNetFDM v24"},
        {live_packets::XplaneRpos(11.35, 47.26, 600, 5, 250, 10), LiveFormat::xplaneRpos,
         "X-Plane RPOS"},
        {live_packets::XplaneData(
             {{17, {5, 10, 250}}, {20, {47.26F, 11.35F, static_cast<float>(600 / 0.3048)}}}),
         LiveFormat::xplaneData, "X-Plane DATA"},
    };
    for (const Case& test : cases) {
        // A fresh reader for each case keeps the format of the last one from turning this datagram
        // into a change of format, which would set restart.
        LiveDatagramReader reader = Reader();
        LiveDatagram read = reader.read(test.datagram, 1);
        SCOPED_TRACE(test.heard);
        EXPECT_EQ(reader.format(), test.format);
        EXPECT_EQ(reader.heard(), test.heard);
        ASSERT_EQ(read.poses.size(), 1u);
        EXPECT_TRUE(read.dropped.empty());
        EXPECT_FALSE(read.restart);
        const Pose& pose = read.poses[0];
        for (int i = 0; i < kPoseFieldCount; ++i) {
            // The tolerance leaves room for values sent as 32-bit floats: near 1968.5 ft
            // neighbouring floats lie about 0.00012 ft apart.
            EXPECT_NEAR(PoseField(pose, i), PoseField(innsbruck, i), 2e-4) << kPoseFieldNames[i];
        }
    }
}

TEST(LiveDatagramReader, JoinsForeFlightsAttitudeToItsPositions) {
    LiveDatagramReader reader = Reader();
    // An attitude alone makes no pose; it is kept until a position arrives. Traffic makes none
    // either and must not disturb the kept attitude. The heading expected below is the attitude's
    // 270.5, not the 268 sent with the position.
    EXPECT_TRUE(reader.read(live_packets::FromText("XATTSim,270.5,4,-8"), 1).poses.empty());
    EXPECT_TRUE(reader.read(live_packets::FromText("XTRAFFICSim,1,2,3"), 1.1).poses.empty());
    LiveDatagram read = reader.read(live_packets::FromText("XGPSSim,11.35,47.26,600,268,60"), 1.2);
    ASSERT_EQ(read.poses.size(), 1u);
    EXPECT_EQ(read.poses[0], (Pose{-8, 4, 270.5, 47.26, 11.35, 600}));
    EXPECT_EQ(reader.heard(), "ForeFlight XGPS");
}

TEST(LiveDatagramReader, FollowsOneMavlinkSystem) {
    // System 3 first, then 1: the first heard is followed, the other named once.
    LiveDatagramReader first = Reader();
    // One datagram holds three messages, each handled in turn. System 3's attitude comes before
    // its position, so the pose made from the position already has its roll and heading.
    Bytes both =
        live_packets::Joined({MavlinkAttitude(3, 900, 0.2F, 1.0F), MavlinkPosition(3, 1000, 47.1),
                              MavlinkPosition(1, 1000, 48.1)});
    LiveDatagram read = first.read(both, 1);
    ASSERT_EQ(read.poses.size(), 1u);
    EXPECT_NEAR(read.poses[0].latitude, 47.1, 1e-9);
    EXPECT_NEAR(read.poses[0].roll, 0.2 / kRadian, 1e-4);
    EXPECT_NEAR(read.poses[0].heading, 1.0 / kRadian, 1e-4);
    // The stamp is the message's own 1000 ms, given in seconds.
    EXPECT_EQ(read.stamps[0], 1.0);  // time_boot_ms
    EXPECT_EQ(first.heard(), "MAVLink system 3");
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0],
              "udp:127.0.0.1:5600: MAVLink system 1 heard too; following system 3 (--aircraft N "
              "follows another)");
    EXPECT_TRUE(first.read(both, 2).warnings.empty());

    // --aircraft 1 follows system 1, whatever came first.
    LiveDatagramReader named = Reader("1");
    read = named.read(both, 1);
    ASSERT_EQ(read.poses.size(), 1u);
    EXPECT_NEAR(read.poses[0].latitude, 48.1, 1e-9);
    EXPECT_EQ(named.heard(), "MAVLink system 1");

    // An --aircraft that names no system: every message dropped, saying why.
    LiveDatagramReader callsign = Reader("DLH1");
    read = callsign.read(both, 1);
    EXPECT_TRUE(read.poses.empty());
    // One drop for each of the three messages, the attitude included.
    ASSERT_EQ(read.dropped.size(), 3u);
    EXPECT_EQ(read.dropped[0],
              "udp:127.0.0.1:5600: dropped a MAVLink message: --aircraft DLH1 names no MAVLink "
              "system (1 to 255)");
}

TEST(LiveDatagramReader, ReadsNmeaSentencesAsAStreamDoes) {
    LiveDatagramReader reader = Reader();
    std::string fix1 =
        Sentence("GPRMC,120000.00,A,4715.630,N,01121.030,E,100.0,85.5,010625,,,A") + "\r\n" +
        Sentence("GPGGA,120000.00,4715.630,N,01121.030,E,1,08,0.9,600.0,M,46.0,M,,") + "\r\n";
    // The last sentence here has no line end, so the end of the datagram must end it too. Each
    // pair of RMC and GGA shares a time and makes one pose: one from the first datagram, one from
    // the second, none from the third.
    std::string fix2 = Sentence("GPRMC,120001.00,A,4715.640,N,01121.050,E,100.0,85.5,010625,,,A") +
                       "\r\n" +
                       Sentence("GPGGA,120001.00,4715.640,N,01121.050,E,1,08,0.9,610.0,M,46.0,M,,");
    std::string fix3 = Sentence("GPRMC,120002.00,A,4715.650,N,01121.070,E,100.0,85.5,010625,,,A");
    std::size_t poses = 0;
    for (const std::string& datagram : {fix1, fix2, fix3}) {
        LiveDatagram read = reader.read(live_packets::FromText(datagram), 1);
        // The text after the check is evaluated only when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(read.dropped.empty()) << read.dropped.front();
        for (std::size_t i = 0; i < read.poses.size(); ++i) {
            ASSERT_TRUE(read.stamps[i]);
        }
        poses += read.poses.size();
    }
    EXPECT_EQ(poses, 2u);  // the third waits for its GGA
    EXPECT_EQ(reader.format(), LiveFormat::nmea);
    EXPECT_EQ(reader.heard(), "NMEA fixes (GP), attitude 2 s behind");
}

TEST(LiveDatagramReader, DropsAndCountsWhatNoFormatTakes) {
    Bytes badCrc = MavlinkPosition(1, 1000, 47.1);
    // Inverting the last byte spoils the CRC but leaves the header readable, so the drop can still
    // name the message and the system.
    badCrc.back() ^= 0xFF;
    struct Case {
        const char* what;
        Bytes datagram;
        std::string dropped;
    };
    const Case cases[] = {
        {"text of no format", live_packets::FromText("hello"),
         "dropped a datagram that is not a pose the plug-in takes: \"hello\""},
        {"a MAVLink frame with a wrong CRC", badCrc,
         "dropped a MAVLink frame with a wrong CRC (message 33, system 1)"},
        {"another FGNetFDM version", live_packets::FgNetFdm({}, 25),
         "FGNetFDM version 25; pose-send reads version 24, dropped"},
        {"an RPOS cut short", Bytes{'R', 'P', 'O', 'S', '4', 0, 0},
         "dropped an X-Plane RPOS packet of 7 bytes; it has 69"},
        {"an XGPS beyond the pole", live_packets::FromText("XGPSSim,11,91,600,0,0"),
         "dropped a latitude of 91.000, outside -90 to 90"},
    };
    for (const Case& test : cases) {
        // Each case needs a new reader: as the first drop, the reason is told in the drop itself
        // and no warning is given. After an earlier drop another FGNetFDM version gives a warning
        // as well, as the next test shows.
        LiveDatagramReader reader = Reader();
        LiveDatagram read = reader.read(test.datagram, 1);
        EXPECT_TRUE(read.poses.empty()) << test.what;
        ASSERT_EQ(read.dropped.size(), 1u) << test.what;
        EXPECT_EQ(read.dropped[0], "udp:127.0.0.1:5600: " + test.dropped) << test.what;
        EXPECT_TRUE(read.warnings.empty()) << test.what;
    }
}

TEST(LiveDatagramReader, WarnsOfByteOrderAndVersionsOnce) {
    LiveDatagramReader reader = Reader();
    Bytes swapped = live_packets::FgNetFdm({0.2, 0.8, 100, 0, 0, 1}, 24, true);
    LiveDatagram read = reader.read(swapped, 1);
    EXPECT_EQ(read.poses.size(), 1u);
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0],
              "udp:127.0.0.1:5600: FGNetFDM version 24 in little-endian byte order, not network "
              "order: read as such");
    EXPECT_TRUE(reader.read(swapped, 2).warnings.empty());
    // Another version after the first drop has been described: a warning of its own, once.
    reader.read(live_packets::FromText("hello"), 3);
    read = reader.read(live_packets::FgNetFdm({}, 25), 4);
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0],
              "udp:127.0.0.1:5600: FGNetFDM version 25; pose-send reads version 24");
    EXPECT_TRUE(reader.read(live_packets::FgNetFdm({}, 25), 5).warnings.empty());
}

TEST(LiveDatagramReader, ANewFormatRestartsTheTiming) {
    LiveDatagramReader reader = Reader();
    // The very first datagram is no restart, and neither is the next one of the same format. Only
    // the change from MAVLink to RPOS is.
    EXPECT_FALSE(reader.read(MavlinkPosition(1, 5000, 47.1), 1).restart);
    EXPECT_FALSE(reader.read(MavlinkPosition(1, 5100, 47.1), 1.1).restart);
    LiveDatagram read = reader.read(live_packets::XplaneRpos(11, 47, 600, 0, 0, 0), 1.2);
    EXPECT_TRUE(read.restart);
    // There is one stamp for each pose, and it is empty here because RPOS carries no time. Nothing
    // of MAVLink's clock, at 5.1 s by then, is carried over.
    EXPECT_EQ(read.stamps, (std::vector<std::optional<double>>{std::nullopt}));
}

}  // namespace
}  // namespace posesend
