// The X-Plane input against a stand-in for X-Plane on loopback: a UDP socket that reads the
// requests for RPOS and answers the port they came from, as the simulator does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "DatagramSocket.h"
#include "LiveArrivals.h"
#include "LivePackets.h"
#include "LiveSources.h"
#include "Watchdog.h"
#include "XplaneLiveInput.h"

namespace posesend {
namespace {

using namespace std::string_literals;
using testing_live::MakeMailbox;
using testing_live::TakeUntil;

// X-Plane's side: its port, and the requests that reached it with where they came from.
struct FakeXplane {
    DatagramSocket socket{"127.0.0.1", 0};
    // Frees a wait for a request that never comes with an empty datagram.
    Watchdog watchdog{socket.localPort(), std::chrono::seconds(20)};

    // The next request, or an empty text when none comes within the watchdog's limit.
    std::string request(std::string& from, std::uint16_t& fromPort) {
        char buffer[64];
        int got = socket.receiveDatagram(buffer, sizeof buffer, from, fromPort);
        watchdog.beat();
        return std::string(buffer, static_cast<std::size_t>(got));
    }

    void reply(const std::string& to, std::uint16_t toPort, const live_packets::Bytes& bytes) {
        socket.sendDatagram(bytes.data(), static_cast<int>(bytes.size()), to, toPort);
    }
};

LiveStreamSettings Named(std::uint16_t port) {
    LiveStreamSettings settings;
    settings.sourceName = "xplane:127.0.0.1:" + std::to_string(port);
    return settings;
}

TEST(XplaneLiveInput, AsksForRposFromItsPortAndStopsItAtTheEnd) {
    FakeXplane xplane;
    std::uint16_t xplanePort = xplane.socket.localPort();
    XplaneLiveInput input("127.0.0.1", xplanePort, Named(xplanePort));
    auto mailbox = MakeMailbox();
    input.start(mailbox);

    std::string from;
    std::uint16_t fromPort = 0;
    EXPECT_EQ(xplane.request(from, fromPort),
              "RPOS\0"s
              "60\0"s);
    EXPECT_EQ(fromPort, input.localPort());  // the replies' port is the asking one
    EXPECT_EQ(mailbox->condition(),
              "asking X-Plane at 127.0.0.1:" + std::to_string(xplanePort) + " for its position");

    // Nothing comes: it asks again.
    EXPECT_EQ(xplane.request(from, fromPort),
              "RPOS\0"s
              "60\0"s);

    for (int i = 0; i < 3; ++i) {
        xplane.reply(from, fromPort,
                     live_packets::XplaneRpos(-122.375, 37.6188, 4 + i, 1.5F, 298, -2.5F));
    }
    std::vector<LiveArrival> taken = TakeUntil(*mailbox, 3);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].pose, (Pose{-2.5, 1.5, 298, 37.6188, -122.375, 4}));
    EXPECT_EQ(taken[2].pose.elevation, 6);
    EXPECT_EQ(mailbox->condition(), "");
    EXPECT_EQ(mailbox->following(), "X-Plane RPOS");

    input.stop();
    EXPECT_EQ(xplane.request(from, fromPort),
              "RPOS\0"s
              "0\0"s);
    EXPECT_EQ(fromPort, input.localPort());
}

TEST(XplaneLiveInput, TheSourceNamesAHostAndPerhapsAPort) {
    LiveSettings plain = ParseLiveSource("xplane:192.168.1.20");
    EXPECT_EQ(plain.kind, LiveKind::xplane);
    EXPECT_EQ(plain.address, "192.168.1.20");
    EXPECT_EQ(plain.port, kXplanePort);
    EXPECT_EQ(LiveSourceName(plain), "xplane:192.168.1.20:49000");
    LiveSettings ported = ParseLiveSource("xplane:sim.local:49010");
    EXPECT_EQ(ported.address, "sim.local");
    EXPECT_EQ(ported.port, 49010);
    const std::string noHost =
        "names no host: give xplane:HOST[:PORT], such as xplane:192.168.1.20 (IPv4 or a name; "
        "X-Plane's port is 49000 unless PORT says otherwise)";
    for (const char* text : {"xplane:", "xplane::49000", "xplane:[::1]:49000", "xplane:a:1:2"}) {
        try {
            ParseLiveSource(text);
            ADD_FAILURE() << text << " was taken";
        } catch (const PoseSendError& error) {
            EXPECT_EQ(error.kind(), PoseSendError::Kind::usage);
            EXPECT_EQ(std::string(error.what()), "--live: \""s + text + "\" " + noHost);
        }
    }
}

}  // namespace
}  // namespace posesend
