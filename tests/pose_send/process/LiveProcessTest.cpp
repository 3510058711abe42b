// The live relay: datagrams, standard input and TCP streams relayed to the simulator.
#include "PoseSendProcess.h"

namespace posesend_process {
namespace {

TEST(PoseSendCli, LiveStatusOnATerminalUnlessQuiet) {
    Receiver receiver;
    Launch launch;
    launch.terminal = true;
    launch.arguments = {"--to",       receiver.destination(),
                        "--duration", "0.8",
                        "--rate",     "100",
                        "0",          "0",
                        "298",        "37.6188",
                        "-122.375",   "4"};
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.out;
    EXPECT_NE(finished.out.find("\rsent "), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find(" a second, "), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find(" poses to " + receiver.destination() + " in "), std::string::npos)
        << finished.out;

    launch.arguments.push_back("--quiet");
    finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.out;
    EXPECT_EQ(finished.out, "");
}

TEST(PoseSendLive, RelaysDatagramsCountsBadOnesAndTimesOutInSilence) {
    Receiver receiver;
    std::uint16_t port = FreeUdpPort();
    Launch launch;
    launch.arguments = {
        "--to", receiver.destination(), "--live", "udp:" + std::to_string(port), "--rate",
        "200",  "--live-timeout",       "1"};
    Child child(launch);
    ASSERT_TRUE(RelayedUntilSeen(port, "0 0 298 37.6188 -122.375 4", receiver));
    for (const char* bad : {"a b c d e f", "0 0 0 91 11 600", "\x1b[2J"}) {
        SendDatagram(port, bad);
    }
    ASSERT_TRUE(RelayedUntilSeen(port, "0 0 298 37.6188 -122.375 100", receiver));
    // Then silence: the last pose is held until the time-out.
    std::optional<std::string> held = receiver.receive();
    ASSERT_TRUE(held);
    EXPECT_EQ(*held, "0 0 298 37.6188 -122.375 100");
    Finished finished = child.finish();
    EXPECT_EQ(finished.exitStatus, 1);
    const std::string warning = "pose-send: warning: udp:127.0.0.1:" + std::to_string(port) +
                                ": dropped a datagram that is not a pose the plug-in takes: "
                                "\"a b c d e f\"; further ones are dropped without a word and "
                                "counted in the status\n";
    EXPECT_EQ(finished.err.substr(0, warning.size()), warning) << finished.err;
    EXPECT_NE(finished.err.find("\npose-send: no input for 1"), std::string::npos) << finished.err;
    EXPECT_NE(finished.err.find(" s (--live-timeout 1 s)\n"), std::string::npos) << finished.err;
    EXPECT_EQ(finished.err.find("\x1b"), std::string::npos);
    EXPECT_NE(finished.out.find("; live from udp:127.0.0.1:" + std::to_string(port) + ": "),
              std::string::npos)
        << finished.out;
    EXPECT_NE(finished.out.find(" poses received"), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find(", 3 dropped, delay "), std::string::npos) << finished.out;
}

// Listening where it sends, or on the plug-in's port, would feed the sender its own poses.
TEST(PoseSendLive, PortsThatWouldFeedItselfAreRefusedAndNothingSent) {
    Receiver receiver;
    std::string receiverPort = receiver.destination().substr(receiver.destination().rfind(':') + 1);
    const std::string help = "Try 'pose-send --help' for more information.\n";
    struct Case {
        std::string source;
        std::string err;
    };
    const Case cases[] = {
        {"udp:49003",
         "pose-send: --live: port 49003 is the plug-in's own on this machine; listen on another, "
         "such as udp:49004, and have the program send there\n" +
             help},
        {"udp:" + receiverPort, "pose-send: --live: port " + receiverPort +
                                    " is where --to sends on this machine: pose-send would feed "
                                    "itself; listen on another port\n" +
                                    help},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Finished finished = runPoseSend({"--to", receiver.destination(), "--live", c.source});
        EXPECT_EQ(finished.exitStatus, 2);
        EXPECT_EQ(finished.err, c.err);
        EXPECT_EQ(finished.out, "");
        EXPECT_FALSE(receiver.receive(0)) << "sent despite the error";
        // The same when the port is another destination's than the first.
        Receiver first;
        finished = runPoseSend(
            {"--to", first.destination(), "--to", receiver.destination(), "--live", c.source});
        EXPECT_EQ(finished.exitStatus, 2);
        EXPECT_EQ(finished.err, c.err);
        EXPECT_EQ(finished.out, "");
        EXPECT_FALSE(receiver.receive(0)) << "sent despite the error";
    }
}

// --duration counts from the start: a source that never gives a pose ends the run all the
// same, with nothing sent; --count counts datagrams sent, and none is before the first pose.
TEST(PoseSendLive, DurationEndsARunWithoutAnyInput) {
    Receiver receiver;
    Fifo silentStdin;
    StreamServer silentStream;  // connects, then never says a word
    const std::string sources[] = {"udp:" + std::to_string(FreeUdpPort()), "stdin",
                                   silentStream.source()};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        Launch launch;
        launch.stdinPath = silentStdin.path();
        launch.arguments = {
            "--to", receiver.destination(), "--live", source, "--duration", "0.5", "--count", "5"};
        Finished finished = run(launch);
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_NE(finished.out.find("sent 0 poses to "), std::string::npos) << finished.out;
        EXPECT_NE(finished.out.find(": 0 poses received"), std::string::npos) << finished.out;
        EXPECT_FALSE(receiver.receive(0));
    }
}

// Every live status line shown between two carriage returns, without the padding that wipes
// a longer one before it.
std::vector<std::string> StatusLines(const std::string& terminal) {
    std::vector<std::string> lines;
    std::size_t start = terminal.find('\r');
    while (start != std::string::npos) {
        std::size_t end = terminal.find_first_of("\r\n", start + 1);
        std::string line =
            terminal.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.starts_with("live")) {  // not the summary, nor a warning
            lines.push_back(line);
        }
        start = end == std::string::npos ? end : terminal.find('\r', end);
    }
    return lines;
}

