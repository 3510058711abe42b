/*
 * Feeds argument lists to parseCommandLine and checks what comes back: the action, the options
 * filled in, or the PoseSendError thrown. Lists that should be accepted for sending go through
 * parse(), while help, version and mistakes call parseCommandLine directly. Pose values are mostly
 * compared as the text formatPoseText makes of them, which covers all six and their order at once.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace posesend {
namespace {

// The action check does not stop the test, so the options are returned even when it fails. A
// thrown PoseSendError passes through and fails the calling test.
Options parse(const std::vector<std::string>& arguments) {
    CommandLine commandLine = parseCommandLine(arguments);
    EXPECT_EQ(commandLine.action, Action::send);
    return commandLine.options;
}

TEST(CommandLine, NegativeNumbersArePoseValuesNotOptions) {
    Options options = parse({"-2.5", "-1", "270", "-47.26", "-11.35", "-6e2"});
    EXPECT_EQ(options.mode, Mode::pose);
    // The text is the number's value, not its spelling: -6e2 comes back as -600.
    EXPECT_EQ(formatPoseText(options.pose), "-2.5 -1 270 -47.26 -11.35 -600");

    // Written so that an option parser would take them for short options "-.", "-i", "-e".
    options = parse({"-.5", "-0", "-.25e1", "-0.5", "-1.", "-0e0"});
    // Comparing text also keeps the sign of zero under test, since -0.0 == 0.0 holds for doubles.
    // Here -.25e1 becomes -2.5 and -0e0 becomes -0.
    EXPECT_EQ(formatPoseText(options.pose), "-0.5 -0 -2.5 -0.5 -1 -0");

    // As option values too, where they are the option's value and not the next option.
    Options orbit = parse({"--orbit", "-.5", "-122.375", "--altitude", "-.5"});
    EXPECT_EQ(orbit.orbit.centreLatitude, -0.5);
    EXPECT_EQ(orbit.orbit.altitude, -0.5);
}

// The expected defaults are written out as literals, so changing one in the parser must be matched
// here.
TEST(CommandLine, DefaultsSendToThePluginAtOneKilohertzUntilInterrupted) {
    Options options = parse({"0", "0", "298", "37.6188", "-122.375", "4"});
    EXPECT_EQ(options.destination.host, "127.0.0.1");
    EXPECT_EQ(options.destination.port, 49003);
    EXPECT_EQ(options.rate, 1000);
    EXPECT_FALSE(options.count);
    EXPECT_FALSE(options.duration);
    EXPECT_FALSE(options.quiet);
}

TEST(CommandLine, OptionsGoAnywhereAndTakeValuesEitherWay) {
    // The bare numbers between the options form the pose in the order given, while the 7 goes to
    // --count and the 1.5 to --duration. After "--" the -6 is still taken as the sixth value.
    Options options = parse({"--rate=250", "-1", "--to", "localhost:5000", "2", "--count", "7", "3",
                             "--duration=1.5", "4", "-q", "5", "--", "-6"});
    EXPECT_EQ(formatPoseText(options.pose), "-1 2 3 4 5 -6");
    EXPECT_EQ(options.rate, 250);
    EXPECT_EQ(options.destination.host, "localhost");
    EXPECT_EQ(options.destination.port, 5000);
    EXPECT_EQ(options.count, 7u);
    EXPECT_EQ(options.duration, 1.5);
    EXPECT_TRUE(options.quiet);
}

TEST(CommandLine, FileAndOrbitModes) {
    Options file = parse({"--file", "-", "--loop", "--rate", "50"});
    EXPECT_EQ(file.mode, Mode::file);
    // A lone "-" is accepted as the value of --file and kept as it stands.
    EXPECT_EQ(file.filePath, "-");
    EXPECT_TRUE(file.loop);
    EXPECT_EQ(file.timeScale, 1);
    EXPECT_EQ(file.start, 0);
    EXPECT_FALSE(file.sampleRate);
    EXPECT_FALSE(file.exitAtEnd);

    Options replay =
        parse({"--file=flight.gpx", "--time-scale", "0.5", "--start=90", "--exit-at-end",
               "--sample-rate", "25", "--rate", "200", "--rate", "400"});
    EXPECT_EQ(replay.filePath, "flight.gpx");
    EXPECT_EQ(replay.timeScale, 0.5);
    EXPECT_EQ(replay.start, 90);
    EXPECT_TRUE(replay.exitAtEnd);
    EXPECT_EQ(replay.sampleRate, 25);
    EXPECT_EQ(replay.rate, 400) << "the last of an option given twice";

    Options orbit = parse(
        {"--orbit", "-33.946", "151.177", "--radius", "800", "--altitude", "-20", "--speed", "40"});
    EXPECT_EQ(orbit.mode, Mode::orbit);
    EXPECT_EQ(orbit.orbit.centreLatitude, -33.946);
    EXPECT_EQ(orbit.orbit.centreLongitude, 151.177);
    EXPECT_EQ(orbit.orbit.radius, 800);
    EXPECT_EQ(orbit.orbit.altitude, -20);
    EXPECT_EQ(orbit.orbit.speed, 40);

    Options defaults = parse({"--orbit", "47.26", "11.35"});
    // Compared with the named constants, so these checks follow a changed default.
    EXPECT_EQ(defaults.orbit.radius, kDefaultOrbitRadius);
    EXPECT_EQ(defaults.orbit.altitude, kDefaultOrbitAltitude);
    EXPECT_EQ(defaults.orbit.speed, kDefaultOrbitSpeed);
}

TEST(CommandLine, HelpAndVersionWinOverMistakes) {
    EXPECT_EQ(parseCommandLine({"--bogus", "--help"}).action, Action::help);
    EXPECT_EQ(parseCommandLine({"-h"}).action, Action::help);
    EXPECT_EQ(parseCommandLine({"1", "--version"}).action, Action::version);
    // --rate has no value here, yet help is still the result rather than a usage error.
    EXPECT_EQ(parseCommandLine({"--rate", "--help"}).action, Action::help);
    EXPECT_EQ(parseCommandLine({"--orbit=1,2", "--file", "x", "-h"}).action, Action::help);
    // After "--" it is a pose value like any other, and a bad one.
    EXPECT_THROW(parseCommandLine({"1", "2", "3", "4", "5", "--", "--help"}), PoseSendError);
}

// Every mistake is a usage error, exit status 2, in our words rather than the parser's.
TEST(CommandLine, EveryMistakeIsAUsageError) {
    // Each list holds one kind of mistake: a missing or surplus value, an option of another mode,
    // a value given to a flag, a number out of range, or an unknown option.
    const std::vector<std::vector<std::string>> mistakes = {
        {"--file"},
        {"--file", "a", "--file"},
        {"--orbit", "1"},
        {"--orbit", "1", "2", "3"},
        {"--loop", "--orbit", "1", "2"},
        {"--file", "a", "--radius", "5"},
        {"--exit-at-end=1", "--file", "a"},
        {"--file", "a", "--time-scale", "1001"},
        {"--file", "a", "--nonsense"},
        {"--file", "a", "-Z"},
    };
    for (const std::vector<std::string>& arguments : mistakes) {
        // Names the first and last argument in a failure message, as all the lists share the
        // checks below.
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        try {
            parseCommandLine(arguments);
            // Records the failure without leaving the loop, so the remaining lists are still
            // tried.
            ADD_FAILURE() << "accepted";
        } catch (const PoseSendError& error) {
            EXPECT_EQ(error.kind(), PoseSendError::Kind::usage);
            EXPECT_EQ(error.exitStatus(), 2);
            EXPECT_EQ(std::string(error.what()).find("CLI"), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace posesend
