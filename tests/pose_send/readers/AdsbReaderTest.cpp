// ADS-B tracks: readsb traces (gzip-compressed or not), OpenSky state vectors and SBS-1 logs,
// one fixture per quirk, the heights chosen once per track, --aircraft and the listing of a
// file's aircraft, and the bad files each refused by its line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlightFixtures.h"
#include "FlightReader.h"
#include "Gzipped.h"
#include "InputLimits.h"
#include "PoseSendError.h"
#include "SbsReader.h"

namespace posesend {
namespace {

using testing_flights::fixtureText;
using testing_flights::Format;
using testing_flights::Gzipped;

// readsb and SBS-1 give altitudes in feet while a Pose holds metres, so expected heights are
// written as feet * kFoot: 1650 ft is 502.92 m. OpenSky heights are metres already and are
// compared without it.
constexpr double kFoot = 0.3048;

LoadedFlight Load(const std::string& name, const std::string& aircraft = {}) {
    return ParseFlight(fixtureText(name), name, name, std::nullopt, aircraft);
}

// Returns the message of the refusal, or an empty string when the file was accepted. No expected
// message is empty, so an accepted file fails the comparison. An exception of another type passes
// through and fails the test.
std::string Refusal(const std::string& bytes, const std::string& name,
                    const std::string& aircraft = {}) {
    try {
        ParseFlight(bytes, name, name, std::nullopt, aircraft);
    } catch (const PoseSendError& error) {
        // EXPECT and not ASSERT, so that a wrong kind is reported and the message is still
        // returned for comparison.
        EXPECT_EQ(error.kind(), PoseSendError::Kind::input);
        return error.what();
    }
    return "";
}

// Picks one field out of every pose through a pointer to member, so a test can compare a whole
// track at once, its number of fixes included.
std::vector<double> Column(const Recording& recording, double Pose::*field) {
    std::vector<double> values;
    for (const Pose& pose : recording.poses) {
        values.push_back(pose.*field);
    }
    return values;
}

// A readsb trace of these entries, as text.
std::string Trace(const std::string& entries) {
    return "{\"icao\":\"3c6dd4\",\"timestamp\":1714564800,\"trace\":[\n" + entries + "\n]}\n";
}

TEST(ReadsbTrace, GzipUnderAJsonNameGroundStaleAndRoll) {
    LoadedFlight flight = Load("readsb-trace-full.json");
    EXPECT_EQ(flight.format, Format("readsb"));
    const Recording& recording = flight.recording;
    // Times count from the first fix kept, and startEpoch holds that fix's absolute time. The
    // stale position leaves no gap in the rows, so the row numbers below count only the fixes
    // kept.
    EXPECT_EQ(recording.times, (std::vector<double>{0, 10, 20, 30, 40}));  // 21.5 is stale
    ASSERT_TRUE(recording.startEpoch);
    EXPECT_EQ(*recording.startEpoch, 1714564800.25);
    EXPECT_EQ(recording.groundRows, (std::vector<std::size_t>{0, 1}));
    // Every airborne fix has its geometric altitude: the track is played on it.
    EXPECT_EQ(recording.heightDatum, HeightDatum::ellipsoid);
    // Starts at row 2 because rows 0 and 1 are on the ground and have no measured height to
    // compare.
    for (auto [row, feet] : {std::pair{2, 1650}, {3, 2650}, {4, 3650}}) {
        EXPECT_DOUBLE_EQ(recording.poses[static_cast<std::size_t>(row)].elevation, feet * kFoot);
    }
    EXPECT_EQ(Column(recording, &Pose::heading), (std::vector<double>{263, 263, 263.5, 262, 250}));
    // The ground fixes have no roll: the nearest fix's.
    EXPECT_EQ(Column(recording, &Pose::roll), (std::vector<double>{-0.5, -0.5, -0.5, -12.5, -20}));
    EXPECT_TRUE(recording.hasHeading && recording.hasRoll);
    EXPECT_FALSE(recording.hasPitch);
    EXPECT_EQ(flight.warnings,
              (std::vector<std::string>{"readsb-trace-full.json: skipped 1 stale position (flag 1: "
                                        "not a fix)"}));
}

TEST(ReadsbTrace, OlderShortEntriesPlayTheBarometricAltitude) {
    LoadedFlight flight = Load("readsb-trace-short-entries.json");
    const Recording& recording = flight.recording;
    // These entries carry no geometric altitude, so the barometric one is used and the datum has
    // to say so: a pressure height is not a height above the ellipsoid.
    EXPECT_EQ(recording.heightDatum, HeightDatum::pressure);
    EXPECT_EQ(Column(recording, &Pose::elevation),
              (std::vector<double>{2000 * kFoot, 2100 * kFoot, 2200 * kFoot, 2300 * kFoot}));
    // A missing track is the nearest fix's; of two as near, the earlier one's.
    EXPECT_EQ(Column(recording, &Pose::heading), (std::vector<double>{90, 90, 92, 94}));
    EXPECT_FALSE(recording.hasRoll);
    EXPECT_EQ(flight.warnings,
              (std::vector<std::string>{
                  "readsb-trace-short-entries.json:4: the trace starts 1 new leg (flag 2, the "
                  "first here): they play one after the other; --start reaches a later one"}));
    // The address is the file's, in any case; the callsign is its details'.
    EXPECT_EQ(Load("readsb-trace-short-entries.json", "BAW123").recording.poses.size(), 4u);
    EXPECT_EQ(Load("readsb-trace-short-entries.json", "406b3c").recording.poses.size(), 4u);
}

TEST(AdsbHeights, OneKindForTheWholeTrack) {
    // The feet have one value for each fix that is kept, ground fixes included. An empty warning
    // means that none at all may be given.
    struct Case {
        const char* what;
        std::string entries;
        HeightDatum datum;
        std::vector<double> feet;
        std::string warning;
    };
    // In an entry, value 3 is the altitude, value 6 the flags and value 10 the geometric altitude.
    // A ground fix without a geometric altitude does not count against the track, but one airborne
    // fix without it turns all to barometric: the second case plays 1000, 1100, 1200 although two
    // fixes also have 1100 and 1300. Only when there is no barometric altitude to fall back on is
    // a fix dropped.
    const Case cases[] = {
        {"geometric on every airborne fix",
         "[0,48,11,\"ground\",0,90,0,0,null,\"adsb\",null],\n"
         "[1,48,11.001,1000,0,90,0,0,null,\"adsb\",1100],\n"
         "[2,48,11.002,1100,0,90,0,0,null,\"adsb\",1200]",
         HeightDatum::ellipsoid,
         {1100, 1100, 1200},
         ""},
        {"one airborne fix without it: barometric for all",
         "[0,48,11,1000,0,90,0,0,null,\"adsb\",1100],\n"
         "[1,48,11.001,1100,0,90,0,0,null,\"adsb\",null],\n"
         "[2,48,11.002,1200,0,90,0,0,null,\"adsb\",1300]",
         HeightDatum::pressure,
         {1000, 1100, 1200},
         ""},
        {"flag 8: the altitude itself is geometric",
         "[0,48,11,1000,0,90,8,0,null],\n[1,48,11.001,1100,0,90,8,0,null]",
         HeightDatum::ellipsoid,
         {1000, 1100},
         ""},
        {"geometric only, on some fixes: those without it dropped",
         "[0,48,11,null,0,90,0,0,null,\"adsb\",1100],\n"
         "[1,48,11.001,null,0,90,0,0,null,\"adsb\",null],\n"
         "[2,48,11.002,null,0,90,0,0,null,\"adsb\",1300]",
         HeightDatum::ellipsoid,
         {1100, 1300},
         "t.json:3: skipped 1 airborne position without a geometric altitude (the first here), "
         "as the track's heights are geometric"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedFlight flight = ParseFlight(Trace(c.entries), "t.json", "t.json");
        EXPECT_EQ(flight.recording.heightDatum, c.datum);
        std::vector<double> metres;
        for (double feet : c.feet) {
            metres.push_back(feet * kFoot);
        }
        std::vector<double> elevations = Column(flight.recording, &Pose::elevation);
        // Copies the expected value over the ground rows, so only airborne heights are really
        // compared. The first 1100 of the first case is such a filler, there to keep the two lists
        // equally long.
        for (std::size_t row : flight.recording.groundRows) {
            elevations[row] = metres[row];  // a placeholder until the heights stage
        }
        // Exact equality holds because both sides come from the same feet and the same factor. A
        // fix wrongly kept or dropped shows as a difference in length.
        EXPECT_EQ(elevations, metres);
        EXPECT_EQ(flight.warnings, c.warning.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{c.warning});
    }
}

TEST(OpenSky, TimedByLastPositionUpdateAndChosenByAddressOrCallsign) {
    // The address is given in capitals while the warning below prints it in lower case, so the
    // choice must not depend on case.
    LoadedFlight flight = Load("opensky-state-vectors.csv", "3C6DD4");
    EXPECT_EQ(flight.format, Format("OpenSky"));
    const Recording& recording = flight.recording;
    // The row at 1714564820 repeats the position of 1714564809.75: no new fix.
    EXPECT_EQ(recording.times, (std::vector<double>{0, 10.25, 30}));
    // The start is the first position's own update time, not the time of its row. The second fix,
    // updated at 1714564809.75, is therefore 10.25 s into the track.
    EXPECT_EQ(*recording.startEpoch, 1714564799.5);
    EXPECT_EQ(recording.groundRows, (std::vector<std::size_t>{0}));
    EXPECT_EQ(recording.heightDatum, HeightDatum::ellipsoid);
    EXPECT_EQ(recording.poses[1].elevation, 502.9);
    EXPECT_EQ(recording.poses[2].elevation, 807.7);
    EXPECT_EQ(Column(recording, &Pose::heading), (std::vector<double>{263, 263.5, 262}));
    // A row whose position is merely repeated would make the aircraft seem to stand still and then
    // jump, so it is left out and counted in one warning.
    EXPECT_EQ(flight.warnings,
              (std::vector<std::string>{
                  "opensky-state-vectors.csv: skipped 1 row of 3c6dd4 whose lastposupdate repeats "
                  "the row before's: no new fix",
              }));

    // By callsign in any case; its first row has no position yet.
    for (const char* callsign : {"RYR12AB", "ryr12ab"}) {
        SCOPED_TRACE(callsign);
        const Recording other = Load("opensky-state-vectors.csv", callsign).recording;
        EXPECT_EQ(other.times, (std::vector<double>{0, 10}));
        EXPECT_EQ(Column(other, &Pose::latitude), (std::vector<double>{53.4, 53.401}));
        EXPECT_EQ(Column(other, &Pose::elevation), (std::vector<double>{10713.7, 10715.7}));
        // The row without a position is passed over silently, unlike a repeated one, and the
        // track's time starts at the first row that has a position.
        EXPECT_TRUE(Load("opensky-state-vectors.csv", callsign).warnings.empty());
    }
}

TEST(Sbs1, InterleavedAircraftWithTheNearestTrackInTime) {
    // Both aircraft's messages are mixed in one log, so the reader has to separate them by address
    // before it pairs positions with tracks.
    LoadedFlight flight = Load("sbs1-two-aircraft.sbs", "4ca2d1");
    EXPECT_EQ(flight.format, Format("SBS-1"));
    const Recording& recording = flight.recording;
    EXPECT_EQ(recording.times, (std::vector<double>{0, 1, 2}));
    EXPECT_FALSE(recording.startEpoch);  // the receiver's clock, in no known zone
    EXPECT_EQ(recording.heightDatum, HeightDatum::pressure);
    // The altitudes step by 25 ft and stay with their own positions, so a fix mixed in from the
    // other aircraft would show up here.
    EXPECT_EQ(Column(recording, &Pose::elevation),
              (std::vector<double>{35000 * kFoot, 35025 * kFoot, 35050 * kFoot}));
    EXPECT_EQ(Column(recording, &Pose::longitude), (std::vector<double>{-6.2, -6.23, -6.26}));
    // Type 4 at 0.5 s and 2.6 s: the position at 2 s is nearer the second.
    EXPECT_EQ(Column(recording, &Pose::heading), (std::vector<double>{275, 280, 280}));
    EXPECT_TRUE(recording.hasHeading);
    EXPECT_FALSE(recording.hasRoll);
    EXPECT_TRUE(flight.warnings.empty());

    // The other aircraft by its callsign (from a type 1 message): its surface position is a
    // ground fix, its airborne one has no altitude.
    LoadedFlight surface = Load("sbs1-two-aircraft.sbs", "baw123");
    EXPECT_EQ(surface.recording.groundRows, (std::vector<std::size_t>{0}));
    // The listing in the AdsbAircraft test gives this aircraft 2 positions, but only one is
    // loaded. The count there is of positions in the file, taken before any is dropped for its
    // height.
    EXPECT_EQ(surface.recording.poses.size(), 1u);
    EXPECT_EQ(surface.warnings,
              (std::vector<std::string>{
                  "sbs1-two-aircraft.sbs:11: skipped 1 airborne position without a barometric "
                  "altitude (the first here), as the track's heights are barometric"}));
}

TEST(Sbs1, OneLineAtATime) {
    const std::string position =
        "MSG,3,1,1,4CA2D1,1,2024/05/01,12:00:01.250,2024/05/01,12:00:01.300,,35000,,,53.4,-6.2,"
        ",,0,0,0,0";
    // The carriage return stands for a log with Windows line ends, which must not become part of
    // the last field.
    SbsLine parsed = ParseSbsLine(position + "\r");
    ASSERT_TRUE(parsed.message) << parsed.error;
    EXPECT_EQ(parsed.message->type, 3);
    EXPECT_EQ(parsed.message->address, "4ca2d1");
    // The line has two pairs of date and time, 1.250 and 1.300 s past noon. The first pair, when
    // the message was generated, is used: 1714564800 is noon UTC on that day, plus 1.25.
    EXPECT_EQ(parsed.message->time, 1714564801.25);
    // The parsed line still holds feet. The conversion to metres shows only in the recording.
    EXPECT_EQ(parsed.message->altitude, 35000);
    EXPECT_EQ(parsed.message->latitude, 53.4);
    EXPECT_FALSE(parsed.message->onGround);
    // An empty field gives no value instead of 0, since a track of 0 would mean north.
    EXPECT_FALSE(parsed.message->track);

    // Decoders that stop after the times; messages that are no MSG and blank lines.
    SbsLine shortest = ParseSbsLine("MSG,8,1,1,4CA2D1,1,2024/05/01,12:00:01.250");
    // Eight fields, through the time generated, are the fewest accepted. One less is an error, as
    // a case in AdsbReaders shows.
    ASSERT_TRUE(shortest.message) << shortest.error;
    EXPECT_EQ(shortest.message->type, 8);
    // ParseSbsLine has three outcomes: a message, an error, or neither. These lines are of the
    // third kind, which a caller skips without refusing the file, so both members have to be
    // checked.
    for (const char* none : {"", "  \r", "STA,,5,179,400AE7,10103,2008/11/28,14:58:51.153",
                             "CLK,,,,,,2024/05/01,12:00:00.000", "SEL,,496,2286,4CA4E5"}) {
        SCOPED_TRACE(none);
        SbsLine line = ParseSbsLine(none);
        EXPECT_FALSE(line.message);
        EXPECT_EQ(line.error, "");
    }
}

TEST(AdsbAircraft, SeveralWithoutAircraftListsTheTenWithMostPositions) {
    // Without a choice the file is refused, and the message doubles as the list to choose from,
    // with most positions first.
    EXPECT_EQ(Refusal(fixtureText("sbs1-two-aircraft.sbs"), "log.sbs"),
              "log.sbs: 2 aircraft in the file: choose one with --aircraft ADDRESS or "
              "--aircraft CALLSIGN\n"
              "  address  callsign  positions\n"
              "  4ca2d1   RYR12AB           3\n"
              "  406b3c   BAW123            2");

    // Twelve aircraft, the n-th with n positions: the ten with most, most first.
    std::string log;
    // Aircraft n gets address a00000 + n and n positions, so its address tells its rank: a0000c
    // has 12 and comes first, a00003 is the tenth. Writing them in rising order means that the
    // listing has to sort them.
    for (int n = 1; n <= 12; ++n) {
        for (int i = 0; i < n; ++i) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "MSG,3,1,1,%06X,1,2024/05/01,12:00:%02d.000,,,,1000,,,48.%d,11,,,,,,0\n",
                          0xa00000 + n, i, i);
            log += line;
        }
    }
    std::string listing = Refusal(log, "many.sbs");
    EXPECT_NE(listing.find("many.sbs: 12 aircraft in the file"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\n  a0000c   -                12\n  a0000b   -                11\n"),
              std::string::npos)
        << listing;
    // The tenth row must be followed at once by the count of the rest: a00002 and a00001 are the 2
    // more.
    EXPECT_NE(listing.find("\n  a00003   -                 3\n  and 2 more"), std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("a00002"), std::string::npos) << listing;

    // An unknown aircraft gets the same listing as no choice at all, under another first line.
    EXPECT_EQ(Refusal(fixtureText("sbs1-two-aircraft.sbs"), "log.sbs", "EZY1"),
              "log.sbs: --aircraft EZY1: no aircraft in the file has that address or callsign; "
              "it has\n"
              "  address  callsign  positions\n"
              "  4ca2d1   RYR12AB           3\n"
              "  406b3c   BAW123            2");
    // Asking for an aircraft in a file that has none is refused and not ignored, so a mistaken
    // option does not play the wrong file unnoticed.
    EXPECT_EQ(Refusal(fixtureText("gpx-1.1.gpx"), "track.gpx", "4ca2d1"),
              "track.gpx: --aircraft picks an aircraft of an ADS-B file (a readsb trace, "
              "OpenSky state vectors, an SBS-1 log); this file is none");
}

TEST(AdsbAircraft, SixHexDigitsAreAnAddressFirstThenACallsign) {
    // "ABCDEF" is one aircraft's callsign and another's address: the address wins; a callsign
    // that is no address is found as a callsign.
    const std::string log =
        "MSG,1,1,1,ABCDEF,1,2024/05/01,12:00:00.000,,,OTHER,,,,,,,,,,,0\n"
        "MSG,3,1,1,ABCDEF,1,2024/05/01,12:00:01.000,,,,1000,,,48,11,,,,,,0\n"
        "MSG,1,1,1,123456,1,2024/05/01,12:00:00.000,,,ABCDEF,,,,,,,,,,,0\n"
        "MSG,3,1,1,123456,1,2024/05/01,12:00:01.000,,,,2000,,,49,12,,,,,,0\n";
    // The latitude tells which aircraft was chosen: 48 is the one with address ABCDEF. Looking for
    // callsigns first would give 49.
    EXPECT_EQ(ParseFlight(log, "l.sbs", "", std::nullopt, "abcdef").recording.poses[0].latitude,
              48);
    EXPECT_EQ(ParseFlight(log, "l.sbs", "", std::nullopt, "Other").recording.poses[0].latitude, 48);
    // Six decimal digits are hex digits too, so this counts as an address. It is also the only way
    // to reach this aircraft, as its callsign is taken for the other's address.
    EXPECT_EQ(ParseFlight(log, "l.sbs", "", std::nullopt, "123456").recording.poses[0].latitude,
              49);
}

TEST(AdsbReaders, BadFilesAreRefusedByTheirLine) {
    const std::string opensky =
        "time,icao24,lat,lon,velocity,heading,vertrate,callsign,onground,alert,spi,squawk,"
        "baroaltitude,geoaltitude,lastposupdate,lastcontact\n";
    const std::string good = "1,3c6dd4,48,11,1,90,0,DLH9AB,False,False,False,1000,100,110,1,1\n";
    auto sbs = [](const std::string& fields) {
        return "MSG,3,1,1,4CA2D1,1,2024/05/01,12:00:01.000,,,,1000,,,48,11,,,,,,0\n" + fields +
               "\n";
    };
    // Despite its name the fixture holds gzip bytes, which makes it usable for both the damaged
    // and the shortened case.
    const std::string trace = fixtureText("readsb-trace-full.json");
    std::string damaged = trace;
    // Flips four bits in the middle of the compressed data. The length stays the same, so the
    // damage is found by the checksum and not by a missing end.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    // Arrays in arrays, as deep as a few hundred bytes of gzip make them.
    auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    // 100000 levels would exhaust the stack of a parser or destructor that recurses once a level,
    // so the depth has to be limited while reading. The cases place it in the altitude, in the
    // flags, and before and after the trace.
    const std::string deep = nested(100000);
    // Long but only one level deep, so the depth limit does not apply and the value reaches the
    // altitude check. The message must then shorten it and not print 200 kB.
    std::string wide = "[1";
    for (int i = 0; i < 100000; ++i) {
        wide += ",1";
    }
    wide += ']';
    const std::string tooDeep =
        "arrays and objects nested deeper than 32 levels: not a readsb or tar1090 trace";
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    // Quoted values are cut after 24 characters. The object with the escaped key is exactly 24
    // long as printed, so it appears whole, its escapes kept. The 25 nested arrays lie inside the
    // file's object, the trace and the entry, 28 levels in all, so they pass the limit of 32 and
    // fail as flags. Removing 20 bytes takes more than the 8-byte gzip trailer, so the compressed
    // data itself ends early.
    const Case cases[] = {
        {"t.json", "{\"icao\":\"3c6dd4\",\n\"trace\":[[0,48,11,1000],]}",
         "t.json:2: not valid JSON: syntax error while parsing value - unexpected ']'; "
         "expected '[', '{', or a literal"},
        {"t.json", Trace("[0,48,11,1000],\n[1,48,11,1e999]"),
         "t.json:3: not valid JSON: number overflow parsing '1e999'"},
        {"t.json", "{\"aircraft\":[]}",
         "t.json: a JSON file without a \"trace\": not a readsb or tar1090 trace"},
        {"t.json", "{\"icao\":\"xyz\",\"timestamp\":1,\"trace\":[]}",
         "t.json: the trace's \"icao\" \"xyz\" is not six hex digits"},
        {"t.json", "{\"icao\":\"3c6dd4\",\"trace\":[]}",
         "t.json: the trace has no \"timestamp\" number"},
        {"t.json", Trace("[0,48,11,\"ground\"],\n[1,95,11,1000]"),
         "t.json:3: the position 95, 11 is off the globe"},
        {"t.json", Trace("[0,48,11]"),
         "t.json:2: a trace entry is an array of at least 4 values (seconds, latitude, "
         "longitude, altitude, ...)"},
        {"t.json", Trace("[0,48,11,\"high\"]"),
         "t.json:2: the altitude \"high\" is neither feet nor \"ground\""},
        {"t.json", Trace("[\"0\",48,11,1000]"), "t.json:2: the entry's seconds is not a number"},
        {"t.json", Trace("[0,48,11,1000,1,90,1]"), "t.json: no positions in the file"},
        {"t.json", damaged, "t.json: the gzip data is damaged (incorrect data check)"},
        {"t.json", Gzipped(Trace("[0,48,11," + deep + "]")), "t.json:2: " + tooDeep},
        {"t.json", Gzipped(Trace("[0,48,11,1000,1,90," + deep + "]")), "t.json:2: " + tooDeep},
        {"t.json", Gzipped("{\"icao\":" + deep + ",\"timestamp\":1,\"trace\":[]}"),
         "t.json:1: " + tooDeep},
        {"t.json", Gzipped("{\"icao\":\"3c6dd4\",\"trace\":[],\n\"timestamp\":" + deep + "}"),
         "t.json:2: " + tooDeep},
        {"t.json", Trace("[0,48,11," + wide + "]"),
         "t.json:2: the altitude \"[1,1,1,1,1,1,1,1,1,1,1,1...\" is neither feet nor \"ground\""},
        {"t.json", Trace("[0,48,11,1000,1,90," + nested(25) + "]"),
         "t.json:2: the entry's flags \"[[[[[[[[[[[[[[[[[[[[[[[[...\" are not a whole number"},
        {"t.json", Trace("[0,48,11,1000,1,90,{\"\\u00e9\\n\":[true,null]}]"),
         "t.json:2: the entry's flags \"{\"\\u00e9\\n\":[true,null]}\" are not a whole "
         "number"},
        {"t.json",
         Gzipped("{\"icao\":\"" + std::string(1000000, 'x') + "\",\"timestamp\":1,\"trace\":[]}"),
         "t.json: the trace's \"icao\" \"xxxxxxxxxxxxxxxxxxxxxxxx...\" (1000000 characters) is not "
         "six hex "
         "digits"},
        {"t.json", trace.substr(0, trace.size() - 20),
         "t.json: the gzip data ends early: the file is cut short"},
        {"s.csv", "time,icao24,lat,lastposupdate\n1,3c6dd4,48,1\n",
         "s.csv:1: the OpenSky header has no column lon, heading, callsign, onground, "
         "baroaltitude, geoaltitude"},
        {"s.csv",
         opensky + good + "2,3c6dd4,4x8,11,1,90,0,DLH9AB,False,False,False,1000,100,110,2,2\n",
         "s.csv:3: lat: \"4x8\" is not a number"},
        {"s.csv", opensky + "2,3c6dd4,48,11\n", "s.csv:2: a row of 4 cells under a header of 16"},
        {"s.csv", opensky + "2,3c6dz4,48,11,1,90,0,DLH9AB,False,False,False,1000,100,110,2,2\n",
         "s.csv:2: icao24: \"3c6dz4\" is not six hex digits"},
        {"s.csv", opensky + "2,3c6dd4,48,11,1,90,0,DLH9AB,maybe,False,False,1000,100,110,2,2\n",
         "s.csv:2: onground: \"maybe\" is not true or false"},
        {"s.csv", opensky + "2,3c6dd4,48,191,1,90,0,DLH9AB,False,False,False,1000,100,110,2,2\n",
         "s.csv:2: the position 48, 191 is off the globe"},
        {"l.sbs", sbs("hello"), "l.sbs:2: \"hello\" is not an SBS-1 message (MSG,...)"},
        {"l.sbs", sbs("MSG,3,1,1,4CA2D1,1,2024/05/01"),
         "l.sbs:2: an SBS-1 message with 7 fields; it needs at least 8, through the date and "
         "time generated"},
        {"l.sbs", sbs("MSG,9,1,1,4CA2D1,1,2024/05/01,12:00:02.000"),
         "l.sbs:2: the transmission type \"9\" is not 1 to 8"},
        {"l.sbs", sbs("MSG,3,1,1,4CA2D1X,1,2024/05/01,12:00:02.000"),
         "l.sbs:2: the aircraft's address \"4CA2D1X\" is not six hex digits"},
        {"l.sbs", sbs("MSG,3,1,1,4CA2D1,1,01/05/2024,12:00:02.000"),
         "l.sbs:2: the date and time generated \"01/05/2024\" \"12:00:02.000\" are not a date "
         "as 2024/05/01 and a time as 12:00:00.123"},
        {"l.sbs", sbs("MSG,3,1,1,4CA2D1,1,2024/05/01,12:00:02.000,,,,1000,,,91,11,,,,,,0"),
         "l.sbs:2: the latitude 91 is outside -90 to 90"},
        {"l.sbs", sbs("MSG,3,1,1,4CA2D1,1,2024/05/01,12:00:02.000,,,,1000,,,48,,,,,,,0"),
         "l.sbs:2: a position with only one of latitude and longitude"},
        {"l.sbs", sbs("MSG,3,1,1,4CA2D1,1,2024/05/01,12:00:02.000,,,,1o00,,,48,11,,,,,,0"),
         "l.sbs:2: the altitude: \"1o00\" is not a number"},
    };
    // The whole message is compared, not a part of it, so name, line number and wording are all
    // fixed here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Refusal(c.bytes, c.name), c.message);
    }
}

TEST(Gunzip, TheTextIsCountedAfterDecompressionAndMayComeInMembers) {
    const std::string text = Trace("[0,48,11,1000],\n[1,48,11.001,1100]");
    // Two gzip members one after the other are one file, as gzip itself reads them.
    std::string half = text.substr(0, text.size() / 2);
    // The cut falls anywhere in the text, so neither half is valid JSON alone. Reading only the
    // first member would fail to parse instead of giving two poses.
    LoadedFlight joined =
        ParseFlight(Gzipped(half) + Gzipped(text.substr(half.size())), "t.json", "t.json");
    EXPECT_EQ(joined.recording.poses.size(), 2u);

    // A small file that unpacks past the limit is stopped at the limit.
    ScopedInputLimits lowered({1000, 100});
    // Spaces between values are valid JSON, so the padding makes the text longer without making it
    // wrong. Size is then the only reason left for refusing it.
    std::string padded = Trace("[0,48,11,1000]" + std::string(5000, ' '));
    // Makes sure that the compressed file is itself under the limit of 1000 bytes. Otherwise the
    // refusal could come from the size of the file and would prove nothing about the unpacked
    // text.
    EXPECT_LT(Gzipped(padded).size(), 1000u);
    EXPECT_EQ(Refusal(Gzipped(padded), "t.json"),
              "t.json: more than 1000 bytes of text (the most pose-send reads)");
}

}  // namespace
}  // namespace posesend
