/*
 * Checks how a command line becomes Options, and which message each mistake gets. Accepted lines
 * go through parse() and are compared field by field; refused ones go through ExpectUsageError
 * with the message expected. The tests run from pose numbers and defaults to the file, orbit and
 * live modes, with the limits, help and long tables of mistakes between them. No test sends
 * anything: they stop at the parsed options or at the error.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ExpectUsageError.h"
#include "FlightFixtures.h"
#include "PoseSendError.h"

namespace posesend {
namespace {

using testing_errors::ExpectUsageError;
using testing_flights::Format;

// For lines that should be accepted and lead to sending. The expectation does not stop the test,
// so the options come back even when the action is another one. An error thrown by
// ParseCommandLine passes through and fails the test that called. Lines asking for help or the
// version have to call ParseCommandLine themselves.
Options parse(const std::vector<std::string>& arguments) {
    CommandLine commandLine = ParseCommandLine(arguments);
    EXPECT_EQ(commandLine.action, Action::send);
    return commandLine.options;
}

TEST(CommandLine, NegativeNumbersArePoseValuesNotOptions) {
    Options options = parse({"-2.5", "-1", "270", "-47.26", "-11.35", "-6e2"});
    EXPECT_EQ(options.mode, Mode::pose);
    // Comparing the text checks all six numbers and their order at once. It also shows that the
    // exponent was read: -6e2 comes out as -600.
    EXPECT_EQ(FormatPoseText(options.pose), "-2.5 -1 270 -47.26 -11.35 -600");

    // Written so that an option parser would take them for short options "-.", "-i", "-e".
    options = parse({"-.5", "-0", "-.25e1", "-0.5", "-1.", "-0e0"});
    // As text, -0 and 0 differ, which a comparison of doubles would not show: the sign of zero has
    // to survive both the parsing and the formatting. -.25e1 is -2.5.
    EXPECT_EQ(FormatPoseText(options.pose), "-0.5 -0 -2.5 -0.5 -1 -0");

    // As option values too, where they are the option's value and not the next option.
    Options orbit = parse({"--orbit", "-.5", "-122.375", "--altitude", "-.5"});
    // --orbit takes the two words after it, so -.5 is the latitude and -122.375 the longitude, and
    // the second -.5 goes to --altitude.
    EXPECT_EQ(orbit.orbit.centreLatitude, -0.5);
    EXPECT_EQ(orbit.orbit.altitude, -0.5);
}

TEST(CommandLine, DefaultsSendToThePluginAtOneKilohertzUntilInterrupted) {
    Options options = parse({"0", "0", "298", "37.6188", "-122.375", "4"});
    // With no --to given, the list still holds one entry, so front() is valid here.
    EXPECT_EQ(options.destinations.front().host, "127.0.0.1");
    EXPECT_EQ(options.destinations.front().port, 49003);
    EXPECT_EQ(options.rate, 1000);
    // With neither a count nor a duration there is nothing to end the sending by itself.
    EXPECT_FALSE(options.count);
    EXPECT_FALSE(options.duration);
    EXPECT_FALSE(options.quiet);
}

TEST(CommandLine, OptionsGoAnywhereAndTakeValuesEitherWay) {
    Options options = parse({"--rate=250", "-1", "--to", "localhost:5000", "2", "--count", "7", "3",
                             "--duration=1.5", "4", "-q", "5", "--", "-6"});
    // The six numbers are gathered from between the options in the order written. 250, 7 and 1.5
    // belong to their options and must not turn up among them, and -6 is still a number after
    // "--".
    EXPECT_EQ(FormatPoseText(options.pose), "-1 2 3 4 5 -6");
    EXPECT_EQ(options.rate, 250);
    EXPECT_EQ(options.destinations.front().host, "localhost");
    EXPECT_EQ(options.destinations.front().port, 5000);
    // The destination given takes the place of the default; if it were added to it, there would be
    // two.
    EXPECT_EQ(options.destinations.size(), 1u);

    // Every --to, in the order given, in place of the default.
    Options several = parse({"--to", "sim1", "--to=10.0.0.2:49010", "--to", "sim3:49003", "0", "0",
                             "0", "47", "11", "600"});
    // An assertion that stops the test, because the lines below index the three entries.
    ASSERT_EQ(several.destinations.size(), 3u);
    EXPECT_EQ(several.destinations[0].host, "sim1");
    // A host without a port gets the default one, 49003, the same as written out for sim3.
    EXPECT_EQ(several.destinations[0].port, 49003);
    EXPECT_EQ(several.destinations[1].host, "10.0.0.2");
    EXPECT_EQ(several.destinations[1].port, 49010);
    EXPECT_EQ(several.destinations[2].host, "sim3");
    // Back to the first command line: `several` gives none of these three.
    EXPECT_EQ(options.count, 7u);
    EXPECT_EQ(options.duration, 1.5);
    EXPECT_TRUE(options.quiet);
}

TEST(CommandLine, FileAndOrbitModes) {
    Options file = parse({"--file", "-", "--loop", "--rate", "50"});
    EXPECT_EQ(file.mode, Mode::file);
    // A lone "-" after --file is its value, not an option without a name.
    EXPECT_EQ(file.filePath, "-");
    EXPECT_TRUE(file.loop);
    // The neutral values: the flight plays at its own speed and from its beginning.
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
    // Of --rate 200 and --rate 400 the later one holds. Only --to gathers its values when it is
    // repeated.
    EXPECT_EQ(replay.rate, 400) << "the last of an option given twice";

    Options heights = parse({"--file", "log.igc", "--heights", "sea", "--qnh", "1020.5",
                             "--ground-elevation", "-12", "--elevation-offset", "-3.5"});
    // --heights says which zero the file's heights are measured from; the three numbers beside it
    // are read independently, and two of them may be negative.
    EXPECT_EQ(heights.heights, HeightDatum::seaLevel);
    EXPECT_EQ(heights.qnh, 1020.5);
    EXPECT_EQ(heights.groundElevation, -12);
    EXPECT_EQ(heights.elevationOffset, -3.5);
    EXPECT_EQ(parse({"--file", "a.gpx", "--heights=ellipsoid"}).heights, HeightDatum::ellipsoid);
    // Looks back at the first line of this test, which gave none of these options: each must test
    // as not given, so that later code can tell "left out" from a value.
    EXPECT_FALSE(file.heights || file.qnh || file.groundElevation || file.elevationOffset);
    // The aircraft is kept as typed: the lower case of ryr12ab comes back unchanged, so any
    // matching without regard to case is left to whoever reads the option.
    EXPECT_EQ(parse({"--file", "log.sbs", "--aircraft", "4CA2D1"}).aircraft, "4CA2D1");
    EXPECT_EQ(parse({"--file", "log.sbs", "--aircraft=ryr12ab"}).aircraft, "ryr12ab");
    // A MAVLink system by its number.
    EXPECT_EQ(parse({"--live", "udp:14550", "--aircraft", "1"}).aircraft, "1");
    EXPECT_EQ(file.aircraft, "");

    // A file by its name alone, as a file dropped onto the program gives it, with the options
    // of a file; a single number is still a pose's first number.
    const std::pair<std::vector<std::string>, std::string> alone[] = {
        {{"flight.igc"}, "flight.igc"},
        {{"--time-scale", "4", "C:\\Flüge\\Innsbruck 2024.gpx"}, "C:\\Flüge\\Innsbruck 2024.gpx"},
        {{"-"}, "-"},
        {{"--", "-odd name.csv"}, "-odd name.csv"},
    };
    // Spaces, backslashes and letters beyond ASCII have to come through untouched. "--" lets a
    // file name start with a dash, which would otherwise be read as options.
    for (const auto& [arguments, path] : alone) {
        Options named = parse(arguments);
        EXPECT_EQ(named.mode, Mode::file) << path;
        EXPECT_EQ(named.filePath, path);
    }
    // The name may also come before the options; the row above has it after them.
    EXPECT_EQ(parse({"flight.igc", "--time-scale", "4"}).timeScale, 4);

    // The centre's numbers may be negative as separate words, like pose values. The altitude may
    // be below zero too, while the radius and the speed must be above it.
    Options orbit = parse(
        {"--orbit", "-33.946", "151.177", "--radius", "800", "--altitude", "-20", "--speed", "40"});
    EXPECT_EQ(orbit.mode, Mode::orbit);
    EXPECT_EQ(orbit.orbit.centreLatitude, -33.946);
    EXPECT_EQ(orbit.orbit.centreLongitude, 151.177);
    EXPECT_EQ(orbit.orbit.radius, 800);
    EXPECT_EQ(orbit.orbit.altitude, -20);
    EXPECT_EQ(orbit.orbit.speed, 40);

    Options path = parse({"--file", "route.kml", "--ground-speed", "120", "--elevation-offset",
                          "-12.5", "--format", "kmz"});
    // This speed is in knots, unlike the orbit's --speed, which is in metres per second.
    EXPECT_EQ(path.groundSpeedKnots, 120);
    EXPECT_EQ(path.elevationOffset, -12.5);
    // The format is held as a pointer to its descriptor, so this compares addresses: the lookup
    // has to return the entry of the list itself, not a copy. The name was given as "kmz", in
    // lower case.
    EXPECT_EQ(path.format, Format("KMZ"));
    EXPECT_FALSE(file.groundSpeedKnots || file.elevationOffset || file.format);
    // Goes through the list itself, so a format added to it is tested here without a new line.
    // Each name must lead back to its own entry, which also means that no two formats may share a
    // name.
    for (const FormatDescriptor& named : FlightFormats()) {
        EXPECT_EQ(parse({"--file", "f", "--format", std::string(named.name)}).format, &named);
    }
    // Neither the case of the name nor the "=" matters. The values of --heights are stricter:
    // "SEA" is refused below.
    EXPECT_EQ(parse({"--file", "f", "--format=Tcx"}).format, Format("TCX"));

    Options defaults = parse({"--orbit", "47.26", "11.35"});
    // Compared with the constants and not with numbers, so a changed default needs no change here.
    EXPECT_EQ(defaults.orbit.radius, kDefaultOrbitRadius);
    EXPECT_EQ(defaults.orbit.altitude, kDefaultOrbitAltitude);
    EXPECT_EQ(defaults.orbit.speed, kDefaultOrbitSpeed);
    EXPECT_FALSE(defaults.orbit.leftTurn);
    // --left may stand before the --orbit it needs: whether options fit together is not decided by
    // their order.
    EXPECT_TRUE(parse({"--left", "--orbit", "47.26", "11.35"}).orbit.leftTurn);
}

TEST(CommandLine, LimitsThemselvesAreAccepted) {
    // The elevation of -1e6 is itself one of the limits tested, the lower one; the altitude at the
    // end of this test tries the upper one.
    const std::vector<std::string> pose = {"0", "0", "298", "47", "11", "-1e6"};
    std::vector<std::string> arguments = {"--rate", "0.01"};
    arguments.insert(arguments.end(), pose.begin(), pose.end());
    Options options = parse(arguments);
    // The limits are inclusive. The text 0.01 has to give exactly the same double as the constant,
    // or this comparison fails.
    EXPECT_EQ(options.rate, kMinRate);
    EXPECT_EQ(options.pose.elevation, -kMaxElevation);

    Options replay = parse(
        {"--file", "f", "--time-scale", "0.001", "--sample-rate", "100000", "--start", "1e10"});
    EXPECT_EQ(replay.timeScale, kMinTimeScale);
    // --sample-rate has the same upper limit as --rate, 100000 Hz.
    EXPECT_EQ(replay.sampleRate, kMaxRate);
    EXPECT_EQ(replay.start, kMaxStart);

    EXPECT_EQ(parse({"--orbit", "47", "11", "--altitude", "1e6"}).orbit.altitude, kMaxElevation);
}

TEST(CommandLine, HelpAndVersionWinOverMistakes) {
    // Calls ParseCommandLine directly, since parse() expects the action to be sending. The unknown
    // option before --help must not be reported first.
    EXPECT_EQ(ParseCommandLine({"--bogus", "--help"}).action, Action::help);
    EXPECT_EQ(ParseCommandLine({"-h"}).action, Action::help);
    EXPECT_EQ(ParseCommandLine({"1", "--version"}).action, Action::version);
    // Here --help stands where the value of --rate should be. It is neither taken as that value
    // nor hidden by the complaint that the value is missing.
    EXPECT_EQ(ParseCommandLine({"--rate", "--help"}).action, Action::help);
    // Two mistakes at once, a joined pair of values and two modes together, and help still wins.
    EXPECT_EQ(ParseCommandLine({"--orbit=1,2", "--file", "x", "-h"}).action, Action::help);
    // After "--" it is a pose value like any other, and a bad one.
    EXPECT_THROW(ParseCommandLine({"1", "2", "3", "4", "5", "--", "--help"}), PoseSendError);
}

// Every mistake is a usage error, exit status 2, in our words rather than the parser's.
TEST(CommandLine, EveryMistakeIsAUsageError) {
    // Each row pairs a command line with its message. An option given correctly once is still
    // checked the second time, as in the row with two --file. A third number after --orbit is
    // reported as an argument too many, not as part of a pose.
    const std::pair<std::vector<std::string>, std::string> mistakes[] = {
        {{"--file"}, "option --file needs a value"},
        {{"--file", "a", "--file"}, "option --file needs a value"},
        {{"--orbit", "1"}, "option --orbit needs two values"},
        {{"--orbit", "1", "2", "3"},
         "unexpected argument \"3\": give six pose numbers, --file or --orbit, only one of them"},
        {{"--loop", "--orbit", "1", "2"}, "--loop needs --file"},
        {{"--file", "a", "--radius", "5"}, "--radius needs --orbit"},
        {{"--exit-at-end=1", "--file", "a"}, "option --exit-at-end takes no value"},
        {{"--file", "a", "--time-scale", "1001"}, "--time-scale: 1001 is above the limit of 1000"},
        {{"--file", "a", "--nonsense"}, "unknown option \"--nonsense\""},
        {{"--file", "a", "--nonsense=3"}, "unknown option \"--nonsense\""},
        {{"--file", "a", "-Z"}, "unknown option \"-Z\""},
    };
    for (const auto& [arguments, message] : mistakes) {
        ExpectUsageError(arguments, message);
    }
}

// Each mistake is named in full, in our words, as a usage error (exit status 2, pointed to
// --help). The file is not opened while the command line is read.
TEST(CommandLine, MistakesAreNamedInFull) {
    // A pose without any mistake, so that in the rows below the error can only come from the
    // options put before it or from their clash with a pose.
    const std::vector<std::string> pose = {"0", "0", "298", "37.6188", "-122.375", "4"};
    // Puts the options in front of the pose and returns the whole line. An option at the end
    // without its value would therefore take the pose's first "0" as that value; rows about a
    // missing value put another option after it or write the option last, without this helper. The
    // pose is captured by reference and must outlive the lambda; the options are a copy that is
    // free to grow.
    auto withPose = [&](std::vector<std::string> options) {
        options.insert(options.end(), pose.begin(), pose.end());
        return options;
    };
    // Holds its own copy of the arguments, so rows built by withPose or by a lambda can sit beside
    // those written out.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The messages quote a number as it was typed, such as -.5 or 1e-20, while a limit is written
    // out, as 10000000000 is. A very long argument is cut after 24 characters and its length
    // given. An option without its mode is answered with every mode that takes it, so a source
    // that starts to accept --heights, say, changes several rows. The QNH of 29.92 is refused as
    // lying outside 850 to 1100 hPa; times 33.8639 it would be about 1013.
    const Case cases[] = {
        {{},
         "nothing to send: give six pose numbers, --file FILE, --orbit LAT LON or --live "
         "SOURCE"},
        {{"1", "2", "3", "4", "5"},
         "expected 6 pose numbers (ROLL PITCH HEADING LAT LON ELEV), got 5"},
        {{"1", "2", "3", "4", "5", "6", "7"},
         "expected 6 pose numbers (ROLL PITCH HEADING LAT LON ELEV), got 7"},
        {{"0", "0", "abc", "47", "11", "600"}, "field 3 (heading): \"abc\" is not a number"},
        {{"0", "0", "298", "47,5", "11", "600"},
         "field 4 (latitude): \"47,5\" has a decimal comma: write 47.5"},
        {{"0", "0", "298", "47.5", "-11,25", "600"},
         "field 5 (longitude): \"-11,25\" has a decimal comma: write -11.25"},
        {withPose({"--rate", "2,5"}), "--rate: \"2,5\" has a decimal comma: write 2.5"},
        {{"0", "0", "298", "47", "11", std::string(5000, '7')},
         "field 6 (elevation): \"777777777777777777777777...\" (5000 characters) is not a finite "
         "number"},
        {withPose({"--to", "[::1]:49003"}),
         "--to: \"[::1]:49003\" is an IPv6 address; the simulator side listens on IPv4 only (such "
         "as 127.0.0.1:49003)"},
        {withPose({"--to", "::1"}),
         "--to: \"::1\" is an IPv6 address; the simulator side listens on IPv4 only (such as "
         "127.0.0.1:49003)"},
        {withPose({"--exit-at-end"}), "--exit-at-end needs --file or --live stdin"},
        {withPose({"--start", "5"}), "--start needs --file"},
        {withPose({"--time-scale", "2"}), "--time-scale needs --file"},
        {withPose({"--sample-rate", "2"}), "--sample-rate needs --file"},
        {withPose({"--heights", "sea"}),
         "--heights needs --file, --live udp:[ADDR:]PORT, --live tcp:HOST:PORT or --live "
         "gpsd[:HOST[:PORT]]"},
        {withPose({"--qnh", "1013"}), "--qnh needs --file or --live tcp:HOST:PORT"},
        {withPose({"--ground-elevation", "500"}),
         "--ground-elevation needs --file or --live tcp:HOST:PORT"},
        {withPose({"--elevation-offset", "5"}),
         "--elevation-offset needs --file, --live udp:[ADDR:]PORT, --live tcp:HOST:PORT or --live "
         "gpsd[:HOST[:PORT]]"},
        {withPose({"--aircraft", "4CA2D1"}),
         "--aircraft needs --file, --live udp:[ADDR:]PORT or --live tcp:HOST:PORT"},
        {{"--file", "log.sbs", "--aircraft", ""},
         "option --aircraft needs a value, not an empty one"},
        {{"--file", "log.sbs", "--aircraft", "RYR 12AB"},
         "--aircraft: \"RYR 12AB\" is neither an ICAO address (six hex digits) nor a callsign (at "
         "most 8 letters and digits)"},
        {{"--file", "log.sbs", "--aircraft"}, "option --aircraft needs a value"},
        {{"--file", "a.gpx", "--heights", "geoid"},
         "--heights: \"geoid\" is neither sea nor ellipsoid"},
        {{"--file", "a.gpx", "--heights", "SEA"},
         "--heights: \"SEA\" is neither sea nor ellipsoid"},
        {{"--file", "a.igc", "--qnh", "29.92"},
         "--qnh: 29.92 hPa is outside 850 to 1100 hPa (inHg x 33.8639 = hPa)"},
        {{"--file", "a.igc", "--qnh", "1101"},
         "--qnh: 1101 hPa is outside 850 to 1100 hPa (inHg x 33.8639 = hPa)"},
        {{"--file", "a.igc", "--qnh", "1013,25"},
         "--qnh: \"1013,25\" has a decimal comma: write 1013.25"},
        {{"--file", "a.igc", "--ground-elevation", "9500"},
         "--ground-elevation: 9500 m is outside -500 to 9000 m, the ground's elevations on Earth"},
        {{"--file", "a.igc", "--ground-elevation", "inf"},
         "--ground-elevation: \"inf\" is not a finite number"},
        {{"--file", "a.igc", "--elevation-offset", "10m"},
         "--elevation-offset: \"10m\" is not a number"},
        {{"--file", "a.igc", "--qnh"}, "option --qnh needs a value"},
        {{"--file", "flight.csv", "--time-scale", "0"}, "--time-scale: must be above 0, got 0"},
        {{"--file", "flight.csv", "--start", "-1"}, "--start: must be 0 s or more, got -1"},
        {{"--file", "flight.csv", "--sample-rate", "-.5"},
         "--sample-rate: must be above 0 Hz, got -.5"},
        {{"inf", "0", "298", "47", "11", "600"}, "field 1 (roll): \"inf\" is not a finite number"},
        {{"0", "-nan", "298", "47", "11", "600"},
         "field 2 (pitch): \"-nan\" is not a finite number"},
        {{"0", "0", "298", "47", "11", "1e999"},
         "field 6 (elevation): \"1e999\" is not a finite number"},
        {{"0", "0", "298", "91", "11", "600"}, "field 4 (latitude): 91 is outside -90 to 90"},
        {{"0", "0", "298", "47", "-181", "600"},
         "field 5 (longitude): -181 is outside -180 to 180"},
        {withPose({"--bogus"}), "unknown option \"--bogus\""},
        // The nearest known option, when one is near enough to be what was meant.
        {{"--fil", "flight.gpx"}, "unknown option --fil: did you mean --file?"},
        {{"--file", "a.gpx", "--exit-at-edn"},
         "unknown option --exit-at-edn: did you mean --exit-at-end?"},
        {withPose({"--rtae", "50"}), "unknown option --rtae: did you mean --rate?"},
        {withPose({"--qiuet"}), "unknown option --qiuet: did you mean --quiet?"},
        {[&] {
             std::vector<std::string> arguments;
             for (int i = 0; i < 17; ++i) {
                 arguments.push_back("--to=127.0.0." + std::to_string(i + 1));
             }
             return withPose(arguments);
         }(),
         "--to is given 17 times: pose-send sends to at most 16 destinations"},
        {withPose({"--to", "a:1", "--to", "b:99999"}),
         "--to: \"99999\" is not a port (1 to 65535)"},
        {{"--file", "a.gpx", "--loop", "--exit-at-end"},
         "give only one of --loop and --exit-at-end"},
        {{"--file", "a.gpx", "--write", "out.csv", "--rate", "50"},
         "--rate cannot be given with --write, which writes the flight and sends nothing"},
        {{"--file", "a.gpx", "--write", "out.kml", "--to", "sim:49003"},
         "--to cannot be given with --write, which writes the flight and sends nothing"},
        {{"--file", "a.gpx", "--write", "out.kmz"},
         "--write: \"out.kmz\" ends in none of .csv, .gpx and .kml (- writes CSV to standard "
         "output)"},
        {{"--file", "a.gpx", "--write", "out.csv", "--record", "r.csv"},
         "give only one of --record and --write"},
        {withPose({"--record-rate", "5"}), "--record-rate needs --record FILE"},
        {withPose({"--force"}), "--force needs --record FILE or --write FILE"},
        {withPose({"--record", "r.csv", "--record-rate", "5000"}),
         "--record-rate: 5000 Hz is above the limit of 1000 Hz"},
        {{"1"}, "expected 6 pose numbers (ROLL PITCH HEADING LAT LON ELEV), got 1"},
        {{"flight.gpx", "flight2.gpx"},
         "expected 6 pose numbers (ROLL PITCH HEADING LAT LON ELEV), got 2"},
        {withPose({"-x"}), "unknown option \"-x\""},
        {withPose({"--quiet=yes"}), "option --quiet takes no value"},
        {withPose({"--rate", "0"}), "--rate: must be above 0 Hz, got 0"},
        {withPose({"--rate", "-5"}), "--rate: must be above 0 Hz, got -5"},
        {withPose({"--rate", "200000"}), "--rate: 200000 Hz is above the limit of 100000 Hz"},
        // Each datagram would be due beyond any clock, and the sleep would fail at once.
        {withPose({"--rate", "1e-20"}), "--rate: 1e-20 Hz is below the limit of 0.01 Hz"},
        {{"--file", "flight.csv", "--sample-rate", "1e-300"},
         "--sample-rate: 1e-300 Hz is below the limit of 0.01 Hz"},
        {{"--file", "flight.csv", "--time-scale", "0.0001"},
         "--time-scale: 0.0001 is below the limit of 0.001"},
        {{"--file", "flight.csv", "--start", "1e300"},
         "--start: 1e300 s is above the limit of 10000000000 s"},
        {{"0", "0", "298", "47", "11", "-1e308"},
         "field 6 (elevation): -1e308 is outside -1000000 to 1000000 m"},
        {{"--orbit", "47", "11", "--altitude", "1e308"},
         "--altitude: 1e308 m is outside -1000000 to 1000000 m"},
        // An empty value, as from an unset shell variable, is not the default.
        {withPose({"--to", ""}), "option --to needs a value, not an empty one"},
        {withPose({"--to="}), "option --to needs a value, not an empty one"},
        {withPose({"--rate="}), "option --rate needs a value, not an empty one"},
        {{"--file", ""}, "option --file needs a value, not an empty one"},
        {{"--orbit", "47", ""}, "option --orbit needs two values, not an empty one"},
        {withPose({"--rate", "fast"}), "--rate: \"fast\" is not a number"},
        {withPose({"--rate", "--count", "3"}), "option --rate needs a value"},
        {{"1", "2", "3", "4", "5", "6", "--rate"}, "option --rate needs a value"},
        {withPose({"--count", "0"}), "--count: must be at least 1"},
        {withPose({"--count", "2.5"}), "--count: \"2.5\" is not a whole number of datagrams"},
        {withPose({"--count", "-3"}), "--count: \"-3\" is not a whole number of datagrams"},
        {withPose({"--duration", "0"}), "--duration: must be above 0 s, got 0"},
        {withPose({"--duration", "inf"}), "--duration: \"inf\" is not a finite number"},
        {withPose({"--to", "127.0.0.1:0"}), "--to: \"0\" is not a port (1 to 65535)"},
        {withPose({"--to", "127.0.0.1:65536"}), "--to: \"65536\" is not a port (1 to 65535)"},
        {withPose({"--to", "127.0.0.1:http"}), "--to: \"http\" is not a port (1 to 65535)"},
        {withPose({"--to", ":49003"}), "--to: \":49003\" has no host name"},
        {withPose({"--loop"}), "--loop needs --file"},
        {withPose({"--radius", "100"}), "--radius needs --orbit"},
        {withPose({"--left"}), "--left needs --orbit"},
        {{"--orbit", "47", "11", "--left=yes"}, "option --left takes no value"},
        {withPose({"--file", "flight.csv"}),
         "unexpected argument \"0\": give six pose numbers, --file or --orbit, only one of them"},
        {{"--file", "flight.csv", "--orbit", "47", "11"}, "give only one of --file and --orbit"},
        {{"--orbit", "47"}, "option --orbit needs two values"},
        {{"--orbit=47,11"}, "option --orbit takes two values, written apart: --orbit LAT LON"},
        {{"--orbit", "north", "11"}, "--orbit latitude: \"north\" is not a number"},
        {{"--orbit", "89.5", "11"},
         "--orbit latitude: 89.5 is outside -89 to 89 (the circle must stay clear of the poles)"},
        {{"--orbit", "47", "200"}, "--orbit longitude: 200 is outside -180 to 180"},
        {{"--orbit", "47", "11", "--radius", "0"}, "--radius: must be above 0 m, got 0"},
        {{"--orbit", "47", "11", "--radius", "60000"},
         "--radius: 60000 m is above the limit of 50000 m"},
        {{"--orbit", "47", "11", "--speed", "-1"}, "--speed: must be above 0 m/s, got -1"},
        {{"--orbit", "47", "11", "--altitude", "high"}, "--altitude: \"high\" is not a number"},
        {withPose({"--ground-speed", "100"}), "--ground-speed needs --file"},
        {withPose({"--elevation-offset", "100"}),
         "--elevation-offset needs --file, --live udp:[ADDR:]PORT, --live tcp:HOST:PORT or --live "
         "gpsd[:HOST[:PORT]]"},
        {withPose({"--format", "kml"}), "--format needs --file"},
        {{"--file", "f.kml", "--ground-speed", "0"}, "--ground-speed: must be above 0 kt, got 0"},
        {{"--file", "f.kml", "--ground-speed", "3000"},
         "--ground-speed: 3000 kt is above the limit of 2000 kt"},
        {{"--file", "f.kml", "--ground-speed", "120", "--sample-rate", "1"},
         "give only one of --ground-speed and --sample-rate"},
        {{"--file", "f.kml", "--elevation-offset", "2e6"},
         "--elevation-offset: 2e6 m is outside -1000000 to 1000000 m"},
        {{"--file", "f.kml", "--elevation-offset", "nan"},
         "--elevation-offset: \"nan\" is not a finite number"},
        {{"--file", "f.kml", "--format", "kmlz"},
         "--format: \"kmlz\" is none of table, GPX, IGC, KML, KMZ, TCX, NMEA, Flightradar24, "
         "ForeFlight, Garmin, X-Plane-Data, readsb, OpenSky, SBS-1, FIT"},
        {{"--file", "f.kml", "--format"}, "option --format needs a value"},
    };
    // The rows do not depend on each other: each one is parsed from the start, so a new row can go
    // anywhere in the table.
    for (const Case& c : cases) {
        ExpectUsageError(c.arguments, c.message);
    }
}

TEST(CommandLine, LiveSourcesAndTheirOptions) {
    // With a single number after "udp:", that number is the port and the address is the default.
    Options udp = parse({"--live", "udp:49004"});
    EXPECT_EQ(udp.mode, Mode::live);
    EXPECT_EQ(udp.live.kind, LiveKind::udp);
    EXPECT_EQ(udp.live.address, "127.0.0.1") << "bound to loopback unless told otherwise";
    EXPECT_EQ(udp.live.port, 49004);
    // Neither of the two is filled in when it is left out, so that the code using them can choose
    // for itself.
    EXPECT_FALSE(udp.live.delay);
    EXPECT_FALSE(udp.live.timeout);
    EXPECT_EQ(udp.rate, 1000);

    // Shows that a live source goes together with the sending options: the port after --live is
    // where poses come in, --to is where they go out, and --rate still applies.
    Options wide = parse({"--live=udp:0.0.0.0:5000", "--delay", "0", "--live-timeout", "2.5",
                          "--rate", "500", "--to", "192.168.1.20"});
    EXPECT_EQ(wide.live.address, "0.0.0.0");
    EXPECT_EQ(wide.live.port, 5000);
    // 0 is the lowest delay allowed and must be accepted, unlike a timeout of 0, which is refused
    // below.
    EXPECT_EQ(wide.live.delay, 0);
    EXPECT_EQ(wide.live.timeout, 2.5);
    EXPECT_EQ(wide.rate, 500);
    // The name is put together from the parsed parts and here gives back the source exactly as it
    // was written.
    EXPECT_EQ(LiveSourceName(wide.live), "udp:0.0.0.0:5000");

    // Standard input can come to an end, so --exit-at-end is allowed with it; with a UDP source
    // the same option is refused, because that never ends.
    Options standardInput = parse({"--live", "stdin", "--exit-at-end", "--count", "10"});
    EXPECT_EQ(standardInput.live.kind, LiveKind::standardInput);
    EXPECT_TRUE(standardInput.exitAtEnd);
    EXPECT_EQ(standardInput.count, 10u);
    // This source has no address or port, so its name is the bare word.
    EXPECT_EQ(LiveSourceName(standardInput.live), "stdin");
}

// What belongs to a file, an orbit or a pose is refused beside --live, naming it.
TEST(CommandLine, LiveMistakesAreNamedInFull) {
    // The common end of the messages, starting with a space so that the option's name can be put
    // straight in front of it.
    const std::string besideLive = " cannot be given with --live, which relays poses as they come";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Two kinds of refusal meet here. Options that no live source takes, such as --loop or
    // --start, get the common ending. Options that some live sources take, such as --heights or
    // --qnh, get the list of what they need instead: --qnh is refused beside UDP as well as beside
    // standard input, because only a file or a TCP source takes it. The first two rows swap --file
    // and --live to show that the order does not change the message. The last two turn it round,
    // with live options given beside a pose and an orbit.
    const Case cases[] = {
        {{"--live", "stdin", "--file", "a.csv"}, "--file" + besideLive},
        {{"--file", "a.csv", "--live", "stdin"}, "--file" + besideLive},
        {{"--live", "stdin", "--orbit", "47", "11"}, "--orbit" + besideLive},
        {{"--live", "stdin", "--loop"}, "--loop" + besideLive},
        {{"--live", "stdin", "--start", "5"}, "--start" + besideLive},
        {{"--live", "stdin", "--time-scale", "2"}, "--time-scale" + besideLive},
        {{"--live", "stdin", "--sample-rate", "50"}, "--sample-rate" + besideLive},
        {{"--live", "stdin", "--heights", "sea"},
         "--heights needs --file, --live udp:[ADDR:]PORT, --live tcp:HOST:PORT or --live "
         "gpsd[:HOST[:PORT]]"},
        {{"--live", "stdin", "--qnh", "1000"}, "--qnh needs --file or --live tcp:HOST:PORT"},
        {{"--live", "stdin", "--ground-elevation", "10"},
         "--ground-elevation needs --file or --live tcp:HOST:PORT"},
        {{"--live", "stdin", "--elevation-offset", "10"},
         "--elevation-offset needs --file, --live udp:[ADDR:]PORT, --live tcp:HOST:PORT or --live "
         "gpsd[:HOST[:PORT]]"},
        {{"--live", "stdin", "--ground-speed", "50"}, "--ground-speed" + besideLive},
        {{"--live", "stdin", "--format", "kml"}, "--format" + besideLive},
        {{"--live", "udp:49004", "0", "0", "298", "37.6188", "-122.375", "4"},
         "unexpected argument \"0\": a pose cannot be given with --live, which relays poses as "
         "they come"},
        {{"--live"}, "option --live needs a value"},
        {{"--live", "udp:49004", "--exit-at-end"},
         "--exit-at-end needs --file or --live stdin: --live udp: never ends"},
        {{"--live", "serial:/dev/ttyUSB0"},
         "--live: \"serial:/dev/ttyUSB0\" is not a source: give udp:[ADDR:]PORT, tcp:HOST:PORT, "
         "xplane:HOST[:PORT], gpsd[:HOST[:PORT]] "
         "or stdin"},
        {{"--live", "tcp:10110"},
         "--live: \"tcp:10110\" names no host and port: give tcp:HOST:PORT, such as "
         "tcp:127.0.0.1:30003 (IPv4 or a name)"},
        {{"--live", "tcp::10110"},
         "--live: \"tcp::10110\" names no host and port: give tcp:HOST:PORT, such as "
         "tcp:127.0.0.1:30003 (IPv4 or a name)"},
        {{"--live", "tcp:phone.local:0"}, "--live: \"0\" is not a port (1 to 65535)"},
        {{"--live", "udp:49004", "--qnh", "1013"}, "--qnh needs --file or --live tcp:HOST:PORT"},
        {{"--live", "gpsd", "--aircraft", "4CA2D1"},
         "--aircraft needs --file, --live udp:[ADDR:]PORT or --live tcp:HOST:PORT"},
        {{"--live", "udp:"}, "--live: \"\" is not a port (1 to 65535)"},
        {{"--live", "udp:0"}, "--live: \"0\" is not a port (1 to 65535)"},
        {{"--live", "udp:70000"}, "--live: \"70000\" is not a port (1 to 65535)"},
        {{"--live", "udp:127.0.0.1:x"}, "--live: \"x\" is not a port (1 to 65535)"},
        {{"--live", "udp::5000"},
         "--live: \"udp::5000\" has no IPv4 address before the port: give udp:[ADDR:]PORT, "
         "tcp:HOST:PORT, xplane:HOST[:PORT], gpsd[:HOST[:PORT]] or stdin"},
        {{"--live", "udp:::1:5000"},
         "--live: \"udp:::1:5000\" has no IPv4 address before the port: give udp:[ADDR:]PORT, "
         "tcp:HOST:PORT, xplane:HOST[:PORT], gpsd[:HOST[:PORT]] or stdin"},
        {{"--live", "stdin", "--delay", "-0.1"}, "--delay: -0.1 s is outside 0 to 10 s"},
        {{"--live", "stdin", "--delay", "11"}, "--delay: 11 s is outside 0 to 10 s"},
        {{"--live", "stdin", "--delay", "soon"}, "--delay: \"soon\" is not a number"},
        {{"--live", "stdin", "--live-timeout", "0"}, "--live-timeout: must be above 0 s, got 0"},
        {{"--delay", "1", "0", "0", "298", "37.6188", "-122.375", "4"}, "--delay needs --live"},
        {{"--live-timeout", "1", "--orbit", "47", "11"}, "--live-timeout needs --live"},
    };
    // The sources in the rows are only parsed: a serial device or a host named here need not exist
    // for the message to be right.
    for (const Case& c : cases) {
        ExpectUsageError(c.arguments, c.message);
    }
}

}  // namespace
}  // namespace posesend
