// Other simulators', autopilots' and GPS daemons' formats relayed by the real pose-send to a
// loopback listener: each source's poses arrive as sent, to rounding. gpsd itself (Debian's
// gpsd, fed by gpsfake from an NMEA log) where it is installed.
#include <functional>
#include <numbers>
#include <numeric>
#include <sstream>

#include "LivePackets.h"
#include "PoseSendProcess.h"

namespace posesend_process {
namespace {

using live_packets::Bytes;

constexpr double kRadian = std::numbers::pi / 180;

// The six numbers of a received datagram.
std::optional<std::array<double, 6>> Numbers(const std::string& datagram) {
    // Extraction stops at the first field that is not a number, so a datagram with fewer than six
    // gives nullopt. Text after the sixth number is ignored.
    std::istringstream text(datagram);
    std::array<double, 6> numbers{};
    for (double& number : numbers) {
        if (!(text >> number)) {
            return std::nullopt;
        }
    }
    return numbers;
}

// Fields compared: all six, or the position alone where the attitude is derived.
bool Agrees(const std::string& datagram, const std::array<double, 6>& expected, bool attitude) {
    // Fields come in the order roll, pitch, heading, latitude, longitude, altitude, so starting at
    // index 3 skips the attitude. One absolute tolerance of 1e-4 serves degrees and metres alike.
    // Headings are not wrapped: 359.99999 and 0 would count as different.
    std::optional<std::array<double, 6>> got = Numbers(datagram);
    if (!got) {
        return false;
    }
    for (std::size_t i = attitude ? 0 : 3; i < 6; ++i) {
        if (std::abs((*got)[i] - expected[i]) > 1e-4) {
            return false;
        }
    }
    return true;
}

void SendBytes(std::uint16_t port, const Bytes& bytes) {
    SendDatagram(port, std::string(live_packets::AsText(bytes)));
}

// Sends the datagrams of round i = 0, 1, 2 ... until the receiver has a datagram that agrees
// with `expected`; false when none does within the bound.
bool RelayedUntilAgrees(const std::function<std::vector<Bytes>(int)>& round,
                        std::function<void(const Bytes&)> send, Receiver& receiver,
                        const std::array<double, 6>& expected, bool attitude) {
    // Sending repeats because a UDP datagram sent before pose-send has bound its port is lost. The
    // round number lets a source advance its timestamps between tries. The deadline is checked
    // only between rounds, so a round that has started is finished.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
        for (const Bytes& bytes : round(i)) {
            send(bytes);
        }
        // The first receive allows time for a relay and paces the loop; the zero-wait ones then
        // drain what has queued. Poses that do not match are skipped, since a source may produce
        // some before its data is complete. Datagrams queued behind the match stay in the
        // receiver.
        for (std::optional<std::string> got = receiver.receive(20); got;
             got = receiver.receive(0)) {
            if (Agrees(*got, expected, attitude)) {
                return true;
            }
        }
    }
    return false;
}

std::string Sentence(const std::string& body) {
    // The NMEA checksum is the XOR of the characters between $ and *. For the body "AB" it is 0x41
    // ^ 0x42 = 0x03, giving "$AB*03". The sum stays within one byte, so two hex digits and the
    // terminator fit in checksum[3].
    unsigned sum = std::accumulate(body.begin(), body.end(), 0U, [](unsigned a, char c) {
        return a ^ static_cast<unsigned char>(c);
    });
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", sum);
    return "$" + body + "*" + checksum + "\r\n";
}

// RMC and GGA of second `i` after noon, at 47 deg 15.6 N, 11 deg 21.0 E, 600 m.
std::string NmeaFix(int i) {
    // Second 75 becomes "120115.00". Minutes wrap after an hour, so the hour stays 12.
    char time[16];
    std::snprintf(time, sizeof time, "12%02d%02d.00", i / 60 % 60, i % 60);
    std::string t = time;
    // Both sentences carry the same time, so they describe one fix; the altitude is only in GGA.
    // NMEA packs degrees and minutes together: 4715.600 is 47 + 15.6/60 = 47.26 and 01121.000 is
    // 11 + 21/60 = 11.35, the values the tests expect.
    return Sentence("GPRMC," + t + ",A,4715.600,N,01121.000,E,0.0,90.0,010625,,,A") +
           Sentence("GPGGA," + t + ",4715.600,N,01121.000,E,1,08,0.9,600.0,M,46.0,M,,");
}

// Attitude and position travel in separate MAVLink messages, so one pose needs both; they share a
// timestamp and are joined into one buffer. Time advances 20 per round, so round 3 has 1060. Yaw
// is sent as 250.5 - 360 = -109.5 degrees, in radians, and the tests expect it back as 250.5.
Bytes MavlinkPair(int i) {
    auto time = static_cast<std::uint32_t>(1000 + 20 * i);
    return live_packets::Joined(
        {live_packets::MavlinkFrame(
             {2, 1, 1, 30, 39},
             live_packets::AttitudePayload(time, static_cast<float>(-12.5 * kRadian),
                                           static_cast<float>(3.25 * kRadian),
                                           static_cast<float>((250.5 - 360) * kRadian))),
         live_packets::MavlinkFrame(
             {}, live_packets::GlobalPositionIntPayload({time, 47.26, 11.35, 600.5, 0, 0, -1}))});
}

TEST(PoseSendLiveSources, EachDatagramFormatIsRelayedAsSent) {
    // Roll, pitch, heading, latitude, longitude, altitude. All six values differ, so a relay that
    // swapped two fields or lost the sign of the roll would fail the comparison.
    const std::array<double, 6> innsbruck = {-12.5, 3.25, 250.5, 47.26, 11.35, 600.5};
    // One row per format: `round` builds the datagrams for try i, and `attitude` is false where
    // the source carries no attitude to compare.
    struct Case {
        const char* format;
        std::function<std::vector<Bytes>(int)> round;
        std::array<double, 6> expected;
        bool attitude;
    };
    const Case cases[] = {
        {"FGNetFDM",
         [](int) {
             // Longitude goes before latitude here, and all the angles are in radians; the relayed
             // pose is expected in degrees.
             return std::vector<Bytes>{live_packets::FgNetFdm(
                 {11.35 * kRadian, 47.26 * kRadian, 600.5, static_cast<float>(-12.5 * kRadian),
                  static_cast<float>(3.25 * kRadian), static_cast<float>(250.5 * kRadian)})};
         },
         innsbruck, true},
        {"MAVLink", [](int i) { return std::vector<Bytes>{MavlinkPair(i)}; }, innsbruck, true},
        {"X-Plane RPOS",
         [](int) {
             // The argument order is longitude, latitude, altitude, pitch, heading, roll, unlike
             // the order of the expected array.
             return std::vector<Bytes>{
                 live_packets::XplaneRpos(11.35, 47.26, 600.5, 3.25F, 250.5F, -12.5F)};
         },
         innsbruck, true},
        {"X-Plane DATA",
         [](int) {
             // Row 17 holds pitch, roll and heading; row 20 holds latitude, longitude and altitude
             // in feet, so 1000 is expected as 1000 * 0.3048 = 304.8 m. 47.25 and 11.5 are exact
             // as floats.
             return std::vector<Bytes>{live_packets::XplaneData(
                 {{17, {3.25F, -12.5F, 250.5F}}, {20, {47.25F, 11.5F, 1000}}})};
         },
         {-12.5, 3.25, 250.5, 47.25, 11.5, 304.8},
         true},
        {"ForeFlight",
         [](int) {
             // XATT lists heading, pitch, roll. The track in XGPS is 248 while the heading in XATT
             // is 250.5, so expecting 250.5 proves the heading is taken from the attitude message.
             return std::vector<Bytes>{live_packets::FromText("XATTSim,250.5,3.25,-12.5"),
                                       live_packets::FromText("XGPSSim,11.35,47.26,600.5,248,60")};
         },
         innsbruck, true},
        {"NMEA",
         [](int i) { return std::vector<Bytes>{live_packets::FromText(NmeaFix(i))}; },
         {0, 0, 0, 47.26, 11.35, 600},
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.format);
        // Each format gets its own receiver, port and process, so a late datagram from one case
        // cannot satisfy the next.
        Receiver receiver;
        std::uint16_t port = FreeUdpPort();
        Launch launch;
        launch.arguments = {"--to",       receiver.destination(),
                            "--live",     "udp:" + std::to_string(port),
                            "--delay",    "0",
                            "--rate",     "200",
                            "--duration", "2"};
        Child child(launch);
        EXPECT_TRUE(RelayedUntilAgrees(
            test.round, [port](const Bytes& bytes) { SendBytes(port, bytes); }, receiver,
            test.expected, test.attitude));
        Finished finished = child.finish();
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_EQ(finished.err, "");
        // The leading comma and space matter: a bare "0 dropped" would also match "10 dropped".
        EXPECT_NE(finished.out.find(", 0 dropped"), std::string::npos) << finished.out;
    }
}

TEST(PoseSendLiveSources, BadPacketsAreDroppedAndCountedNeverSent) {
    Receiver receiver;
    std::uint16_t port = FreeUdpPort();
    Launch launch;
    launch.arguments = {"--to",       receiver.destination(),
                        "--live",     "udp:" + std::to_string(port),
                        "--delay",    "0",
                        "--rate",     "200",
                        "--duration", "2"};
    Child child(launch);
    // A good pose first, relayed once pose-send listens; then the bad ones, then good ones.
    std::array<double, 6> good = {0, 0, 90, 47, 11, 600};
    // The argument is ignored; the lambda has it only to fit the `send` parameter of
    // RelayedUntilAgrees.
    auto sendGood = [port](const Bytes&) {
        SendBytes(port, live_packets::XplaneRpos(11, 47, 600, 0, 90, 0));
    };
    // The single empty entry makes `send` run once per round. An empty list would send nothing and
    // the wait would time out.
    auto noRound = [](int) { return std::vector<Bytes>{Bytes{}}; };
    ASSERT_TRUE(RelayedUntilAgrees(noRound, sendGood, receiver, good, true));
    Bytes wrongCrc = MavlinkPair(0);
    // Flipping every bit of the last byte is certain to change it. That byte belongs to the second
    // frame, so the attitude frame before it stays intact and the pair still counts as one drop.
    wrongCrc.back() ^= 0xFF;
    Bytes cut = live_packets::XplaneRpos(11, 47, 600, 0, 0, 0);
    cut.resize(40);
    // Five packets, each expected to add exactly one to the dropped count checked below. Adding or
    // removing an entry means changing that number.
    const Bytes bad[] = {
        wrongCrc,
        cut,
        live_packets::FgNetFdm({0.2, 0.8, 100, 0, 0, 0}, 25),
        live_packets::FgNetFdm({0.2, 2.0, 100, 0, 0, 0}),  // latitude 114.6
        live_packets::FromText("XGPSSim,11,nan,600,0,0"),
    };
    for (const Bytes& bytes : bad) {
        SendBytes(port, bytes);
    }
    // Every pose sent is the good one: no bad packet became a pose.
    for (int i = 0; i < 20; ++i) {
        // A good pose follows the bad ones to show that pose-send still relays after them.
        sendGood({});
        std::optional<std::string> got = receiver.receive(20);
        ASSERT_TRUE(got);
        EXPECT_TRUE(Agrees(*got, good, true)) << *got;
    }
    Finished finished = child.finish();
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    // Whatever was still queued when the process ended is checked too, so a bad pose sent late is
    // also caught.
    for (std::optional<std::string> got = receiver.receive(0); got; got = receiver.receive(0)) {
        EXPECT_TRUE(Agrees(*got, good, true)) << *got;
    }
    EXPECT_NE(finished.out.find(", 5 dropped"), std::string::npos) << finished.out;
    EXPECT_NE(finished.err.find("dropped a MAVLink frame with a wrong CRC"), std::string::npos)
        << finished.err;
    EXPECT_NE(finished.err.find("FGNetFDM version 25; pose-send reads version 24"),
              std::string::npos)
        << finished.err;
}

TEST(PoseSendLiveSources, AnAutopilotsMavlinkStreamOverTcp) {
    Receiver receiver;
    StreamServer server;
    Launch launch;
    launch.arguments = {
        "--to", receiver.destination(), "--live", server.source(), "--delay", "0", "--rate",
        "200",  "--duration",           "3"};
    Child child(launch);
    // The child is the TCP client, so it has to be running before accept, and the connection has
    // to exist before anything is sent.
    ASSERT_TRUE(server.accept());
    Bytes stream;
    for (int i = 0; i < 5; ++i) {
        stream = live_packets::Joined({stream, MavlinkPair(i)});
    }
    // All ten frames go out back to back, so pose-send has to find the frame boundaries in the
    // stream itself. Two frames make one pose, hence the "5 poses received" below.
    server.send(std::string(live_packets::AsText(stream)));
    const std::array<double, 6> innsbruck = {-12.5, 3.25, 250.5, 47.26, 11.35, 600.5};
    bool agreed = false;
    // The loop ends at the first match or when a receive times out. The increment runs before the
    // test, so one more datagram is read after a match.
    for (std::optional<std::string> got = receiver.receive(); got && !agreed;
         got = receiver.receive()) {
        agreed = Agrees(*got, innsbruck, true);
    }
    EXPECT_TRUE(agreed);
    Finished finished = child.finish();
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_NE(finished.out.find("5 poses received"), std::string::npos) << finished.out;
}

// X-Plane's side on loopback: it answers the port a request came from.
TEST(PoseSendLiveSources, AnXplaneIsAskedForItsPositionAndToStop) {
    int xplane = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    // The port is left at 0, so bind picks a free one and getsockname writes it back into
    // `address` for the --live argument.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(xplane, reinterpret_cast<sockaddr*>(&address), length), 0);
    getsockname(xplane, reinterpret_cast<sockaddr*>(&address), &length);
    // Returns the next request, or an empty string on timeout or error, and stores the sender in
    // `from` so that the replies can go back to it. The string is built from the received length,
    // which keeps embedded NULs.
    auto request = [xplane](sockaddr_in& from) {
        char buffer[64];
        pollfd entry{xplane, POLLIN, 0};
        if (poll(&entry, 1, kReceiveTimeoutMs) <= 0) {
            return std::string();
        }
        socklen_t fromLength = sizeof from;
        ssize_t got = recvfrom(xplane, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                               &fromLength);
        return std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    };
    Receiver receiver;
    Launch launch;
    launch.arguments = {"--to",       receiver.destination(),
                        "--live",     "xplane:127.0.0.1:" + std::to_string(ntohs(address.sin_port)),
                        "--delay",    "0",
                        "--rate",     "200",
                        "--duration", "2"};
    Child child(launch);
    sockaddr_in from{};
    using namespace std::string_literals;
    // The s suffix keeps the NULs, making 8 bytes in all. The literal is split because "\060" in
    // one piece would be read as a single octal escape, the character '0'.
    ASSERT_EQ(request(from),
              "RPOS\0"s
              "60\0"s);
    Bytes rpos = live_packets::XplaneRpos(-122.375, 37.6188, 4, 1.5F, 298, -2.5F);
    bool agreed = false;
    // The reply is repeated, up to 200 times, until a relayed pose agrees.
    for (int i = 0; i < 200 && !agreed; ++i) {
        sendto(xplane, rpos.data(), rpos.size(), 0, reinterpret_cast<sockaddr*>(&from),
               sizeof from);
        for (std::optional<std::string> got = receiver.receive(20); got && !agreed;
             got = receiver.receive(0)) {
            agreed = Agrees(*got, {-2.5, 1.5, 298, 37.6188, -122.375, 4}, true);
        }
    }
    EXPECT_TRUE(agreed);
    Finished finished = child.finish();
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    // Read after the process has ended: the stop request waits in the socket's queue. It must be
    // the very next datagram, so a repeated "60" request would fail here.
    EXPECT_EQ(request(from),
              "RPOS\0"s
              "0\0"s);  // asked to stop at the end
    close(xplane);
}

// Debian's gpsd, fed an NMEA log by gpsfake, read through --live gpsd.
TEST(PoseSendLiveSources, GpsdsFixesFromGpsfake) {
    const std::string gpsfake = "/usr/bin/gpsfake";
    if (access(gpsfake.c_str(), X_OK) != 0 || access("/usr/sbin/gpsd", X_OK) != 0) {
        GTEST_SKIP() << "gpsd and gpsfake are not installed (apt-get install gpsd gpsd-clients)";
    }
    std::string directory = makeTempDirectory();
    std::string log = directory + "/drive.nmea";
    {
        // The inner scope closes the file, so the whole log is on disk before gpsfake opens it.
        std::ofstream file(log, std::ios::binary);
        for (int i = 0; i < 40; ++i) {
            file << NmeaFix(i);
        }
    }
    std::uint16_t port = 0;
    {
        StreamServer probe;  // a free TCP port for gpsd
        port = static_cast<std::uint16_t>(std::stoi(probe.source().substr(14)));
    }
    Launch fake;
    fake.program = gpsfake;
    // The log is played once with 0.1 s per sentence: 40 fixes of two sentences take about 8 s, in
    // step with the --duration given to pose-send.
    fake.arguments = {"-q", "-1", "-c", "0.1", "-P", std::to_string(port), log};
    Child gpsd(fake);
    Receiver receiver;
    Launch launch;
    launch.arguments = {"--to",       receiver.destination(),
                        "--live",     "gpsd:127.0.0.1:" + std::to_string(port),
                        "--delay",    "0",
                        "--rate",     "100",
                        "--duration", "8"};
    Child child(launch);
    bool agreed = false;
    for (std::optional<std::string> got = receiver.receive(); got && !agreed;
         got = receiver.receive()) {
        // The log has no attitude, so only the position is compared.
        agreed = Agrees(*got, {0, 0, 0, 47.26, 11.35, 600}, false);
    }
    EXPECT_TRUE(agreed) << "no pose at the log's position came from gpsd";
    Finished finished = child.finish();
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_NE(finished.out.find("; live from gpsd:127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << finished.out;
    // gpsfake is stopped only after pose-send has finished, so the source stays up for the whole
    // run. Its exit status is not checked, as it is ended by a signal.
    gpsd.signal(SIGTERM);
    gpsd.finish();
}

}  // namespace
}  // namespace posesend_process
