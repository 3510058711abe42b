// The UDP input on real datagrams over loopback.
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "ExpectError.h"
#include "LiveArrivals.h"
#include "LivePackets.h"
#include "RawSocket.h"
#include "UdpLiveInput.h"

namespace posesend {
namespace {

using testing_errors::ExpectError;

using testing_live::MakeMailbox;
using testing_live::TakeUntil;

void SendTo(std::uint16_t port, const std::string& datagram) {
    RawSocket socket = OpenRawSocket(SOCK_DGRAM);
    ASSERT_NE(socket, kNoRawSocket);
    sockaddr_in address = LoopbackAddress(port);
    auto sent = sendto(socket, datagram.data(), static_cast<int>(datagram.size()), 0,
                       reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ASSERT_EQ(static_cast<long>(sent), static_cast<long>(datagram.size()));
    CloseRawSocket(socket);
}

TEST(UdpLiveInput, TakesWhatThePluginTakesAndCountsTheRest) {
    UdpLiveInput input("127.0.0.1", 0);
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    const std::string bad[] = {
        "", "a b c d e f", "1 2 3", "0 0 0 91 11 600", "0 0 0 nan 1 1", "1,5 0 0 47 11 600",
        "\x1b[2J",
        // The plug-in takes it; pose-send keeps elevations within its bound, so that no two
        // poses interpolate to a number too large for a double.
        "0 0 0 47 11 1.5e308"};
    SendTo(input.port(), "0 0 298 37.6188 -122.375 4");
    for (const std::string& datagram : bad) {
        SendTo(input.port(), datagram);
    }
    // Line ends, a second line and text after the sixth field are harmless, as to the plug-in.
    SendTo(input.port(), "-12.5 2 90 47.26 11.35 1200\r\nsecond line");
    std::vector<LiveArrival> taken = TakeUntil(*mailbox, 2, std::size(bad));
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].pose, (Pose{0, 0, 298, 37.6188, -122.375, 4}));
    EXPECT_EQ(taken[1].pose.elevation, 1200);
    EXPECT_FLOAT_EQ(static_cast<float>(taken[1].pose.roll), -12.5F);
    EXPECT_FALSE(taken[0].stamp);
    EXPECT_LE(taken[0].arrival, taken[1].arrival);
    EXPECT_EQ(mailbox->dropped(), std::size(bad));
    // One warning, at the first, with the datagram shown escaped.
    std::vector<std::string> warnings = mailbox->takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "udp:127.0.0.1:" + std::to_string(input.port()) +
                               ": dropped a datagram that is not a pose the plug-in takes: "
                               "\"\"; further ones are dropped without a word and counted in "
                               "the status");
    input.stop();  // returns although no datagram comes
    EXPECT_FALSE(mailbox->ended());
}

// A datagram of each simulator's or autopilot's format, as the format's documentation lays
// it out, becomes the pose it carries; the status names the format heard.
TEST(UdpLiveInput, ReadsTheFormatsOfSimulatorsAndAutopilots) {
    using live_packets::AsText;
    constexpr double kRadian = std::numbers::pi / 180;
    const Pose expected{-12.5, 3.25, 250.5, 47.26, 11.35, 600.5};
    live_packets::Bytes mavlink = live_packets::Joined(
        {live_packets::MavlinkFrame(
             {2, 1, 1, 30, 39},
             live_packets::AttitudePayload(5000, static_cast<float>(-12.5 * kRadian),
                                           static_cast<float>(3.25 * kRadian),
                                           static_cast<float>((250.5 - 360) * kRadian))),
         live_packets::MavlinkFrame(
             {}, live_packets::GlobalPositionIntPayload({5010, 47.26, 11.35, 600.5, 0, 0, -1}))});
    struct Case {
        std::string format;
        std::vector<std::string> datagrams;
        bool stamped;
    };
    const Case cases[] = {
        {"FGNetFDM v24",
         {std::string(AsText(live_packets::FgNetFdm(
             {11.35 * kRadian, 47.26 * kRadian, 600.5, static_cast<float>(-12.5 * kRadian),
              static_cast<float>(3.25 * kRadian), static_cast<float>(250.5 * kRadian)})))},
         false},
        {"MAVLink system 1", {std::string(AsText(mavlink))}, true},
        {"X-Plane RPOS",
         {std::string(
             AsText(live_packets::XplaneRpos(11.35, 47.26, 600.5, 3.25F, 250.5F, -12.5F)))},
         false},
        {"ForeFlight XGPS",
         {"XATTMSFS,250.5,3.25,-12.5", "XGPSMSFS,11.35,47.26,600.5,248,60.5"},
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.format);
        UdpLiveInput input("127.0.0.1", 0);
        auto mailbox = MakeMailbox();
        input.start(mailbox);
        for (const std::string& datagram : test.datagrams) {
            SendTo(input.port(), datagram);
        }
        std::vector<LiveArrival> taken = TakeUntil(*mailbox, 1);
        ASSERT_EQ(taken.size(), 1u);
        for (int i = 0; i < kPoseFieldCount; ++i) {
            EXPECT_NEAR(PoseField(taken[0].pose, i), PoseField(expected, i), 1e-5)
                << kPoseFieldNames[i];
        }
        EXPECT_EQ(taken[0].stamp.has_value(), test.stamped);
        EXPECT_EQ(mailbox->dropped(), 0u);
        EXPECT_TRUE(testing_live::WaitFor([&] { return mailbox->following() == test.format; }));
        input.stop();
    }
}