// What goes wrong with a socket is said as a user would put it: a port another program holds,
// a connection refused (once as a warning, then in the status line, counting down to the next
// try), and the line fits the terminal however narrow.
TEST(PoseSendLive, SocketFailuresAreSaidInTheUsersWordsOnALineThatFits) {
    Receiver receiver;
    int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), length), 0);
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    std::string held = std::to_string(ntohs(address.sin_port));
    Finished finished = runPoseSend({"--to", receiver.destination(), "--live", "udp:" + held});
    close(holder);
    EXPECT_EQ(finished.exitStatus, 1);
    EXPECT_EQ(finished.err, "pose-send: port " + held +
                                " is in use by another program: choose another with --live "
                                "udp:PORT\n");

    // Bound but not listening: every connection to it is refused.
    int closed = socket(AF_INET, SOCK_STREAM, 0);
    address.sin_port = 0;
    ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    length = sizeof address;
    getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length);
    std::string port = std::to_string(ntohs(address.sin_port));
    for (unsigned short columns : {80, 50}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        Launch launch;
        launch.terminal = true;
        launch.terminalColumns = columns;
        launch.arguments = {
            "--to", receiver.destination(), "--live", "tcp:127.0.0.1:" + port, "--duration", "4"};
        finished = run(launch);
        EXPECT_EQ(finished.exitStatus, 0) << finished.out;
        EXPECT_NE(finished.out.find("pose-send: warning: cannot connect to 127.0.0.1:" + port +
                                    ": connection refused (is the program that serves that "
                                    "port running?); trying again every 10 s at most\r\n"),
                  std::string::npos)
            << finished.out;
        std::vector<std::string> waits;
        for (const std::string& line : StatusLines(finished.out)) {
            EXPECT_LT(line.size(), columns) << line;
            const std::string refused = "connection refused, again in ";
            std::size_t at = line.find(refused);
            if (at != std::string::npos &&
                (waits.empty() || waits.back() != line.substr(at + refused.size()))) {
                waits.push_back(line.substr(at + refused.size()));
            }
        }
        if (columns == 80) {
            // Each wait counts down, then the next is longer, until the run ends.
            EXPECT_GE(waits.size(), 3u) << finished.out;
        }
    }
    close(closed);
}

TEST(PoseSendLive, StdinLinesAreSentAsTheyComeAndTheEndExits) {
    Fifo fifo;
    Receiver receiver;
    Launch launch;
    launch.stdinPath = fifo.path();
    launch.arguments = {"--to", receiver.destination(), "--live", "stdin", "--delay", "0", "--rate",
                        "200",  "--exit-at-end"};
    Child child(launch);
    const std::string first = "0 0 298 37.6188 -122.375 4";
    const std::string second = "1.5 -2 90 47.26 11.35 600";
    std::vector<std::string> seen;
    fifo.write(first + "\n");
    ASSERT_TRUE(ReceiveUntil(receiver, first, seen)) << "the first line was not sent";
    // Still running on the first line: nothing waits for more input than a line.
    ASSERT_TRUE(receiver.receive());
    // A roll beyond the float the plug-in reads is dropped and counted, as a bad line is.
    fifo.write("0 0 abc 1 1 1\n1e308 0 0 47 11 600\n" + second + "\n");
    ASSERT_TRUE(ReceiveUntil(receiver, second, seen)) << "the second line was not sent";
    fifo.closeWrite();
    Finished finished = child.finish();
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    // With --delay 0 each datagram is one of the lines as it was, never a blend.
    for (const std::string& datagram : seen) {
        EXPECT_TRUE(datagram == first || datagram == second) << datagram;
    }
    EXPECT_EQ(finished.err,
              "pose-send: warning: stdin:2: field 3 (heading): \"abc\" is not a number; further "
              "ones are dropped without a word and counted in the status\n");
    EXPECT_NE(finished.out.find("; live from stdin: 2 poses received"), std::string::npos)
        << finished.out;
    EXPECT_NE(finished.out.find(", 2 dropped"), std::string::npos) << finished.out;
}

