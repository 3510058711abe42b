// The TCP stream input against a real server on loopback (the socket layer's ListenSocket):
// an NMEA stream, a drop, an SBS-1 stream of two aircraft; and the waits between attempts to
// connect, on a pause the test controls. Every wait is bounded so that a broken input fails
// the test instead of hanging it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ListenSocket.h"
#include "LiveArrivals.h"
#include "LivePackets.h"
#include "ReconnectDelay.h"
#include "SocketException.h"
#include "TcpLiveInput.h"

namespace posesend {
namespace {

using testing_live::kPatience;
using testing_live::MakeMailbox;
using testing_live::TakeUntil;
using testing_live::WaitFor;

std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(POSE_FLIGHTS_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Accepts one connection, sends `text` in pieces that split lines, and drops it. An input that
// hangs up early (one that refuses the stream) ends the sending.
void Serve(ListenSocket& server, const std::string& text) {
    std::unique_ptr<StreamSocket> peer = server.acceptPeer();
    try {
        for (std::size_t at = 0; at < text.size(); at += 37) {
            std::string piece = text.substr(at, 37);
            peer->sendBytes(piece.data(), static_cast<int>(piece.size()));
        }
    } catch (const SocketException&) {
    }
}

LiveStreamSettings Settings(std::uint16_t port, const std::string& aircraft) {
    return {"tcp:127.0.0.1:" + std::to_string(port), aircraft, {}};
}

TEST(TcpLiveInput, FollowsAnNmeaStreamThenAnSbsStreamThroughADroppedConnection) {
    ListenSocket server("127.0.0.1", 0, 4);
    std::uint16_t port = server.localPort();
    TcpLiveInput input("127.0.0.1", port, Settings(port, "4CA2D1"));
    auto mailbox = MakeMailbox();
    input.start(mailbox);

    Serve(server, Fixture("nmea-new-year.nmea"));
    std::vector<LiveArrival> nmea = TakeUntil(*mailbox, 3);
    ASSERT_EQ(nmea.size(), 3u);
    EXPECT_EQ(nmea[0].pose.elevation, 600);
    EXPECT_EQ(nmea[2].pose.elevation, 620);
    // The first pose of a connection maps the stamps onto the clock again.
    EXPECT_TRUE(nmea[0].restart);
    EXPECT_FALSE(nmea[1].restart || nmea[2].restart);
    ASSERT_TRUE(nmea[0].stamp && nmea[1].stamp);
    EXPECT_NEAR(*nmea[1].stamp - *nmea[0].stamp, 0.7, 1e-6);

    // The server comes back (the input tries again after 0.5 s) with an ADS-B receiver's
    // messages of two aircraft; the one asked for is followed.
    Serve(server, Fixture("sbs1-two-aircraft.sbs"));
    std::vector<LiveArrival> sbs = TakeUntil(*mailbox, 3);
    ASSERT_EQ(sbs.size(), 3u);
    EXPECT_TRUE(sbs[0].restart);
    for (const LiveArrival& arrival : sbs) {
        EXPECT_NEAR(arrival.pose.latitude, 53.4, 0.01);  // never the other aircraft at 51.47
    }
    EXPECT_NEAR(sbs[2].pose.elevation, 35050 * 0.3048, 1e-6);
    EXPECT_EQ(mailbox->following(), "4CA2D1 RYR12AB, attitude 2 s behind");
    EXPECT_EQ(mailbox->dropped(), 3u);  // the NMEA stream's three skipped sentences
    EXPECT_FALSE(mailbox->failure());
    input.stop();
}

TEST(TcpLiveInput, AnSbsStreamWithoutAircraftFailsTheInput) {
    ListenSocket server("127.0.0.1", 0, 4);
    std::uint16_t port = server.localPort();
    TcpLiveInput input("127.0.0.1", port, Settings(port, ""));
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    Serve(server, Fixture("sbs1-two-aircraft.sbs"));
    EXPECT_TRUE(TakeUntil(*mailbox, 1).empty());
    ASSERT_TRUE(mailbox->failure());
    EXPECT_EQ(mailbox->failure()->kind(), PoseSendError::Kind::usage);
    input.stop();
}

// ArduPilot's SITL on its TCP port: MAVLink frames from the first byte, cut anywhere by the
// stream (Serve sends pieces of 37 bytes), an attitude joined to each position.
TEST(TcpLiveInput, FollowsAnAutopilotsMavlinkStream) {
    ListenSocket server("127.0.0.1", 0, 4);
    std::uint16_t port = server.localPort();
    TcpLiveInput input("127.0.0.1", port, Settings(port, ""));
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    live_packets::Bytes stream;
    for (std::uint32_t i = 0; i < 3; ++i) {
        live_packets::Bytes heartbeat = live_packets::MavlinkFrame(
            {2, 1, 1, 0, 50}, live_packets::Bytes{0, 0, 0, 0, 2, 3, 81, 4, 3});
        live_packets::Bytes attitude = live_packets::MavlinkFrame(
            {2, 1, 1, 30, 39}, live_packets::AttitudePayload(1000 + 100 * i, 0.1F, 0.05F, 1.5F));
        live_packets::Bytes position = live_packets::MavlinkFrame(
            {}, live_packets::GlobalPositionIntPayload(
                    {1050 + 100 * i, -35.36 + i * 1e-4, 149.16, 584, 10, 0, -1}));
        stream = live_packets::Joined({stream, heartbeat, attitude, position});
    }
    Serve(server, std::string(live_packets::AsText(stream)));
    std::vector<LiveArrival> taken = TakeUntil(*mailbox, 3);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_TRUE(taken[0].restart);
    EXPECT_NEAR(taken[2].pose.latitude, -35.3598, 1e-9);
    EXPECT_EQ(taken[0].pose.elevation, 584);
    EXPECT_NEAR(taken[0].pose.roll, 5.729578, 1e-5);
    EXPECT_NEAR(*taken[1].stamp - *taken[0].stamp, 0.1, 1e-9);  // time_boot_ms
    EXPECT_EQ(mailbox->dropped(), 0u);
    EXPECT_EQ(mailbox->following(), "MAVLink system 1");
    input.stop();
}

// A mailbox on the test's own clock, which the input's pauses move on.
struct TestClock {
    std::atomic<double> now{0};
    std::shared_ptr<LiveMailbox> mailbox =
        std::make_shared<LiveMailbox>([this] { return now.load(); });
};

// The waits the input asks for, and what it says meanwhile, with no time passing at all.
TEST(TcpLiveInput, BacksOffFromHalfASecondToTenAndStartsAgainOnlyAfterPosesForSeconds) {
    std::uint16_t port = 0;
    {
        ListenSocket probe("127.0.0.1", 0, 1);
        port = probe.localPort();
    }  // closed: connecting is refused until the test listens there again
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<double> waits;
    std::vector<std::string> conditions;
    std::vector<std::optional<double>> retries;
    std::unique_ptr<ListenSocket> server;
    TestClock clock;
    std::shared_ptr<LiveMailbox> mailbox = clock.mailbox;
    TcpLiveInput input("127.0.0.1", port, Settings(port, ""), [&](double seconds) {
        std::lock_guard<std::mutex> lock(mutex);
        waits.push_back(seconds);
        conditions.push_back(mailbox->condition());
        retries.push_back(mailbox->retryIn());
        clock.now = clock.now + seconds;
        if (waits.size() == 7) {
            server = std::make_unique<ListenSocket>("127.0.0.1", port, 4);
        }
        changed.notify_all();
        return waits.size() < 9;
    });
    input.start(mailbox);
    auto waitFor = [&](std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return waits.size() >= count; });
    };
    ASSERT_TRUE(waitFor(7));
    // A connection that brings its fixes and closes at once is no reason to hurry back.
    Serve(*server, Fixture("nmea-gga-only.nmea"));
    EXPECT_EQ(TakeUntil(*mailbox, 3).size(), 3u);
    ASSERT_TRUE(waitFor(8));
    // One that delivers poses for 5 s is: the next failure waits 0.5 s again.
    {
        std::unique_ptr<StreamSocket> peer = server->acceptPeer();
        std::string lines = Fixture("nmea-gga-only.nmea");
        std::size_t third = lines.find("$GPGGA,000002");
        peer->sendBytes(lines.data(), static_cast<int>(third));
        EXPECT_EQ(TakeUntil(*mailbox, 2).size(), 2u);
        clock.now = clock.now + kSteadyConnection;
        peer->sendBytes(lines.data() + third, static_cast<int>(lines.size() - third));
        EXPECT_EQ(TakeUntil(*mailbox, 1).size(), 1u);
    }
    ASSERT_TRUE(waitFor(9));
    input.stop();
    EXPECT_EQ(waits, (std::vector<double>{0.5, 1, 2, 4, 8, 10, 10, 10, 0.5}));
    // In pose-send's words, whatever the system's are; the time to the next try counts down
    // from the wait.
    EXPECT_EQ(conditions[0], "connection refused");
    EXPECT_EQ(conditions[5], "connection refused");
    EXPECT_EQ(conditions[7], "connection closed");
    EXPECT_EQ(conditions[8], "connection closed");
    for (std::size_t i = 0; i < waits.size(); ++i) {
        ASSERT_TRUE(retries[i]) << i;
        EXPECT_GT(*retries[i], 0) << i;
        EXPECT_LE(*retries[i], waits[i]) << i;
    }
    // The first refusal is said once, with what to check; the status says the rest.
    EXPECT_EQ(mailbox->takeWarnings(),
              std::vector<std::string>{"cannot connect to 127.0.0.1:" + std::to_string(port) +
                                       ": connection refused (is the program that serves that "
                                       "port running?); trying again every 10 s at most"});
}

// A receiver that sends one fix and closes, again and again: the fix is played (and held, by
// the live timeline), once, however often it comes.
TEST(TcpLiveInput, TheFixBeforeACloseIsPlayed) {
    ListenSocket server("127.0.0.1", 0, 4);
    std::uint16_t port = server.localPort();
    TcpLiveInput input("127.0.0.1", port, Settings(port, ""), [](double) { return true; });
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    const std::string fix =
        "$GPRMC,235959.50,A,4715.6000,N,01121.0000,E,0.0,85.5,311224,3.4,E,A*0B\r\n"
        "$GPGGA,235959.50,4715.6000,N,01121.0000,E,1,08,0.9,600.0,M,47.0,M,,*6E\r\n";
    for (int i = 0; i < 3; ++i) {
        Serve(server, fix);
    }
    std::vector<LiveArrival> taken = TakeUntil(*mailbox, 1);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].pose, (Pose{0, 0, 85.5, 47.26, 11.35, 600}));
    input.stop();
    EXPECT_TRUE(mailbox->take(10).empty());
}

