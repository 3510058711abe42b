// pose-send's command line as a user meets it: help, version, mistakes and their exit status,
// input it refuses at once, a full standard output, a comma-decimal locale.
#include "PoseSendProcess.h"

namespace posesend_process {
namespace {

// The help the program prints is the whole help text, whose golden file the unit tests keep.
TEST(PoseSendCli, HelpIsTheWholeHelpText) {
    std::ifstream file(POSE_GOLDEN_DIR "/help.txt", std::ios::binary);
    ASSERT_TRUE(file);
    const std::string golden((std::istreambuf_iterator<char>(file)), {});
    for (const char* option : {"--help", "-h"}) {
        Finished finished = runPoseSend({option});
        EXPECT_EQ(finished.exitStatus, 0);
        EXPECT_EQ(finished.err, "");
        EXPECT_EQ(finished.out, golden);
        // Figures measured on one machine belong in bench/RESULTS.md, not here.
        std::smatch figure;
        EXPECT_FALSE(std::regex_search(finished.out, figure, std::regex("[0-9.]+ ?(ms|µs)\\b")))
            << figure.str();
        EXPECT_EQ(finished.out.find("Measured"), std::string::npos);
    }
}

// --help TOPIC shows a part of the manual; a word that is no topic lists those there are.
TEST(PoseSendCli, HelpTopicsAndAWordThatIsNone) {
    const std::pair<const char*, const char*> topics[] = {
        {"formats", "\n  GPX 1.0 or 1.1\n"},
        {"heights", "\n  above the WGS84 ellipsoid\n"},
        {"live", "pose-send --live udp:49004"},
        {"options", "  --elevation-offset M\n"},
        {"examples", "pose-send --info flight.igc\n"},
    };
    for (const auto& [topic, shown] : topics) {
        Finished finished = runPoseSend({"--help", topic});
        EXPECT_EQ(finished.exitStatus, 0) << topic;
        EXPECT_EQ(finished.err, "");
        EXPECT_NE(finished.out.find(shown), std::string::npos) << topic << ":\n" << finished.out;
    }
    Finished unknown = runPoseSend({"--help", "format"});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_EQ(unknown.err,
              "pose-send: --help: no topic \"format\"; the topics are formats, heights, live, "
              "options, examples\nTry 'pose-send --help' for more information.\n");
}

TEST(PoseSendCli, VersionIsTheProjectVersion) {
    Finished finished = runPoseSend({"--version"});
    EXPECT_EQ(finished.exitStatus, 0);
    EXPECT_EQ(finished.out, "pose-send " POSE_PROJECT_VERSION "\n");
}

// The parsers' tests name every mistake; here, how the program reports one of each kind: the
// message after "pose-send: ", the pointer to --help for a usage error only, the exit status,
// and nothing sent.
TEST(PoseSendCli, ErrorsExitWithTheirStatusAndSendNothing) {
    std::string directory = makeTempDirectory();
    const std::string good = "0 0 298 37.6188 -122.375 4\n";
    std::string goodFile = writeFile(directory, "good.csv", good);
    std::string badFile = writeFile(directory, "bad.csv", good + good + "0 0 abc 47 11 600\n");
    std::string piped = writeFile(directory, "piped.csv", good + "1 2 3\n");
    std::string farRolls = writeFile(directory, "rolls.csv",
                                     "time,lat,lon,alt,roll\n0,47,11,600,1e308\n"
                                     "6,47,11,600,-1e308\n");
    const std::string beyondFloat =
        " is outside -3.4028234663852886e38 to 3.4028234663852886e38, the float the pose "
        "plug-in reads\n";
    auto position = [](const char* address, const char* time) {
        return std::string("MSG,3,1,1,") + address + ",1,2024/05/01," + time +
               ",,,,1000,,,48,11,,,,,,0\n";
    };
    std::string twoAircraft =
        writeFile(directory, "two.sbs",
                  position("4CA2D1", "12:00:00") + position("406B3C", "12:00:00") +
                      position("4CA2D1", "12:00:01"));
    const std::string help = "Try 'pose-send --help' for more information.\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string stdinPath;
        int exitStatus;
        std::string err;
    };
    const Case cases[] = {
        {{},
         "/dev/null",
         2,
         "pose-send: nothing to send: give six pose numbers, --file FILE, --orbit LAT LON or "
         "--live SOURCE\n" +
             help},
        // Found once the file is read, and still the command line's mistake.
        {{"--file", goodFile, "--start", "10"},
         "/dev/null",
         2,
         "pose-send: --start: 0:10.0 is past the end of the recording at 0:00.0\n" + help},
        {{"--file", badFile, "--loop"},
         "/dev/null",
         2,
         "pose-send: " + badFile + ":3: field 3 (heading): \"abc\" is not a number\n"},
        // What the pose plug-in would drop is never sent: a pose's angle beyond a float, and
        // rows whose interpolation would once have reached an infinity.
        {{"--count", "3", "0", "4e38", "0", "47", "11", "600"},
         "/dev/null",
         2,
         "pose-send: field 2 (pitch): 4e38" + beyondFloat + help},
        {{"--file", farRolls},
         "/dev/null",
         2,
         "pose-send: " + farRolls + ":2: column \"roll\": 1e308" + beyondFloat +
             "pose-send: " + farRolls + ":3: column \"roll\": -1e308" + beyondFloat},
        // From standard input the file is called stdin.
        {{"--file", "-"},
         piped,
         2,
         "pose-send: stdin:2: expected 6 fields (roll pitch heading latitude longitude "
         "elevation), found 3\n"},
        // Several aircraft and no --aircraft: they are listed, and nothing is sent.
        {{"--file", twoAircraft},
         "/dev/null",
         2,
         "pose-send: " + twoAircraft +
             ": 2 aircraft in the file: choose one with --aircraft ADDRESS or --aircraft "
             "CALLSIGN\n  address  callsign  positions\n  4ca2d1   -                 2\n"
             "  406b3c   -                 1\n"},
        {{"--file", directory + "/missing.csv"},
         "/dev/null",
         1,
         "pose-send: cannot open \"" + directory + "/missing.csv\": No such file or directory\n"},
        // An empty label fails in the resolver before any query leaves the machine. A name
        // that does not resolve is the command line's mistake, to --to as to --live tcp:.
        {{"--to", "no..such..host", "0", "0", "298", "37.6188", "-122.375", "4"},
         "/dev/null",
         2,
         "pose-send: --to: cannot resolve \"no..such..host\": check the name, or give an IPv4 "
         "address\n" +
             help},
        {{"--live", "tcp:no..such..host:30003"},
         "/dev/null",
         2,
         "pose-send: --live tcp:no..such..host:30003: cannot resolve \"no..such..host\": check "
         "the name, or give an IPv4 address\n" +
             help},
    };
    for (const Case& c : cases) {
        std::string commandLine;
        for (const std::string& argument : c.arguments) {
            commandLine += " " + argument;
        }
        SCOPED_TRACE("pose-send" + commandLine);
        Receiver receiver;
        Launch launch;
        launch.stdinPath = c.stdinPath;
        launch.arguments = c.arguments;
        if (std::find(launch.arguments.begin(), launch.arguments.end(), "--to") ==
            launch.arguments.end()) {
            launch.arguments.insert(launch.arguments.begin(), {"--to", receiver.destination()});
        }
        Finished finished = run(launch);
        EXPECT_EQ(finished.exitStatus, c.exitStatus);
        EXPECT_EQ(finished.err, c.err);
        EXPECT_EQ(finished.out, "");
        EXPECT_FALSE(receiver.receive(0)) << "sent despite the error";
    }
}

// Input that never ends, or that is not text, ends at once with a message instead of filling
// the memory: the binary at its first bytes, an endless text at the limit of what is read.
TEST(PoseSendCli, EndlessOrBinaryInputIsRefusedAtOnce) {
    std::string directory = makeTempDirectory();
    struct Case {
        std::string command;  // run by the shell, pose-send as "$0"
        int exitStatus;
        std::string errPattern;
    };
    const Case cases[] = {
        {"\"$0\" --to \"$1\" --file /dev/zero", 2,
         "pose-send: /dev/zero:1: not a text file: a NUL byte at its start; it is none of the "
         "formats pose-send reads \\(pose-send --help formats lists them\\)\n"},
        {"\"$0\" --to \"$1\" --file /dev/urandom", 2,
         "pose-send: /dev/urandom:[0-9]+: not a text file: (a NUL byte with text after it|its "
         "first 1024 bytes are mostly control characters); it is none of the formats pose-send "
         "reads \\(pose-send --help formats lists them\\)\n"},
        {"yes '0 0 0 1 1 1' | \"$0\" --to \"$1\" --file -", 2,
         "pose-send: stdin: more than 1 GiB of text \\(the most pose-send reads\\); for a "
         "stream that goes on, use --live stdin\n"},
        {"\"$0\" --to \"$1\" --file " + directory, 1,
         "pose-send: cannot read \"" + directory + "\": Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Receiver receiver;
        Launch launch;
        launch.program = "/bin/sh";
        launch.arguments = {"-c", c.command, POSE_SEND_PATH, receiver.destination()};
        Finished finished = run(launch);
        EXPECT_EQ(finished.exitStatus, c.exitStatus);
        EXPECT_TRUE(std::regex_match(finished.err, std::regex(c.errPattern))) << finished.err;
        EXPECT_EQ(finished.out, "");
        EXPECT_FALSE(receiver.receive(0)) << "sent despite the error";
    }
}

// What cannot be written is a failure, not a quiet success.
TEST(PoseSendCli, FullStandardOutputIsAFailure) {
    Receiver receiver;
    const std::vector<std::string> sending = {
        "--to", receiver.destination(), "--count", "2", "0", "0", "298", "37.6188", "-122.375",
        "4"};
    for (const std::vector<std::string>& arguments :
         {sending, std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
        SCOPED_TRACE(arguments.front());
        Launch launch;
        launch.arguments = arguments;
        launch.stdoutPath = "/dev/full";
        Finished finished = run(launch);
        EXPECT_EQ(finished.exitStatus, 1);
        EXPECT_EQ(finished.err,
                  "pose-send: cannot write to standard output: No space left on device\n");
    }
    EXPECT_EQ(receiver.receiveAll(2).size(), 2u) << "the poses go out before the summary";
}

// The datagram keeps its "." where the user's locale writes numbers with a comma.
TEST(PoseSendCli, DecimalPointInACommaLocale) {
    const std::string localedef = POSE_LOCALEDEF;
    ASSERT_FALSE(localedef.empty() || std::string(POSE_LOCALE_PROGRAM).empty())
        << "localedef or locale was not found when the build was configured; they come with "
           "the C library (Debian package libc-bin, with the locale sources in package "
           "locales) and are needed to make and check a comma-decimal locale";
    // A directory of this run's own, so that runs side by side do not write into each other.
    std::filesystem::create_directories(POSE_LOCALE_DIR);
    std::string directory = POSE_LOCALE_DIR "/run-XXXXXX";
    ASSERT_NE(mkdtemp(directory.data()), nullptr) << std::strerror(errno);
    struct RemoveAfterwards {
        std::string path;
        ~RemoveAfterwards() { std::filesystem::remove_all(path); }
    } removeAfterwards{directory};
    Launch generate;
    generate.program = localedef;
    generate.arguments = {"-i", "de_DE", "-f", "UTF-8", directory + "/de_DE.UTF-8"};
    Finished generated = run(generate);
    struct stat numeric {};
    ASSERT_EQ(stat((directory + "/de_DE.UTF-8/LC_NUMERIC").c_str(), &numeric), 0)
        << "localedef could not make de_DE.UTF-8 (status " << generated.exitStatus
        << "): " << generated.out << generated.err;

    // Prove that a child given this environment reads numbers with a comma, or the test
    // would show nothing.
    const std::vector<std::string> environment = {"LOCPATH=" + directory, "LC_ALL=de_DE.UTF-8"};
    Launch query;
    query.program = POSE_LOCALE_PROGRAM;
    query.arguments = {"-k", "decimal_point"};
    query.environment = environment;
    Finished queried = run(query);
    ASSERT_EQ(queried.out, "decimal_point=\",\"\n")
        << "the generated locale does not load: " << queried.err;

    Receiver receiver;
    Launch launch;
    launch.environment = environment;
    launch.arguments = {"--to",     receiver.destination(),
                        "--count",  "2",
                        "0.5",      "-1.25",
                        "298.5",    "37.6188",
                        "-122.375", "4.75"};
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(receiver.receiveAll(2),
              (std::vector<std::string>(2, "0.5 -1.25 298.5 37.6188 -122.375 4.75")));
}

}  // namespace
}  // namespace posesend_process