TEST(PoseSendLive, AStdinTableIsTimedByItsTimeColumnAndInterpolated) {
    std::string directory = makeTempDirectory();
    std::string path = writeFile(directory, "climb.csv",
                                 "time,lat,lon,alt,heading,pitch,roll\n"
                                 "0,47,11,1000,90,0,0\n"
                                 "0.5,47,11,1100,90,0,0\n"
                                 "1.0,47,11,1200,90,0,0\n");
    Receiver receiver;
    Launch launch;
    launch.stdinPath = path;
    launch.arguments = {
        "--to", receiver.destination(), "--live", "stdin", "--rate", "100", "--delay",
        "0.2",  "--exit-at-end"};
    auto started = std::chrono::steady_clock::now();
    Finished finished = run(launch);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(finished.err, "");
    // The whole input is there at once, yet the rows play a second apart from first to last.
    EXPECT_GE(seconds, 1.0);
    std::vector<double> elevations;
    for (std::optional<std::string> got = receiver.receive(0); got; got = receiver.receive(0)) {
        elevations.push_back(readDatagram(*got)[5]);
    }
    ASSERT_GT(elevations.size(), 50u);
    EXPECT_EQ(elevations.front(), 1000);
    EXPECT_EQ(elevations.back(), 1200);
    EXPECT_TRUE(std::is_sorted(elevations.begin(), elevations.end()));
    std::size_t between = std::count_if(elevations.begin(), elevations.end(), [](double e) {
        return e != 1000 && e != 1100 && e != 1200;
    });
    EXPECT_GT(between, elevations.size() / 2) << "stepped instead of interpolated";
}

TEST(PoseSendLive, StatusOnATerminalShowsTheInputAndOneSummaryAtTheEnd) {
    std::string directory = makeTempDirectory();
    std::string path = writeFile(directory, "slow.csv",
                                 "t lat lon alt heading pitch roll\n"
                                 "0 47 11 1000 90 0 0\n"
                                 "0.4 47 11 1100 90 0 0\n"
                                 "0.8 47 11 1200 90 0 0\n"
                                 "# not a pose below\n"
                                 "x 47 11 1300 90 0 0\n");
    Receiver receiver;
    Launch launch;
    launch.terminal = true;
    launch.stdinPath = path;
    launch.arguments = {"--to", receiver.destination(), "--live", "stdin", "--rate",
                        "100",  "--exit-at-end"};
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.out;
    EXPECT_NE(finished.out.find("\rlive 2.5/s, "), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find(" in, 1 dropped, age "), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find(", delay 600 ms; sent "), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find("pose-send: warning: stdin:6: "), std::string::npos)
        << finished.out;
    const std::string summary =
        "; live from stdin: 3 poses received (2.5 a second), 1 dropped, "
        "delay 0.600 s\r\n";
    ASSERT_GE(finished.out.size(), summary.size());
    EXPECT_EQ(finished.out.substr(finished.out.size() - summary.size()), summary) << finished.out;

    launch.arguments.push_back("--quiet");
    finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.out;
    EXPECT_EQ(finished.out.find("\rlive"), std::string::npos) << finished.out;
    EXPECT_EQ(finished.out.find("; live from"), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find("pose-send: warning: stdin:6: "), std::string::npos)
        << "warnings go out even when quiet";
}