TEST(UdpLiveInput, FollowsTheMavlinkSystemTheAircraftNames) {
    LiveStreamSettings settings;
    settings.aircraft = "2";
    UdpLiveInput input("127.0.0.1", 0, settings);
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    for (std::uint8_t system : {1, 2}) {
        live_packets::FrameHeader header;
        header.system = system;
        SendTo(input.port(), std::string(live_packets::AsText(live_packets::MavlinkFrame(
                                 header, live_packets::GlobalPositionIntPayload(
                                             {1000, 40.0 + system, 11, 600, 5, 5, -1})))));
    }
    std::vector<LiveArrival> taken = TakeUntil(*mailbox, 1);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_NEAR(taken[0].pose.latitude, 42, 1e-9);
    EXPECT_NEAR(taken[0].pose.heading, 45, 1e-9);  // no attitude: the track
    EXPECT_TRUE(testing_live::WaitFor([&] { return mailbox->following() == "MAVLink system 2"; }));
}

// In the user's words, with the option that chooses another port, not the socket layer's.
TEST(UdpLiveInput, APortInUseIsRefusedWithItsName) {
    UdpLiveInput first("127.0.0.1", 0);
    ExpectError(PoseSendError::Kind::failure,
                "port " + std::to_string(first.port()) +
                    " is in use by another program: choose another with --live udp:PORT",
                [&] { UdpLiveInput second("127.0.0.1", first.port()); });
}

// The plug-in's rules decide what is a pose; the numbers relayed are those the source wrote,
// not the plug-in's floats. A field the plug-in reads another way keeps the plug-in's value.
TEST(UdpLiveInput, RelaysTheAnglesAsTheSourceWroteThem) {
    UdpLiveInput input("127.0.0.1", 0);
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    struct Case {
        std::string datagram;
        Pose pose;
    };
    const Case cases[] = {
        {"18.072 -3.1 359.99 47.123456789 11.35 600.25",
         {18.072, -3.1, 359.99, 47.123456789, 11.35, 600.25}},
        {"  +1.1   2.2\t 3.3 1 2 3\r\n", {1.1, 2.2, 3.3, 1, 2, 3}},
        {"0.1 1e-2 -0 0 0 0 extra", {0.1, 0.01, -0.0, 0, 0, 0}},
#if !defined(_WIN32)
        // Hexadecimal, as the plug-in reads it where the C library does.
        {"0x1.8p1 0 0 0 0 0", {3, 0, 0, 0, 0, 0}},
#endif
    };
    for (const Case& c : cases) {
        SendTo(input.port(), c.datagram);
        std::vector<LiveArrival> taken = TakeUntil(*mailbox, 1);
        ASSERT_EQ(taken.size(), 1u) << c.datagram;
        EXPECT_EQ(taken[0].pose, c.pose) << c.datagram;
    }
    EXPECT_EQ(mailbox->dropped(), 0u);
    input.stop();
}

}  // namespace
}  // namespace posesend