// A name that does not resolve (an empty label fails in the resolver, on no network) is tried
// as a refused connection is, and said at the first try and each minute after.
TEST(TcpLiveInput, ANameThatDoesNotResolveIsSaidAtTheFirstTryAndEachMinute) {
    TestClock clock;
    std::atomic<int> tries{0};
    TcpLiveInput input("no..such..host", 30003, Settings(30003, ""), [&](double seconds) {
        clock.now = clock.now + seconds;
        return ++tries < 20;  // 0.5 + 1 + 2 + 4 + 8 s, then 10 s each: 165.5 s in all
    });
    input.start(clock.mailbox);
    ASSERT_TRUE(WaitFor([&] { return tries == 20; }));
    input.stop();
    EXPECT_EQ(clock.mailbox->condition(), "cannot resolve \"no..such..host\"");
    EXPECT_EQ(clock.mailbox->takeWarnings(),
              (std::vector<std::string>{
                  "cannot resolve \"no..such..host\": check the name, or give an IPv4 address; "
                  "trying again every 10 s at most",
                  "still cannot resolve \"no..such..host\" after 66 s; trying again every 10 s "
                  "at most",
                  "still cannot resolve \"no..such..host\" after 126 s; trying again every 10 s "
                  "at most"}));
}

TEST(TcpLiveInput, StopsWhileWaitingToConnectAgain) {
    std::uint16_t port = 0;
    {
        ListenSocket probe("127.0.0.1", 0, 1);
        port = probe.localPort();
    }
    TcpLiveInput input("127.0.0.1", port, Settings(port, ""));
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    EXPECT_TRUE(WaitFor([&] { return mailbox->retryIn().has_value(); }));
    input.stop();  // returns without waiting out the back-off
}

}  // namespace
}  // namespace posesend