// A phone's NMEA, dropped; then, on the same port, an ADS-B receiver's SBS-1 of two aircraft,
// dropped and back again: the poses follow each as it comes, and the last is held between.
TEST(PoseSendLive, FollowsNmeaThenOneAircraftOfSbsThroughDroppedConnections) {
    Receiver receiver;
    StreamServer server;
    Launch launch;
    launch.arguments = {"--to",           receiver.destination(),
                        "--live",         server.source(),
                        "--aircraft",     "4ca2d1",
                        "--delay",        "0",
                        "--rate",         "200",
                        "--live-timeout", "2"};
    Child child(launch);
    std::vector<double> seen;
    ASSERT_TRUE(server.accept());
    std::ifstream nmea(std::string(POSE_FLIGHTS_DIR) + "/nmea-new-year.nmea", std::ios::binary);
    server.send(std::string(std::istreambuf_iterator<char>(nmea), {}));
    ASSERT_TRUE(ElevationArrives(receiver, 620, seen));
    server.drop();

    ASSERT_TRUE(server.accept());
    // Two aircraft, interleaved, as a receiver hears them.
    server.send(AirbornePosition("3C6444", "12:00:00.000", 51.47, 9000) +
                AirbornePosition("4CA2D1", "12:00:00.200", 53.4, 35000) +
                AirbornePosition("3C6444", "12:00:00.600", 51.48, 9025));
    seen.clear();
    ASSERT_TRUE(ElevationArrives(receiver, 35000 * 0.3048, seen));
    // Dropped: the last pose is held while pose-send connects again.
    server.drop();
    for (int i = 0; i < 50; ++i) {
        std::optional<std::string> held = receiver.receive();
        ASSERT_TRUE(held);
        EXPECT_NE(held->find(" 10668"), std::string::npos) << *held;
    }
    ASSERT_TRUE(server.accept());
    server.send(AirbornePosition("4CA2D1", "12:00:05.000", 53.41, 35500) +
                AirbornePosition("3C6444", "12:00:05.100", 51.49, 9050));
    ASSERT_TRUE(ElevationArrives(receiver, 35500 * 0.3048, seen));
    for (double elevation : seen) {
        EXPECT_TRUE(std::abs(elevation - 620) < 0.01 || elevation > 10000)
            << "a pose of the other aircraft was sent: " << elevation;
    }
    // Then silence: --live-timeout counts from the last position of that aircraft.
    Finished finished = child.finish();
    EXPECT_EQ(finished.exitStatus, 1) << finished.err;
    EXPECT_NE(finished.err.find("pose-send: no input for 2"), std::string::npos) << finished.err;
    EXPECT_NE(finished.out.find("; live from " + server.source() + ": 5 poses received"),
              std::string::npos)
        << finished.out;
}

// Standard descriptors the parent left closed are opened on the null device at the start, so
// that no socket takes their place: standard input is never pose-send's own socket, and the
// warnings that would go to standard error never reach the server of a TCP stream.
TEST(PoseSendLive, ClosedStandardDescriptorsAreNoSocketsPlace) {
    {
        SCOPED_TRACE("standard input closed");
        Receiver receiver;
        Launch launch;
        launch.closed = {STDIN_FILENO};
        launch.arguments = {"--to",          receiver.destination(), "--live", "stdin",
                            "--exit-at-end", "--live-timeout",       "20"};
        Finished finished = run(launch);
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_EQ(finished.err, "");
        EXPECT_NE(finished.out.find("; live from stdin: 0 poses received"), std::string::npos)
            << finished.out;
    }
    {
        SCOPED_TRACE("standard output and error closed");
        Receiver receiver;
        StreamServer server;
        Launch launch;
        launch.closed = {STDOUT_FILENO, STDERR_FILENO};
        launch.arguments = {
            "--to", receiver.destination(), "--live", server.source(), "--delay", "0", "--rate",
            "200",  "--live-timeout",       "1"};
        Child child(launch);
        ASSERT_TRUE(server.accept());
        // Its wrong checksum, void fix and sentence without one are warned of.
        std::ifstream nmea(std::string(POSE_FLIGHTS_DIR) + "/nmea-new-year.nmea", std::ios::binary);
        server.send("not a sentence\r\n" + std::string(std::istreambuf_iterator<char>(nmea), {}));
        std::vector<double> seen;
        ASSERT_TRUE(ElevationArrives(receiver, 620, seen));
        Finished finished = child.finish();
        EXPECT_EQ(finished.exitStatus, 1);  // the silence after the stream
        EXPECT_EQ(server.receiveAll(), "");
    }
}

TEST(PoseSendLive, AnSbsStreamWithoutAircraftIsRefusedAndNothingSent) {
    Receiver receiver;
    StreamServer server;
    Launch launch;
    launch.arguments = {"--to", receiver.destination(), "--live", server.source()};
    Child child(launch);
    ASSERT_TRUE(server.accept());
    server.send(AirbornePosition("4CA2D1", "12:00:00.200", 53.4, 35000));
    Finished finished = child.finish();
    EXPECT_EQ(finished.exitStatus, 2);
    EXPECT_NE(finished.err.find("pose-send: " + server.source() +
                                ": the stream is SBS-1 from an ADS-B receiver, which hears many "
                                "aircraft: follow one with --aircraft ADDRESS or --aircraft "
                                "CALLSIGN\n"),
              std::string::npos)
        << finished.err;
    EXPECT_FALSE(receiver.receive(0));
}

}  // namespace
}  // namespace posesend_process
