// One pose from the command line, sent again and again until the count, a signal or a failure.
#include "PoseSendProcess.h"

namespace posesend_process {
namespace {

// Sends one fixed pose and checks how the sending ends: at --count, on a signal, with one of
// several destinations refusing, or at a failed send. Where nothing has to happen during the run,
// the child has exited before the test reads the datagrams queued at the Receiver; the signal test
// holds a Child itself so that it can act while the program sends. Exit status, summary line and
// error text are compared along with the datagrams.
TEST(PoseSendCli, SendsOnePoseAgainAndAgainAsThePluginReadsIt) {
    struct Case {
        std::vector<std::string> pose;
        std::string datagram;
    };
    // The second row is typed in forms the datagram does not repeat: 2.98e2 goes out as 298 and
    // 1E3 as 1000. The latitude's last digit changes because doubles near 47 lie about 7e-15
    // apart.
    const Case cases[] = {
        {{"-2.5", "1", "270", "47.26", "11.35", "600"}, "-2.5 1 270 47.26 11.35 600"},
        {{"+1.50", "-0.0", "2.98e2", "47.123456789012345", "-122.00000001", "1E3"},
         "1.5 -0 298 47.123456789012344 -122.00000001 1000"},
    };
    for (const Case& c : cases) {
        Receiver receiver;
        std::vector<std::string> arguments = {"--to", receiver.destination(), "--count", "5",
                                              "--quiet"};
        arguments.insert(arguments.end(), c.pose.begin(), c.pose.end());
        Finished finished = runPoseSend(arguments);
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_EQ(finished.out + finished.err, "");
        for (const std::string& datagram : receiver.receiveAll(5)) {
            EXPECT_EQ(datagram, c.datagram);

            // The plug-in's own parser reads the same values.
            char buffer[kReceiveBufferSize + 1];
            std::memcpy(buffer, datagram.data(), datagram.size());
            std::optional<PoseValues> values =
                ParsePoseText(buffer, static_cast<int>(datagram.size()));
            ASSERT_TRUE(values);
            std::vector<double> sent = readDatagram(datagram);
            // The angles are floats in PoseValues, so the sent double is narrowed before an exact
            // comparison; the position and elevation are compared as doubles, without loss.
            EXPECT_EQ(values->roll, static_cast<float>(sent[0]));
            EXPECT_EQ(values->pitch, static_cast<float>(sent[1]));
            EXPECT_EQ(values->heading, static_cast<float>(sent[2]));
            EXPECT_EQ(values->latitude, sent[3]);
            EXPECT_EQ(values->longitude, sent[4]);
            EXPECT_EQ(values->elevation, sent[5]);
        }
        EXPECT_FALSE(receiver.receive(0)) << "more than --count datagrams";
    }
}

TEST(PoseSendCli, SummaryLineButNoStatusWhenNotOnATerminal) {
    Receiver receiver;
    Finished finished = runPoseSend({"--to", receiver.destination(), "--count", "3", "--rate",
                                     "100", "0", "0", "298", "37.6188", "-122.375", "4"});
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(finished.err, "");
    // Searching backwards from position 0 can match only there, so this means "starts with"; the
    // elapsed time after it is left open.
    EXPECT_EQ(finished.out.rfind("sent 3 poses to " + receiver.destination() + " in ", 0), 0u)
        << finished.out;
    EXPECT_EQ(finished.out.find('\r'), std::string::npos);
    EXPECT_EQ(std::count(finished.out.begin(), finished.out.end(), '\n'), 1);
}

TEST(PoseSendCli, InterruptOrTerminateEndsCleanlyWithTheSummary) {
    for (int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(number));
        Receiver receiver;
        Launch launch;
        launch.arguments = {
            "--to", receiver.destination(), "--rate", "50", "0", "0", "298", "37.6188", "-122.375",
            "4"};
        Child child(launch);
        // The first datagram proves that the program is up and sending when the signal goes out.
        ASSERT_TRUE(receiver.receive()) << "nothing sent before the signal";
        child.signal(number);
        Finished finished = child.finish();
        // Death by the signal would show as 130 for SIGINT (128 + 2) or 143 for SIGTERM (128 +
        // 15), so 0 means the program handled it and left by itself.
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_EQ(finished.out.rfind("sent ", 0), 0u) << finished.out;
        EXPECT_NE(finished.out.find(" to " + receiver.destination() + " in "), std::string::npos)
            << finished.out;
    }
}

// In a network namespace of its own even loopback is down, so the first send fails.
// Several destinations at once: each gets every datagram, in the same order, and one where
// nothing listens is counted and said once without holding up the others.
TEST(PoseSendCli, EveryDestinationGetsEveryDatagramThoughOneRefuses) {
    Receiver first;
    Receiver third;
    Receiver fourth;
    std::string closed;
    {
        // Binding a port and closing it again at the end of this block yields an address at which
        // nothing listens.
        Receiver gone;
        closed = gone.destination();
    }
    Finished finished =
        runPoseSend({"--to", first.destination(), "--to", closed, "--to", third.destination(),
                     "--to", fourth.destination(), "--count", "200", "--rate", "1000", "0", "0",
                     "298", "37.6188", "-122.375", "4"});
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    std::vector<std::string> datagrams = first.receiveAll(200);
    EXPECT_EQ(third.receiveAll(200), datagrams);
    EXPECT_EQ(fourth.receiveAll(200), datagrams);
    EXPECT_FALSE(first.receive(0)) << "more than the count";
    // The number of refusals is left open, but its place in the line is not: it stands behind the
    // closed destination, and the destinations keep the order of their --to options.
    std::regex summary("sent 200 poses to " + first.destination() + ", " + closed +
                       " \\([0-9]+ refused\\), " + third.destination() + ", " +
                       fourth.destination() + " in .*\n");
    EXPECT_TRUE(std::regex_match(finished.out, summary)) << finished.out;
    EXPECT_EQ(finished.err, "pose-send: warning: " + closed +
                                " refused a datagram: nothing was listening there at that moment "
                                "(Corvial listens only while F5 is on); pose-send goes on sending "
                                "to it and counts the refusals\n");
}

TEST(PoseSendCli, SendFailureIsReportedNotACrash) {
    const std::string unshare = POSE_UNSHARE;
    if (unshare.empty()) {
        GTEST_SKIP() << "unshare(1) was not found when the build was configured";
    }
    // Creating a network namespace may be forbidden to this user, so a harmless "true" is tried
    // first and the test is skipped, not failed, when that does not work.
    Launch probe;
    probe.program = unshare;
    probe.arguments = {"-n", "true"};
    Finished probed = run(probe);
    if (probed.exitStatus != 0) {
        GTEST_SKIP() << "no network namespace for this user: " << probed.err;
    }

    Launch launch;
    launch.program = unshare;
    // unshare replaces itself with pose-send, so the exit status and the output that run()
    // collects are pose-send's own.
    launch.arguments = {"-n", POSE_SEND_PATH, "--to",    "127.0.0.1:49003", "--count", "3", "0",
                        "0",  "298",          "37.6188", "-122.375",        "4"};
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 1);
    EXPECT_EQ(finished.err.rfind("pose-send: Send failed (sendto()): ", 0), 0u) << finished.err;
    EXPECT_EQ(finished.out, "");
}

}  // namespace
}  // namespace posesend_process
