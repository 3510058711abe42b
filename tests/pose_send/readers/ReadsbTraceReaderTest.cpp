// readsb and tar1090 traces, gzip-compressed or not: one fixture per quirk, and the bad files
// each refused by its line.
#include "ReadsbTraceReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsbFixtures.h"
#include "Gzipped.h"

namespace posesend {
namespace {

using namespace testing_flights;

TEST(ReadsbTraceReader, GzipUnderAJsonNameGroundStaleAndRoll) {
    LoadedFlight flight = Load("readsb-trace-full.json");
    EXPECT_EQ(flight.format, Format("readsb"));
    const Recording& recording = flight.recording;
    EXPECT_EQ(recording.times, (std::vector<double>{0, 10, 20, 30, 40}));  // 21.5 is stale
    ASSERT_TRUE(recording.startEpoch);
    EXPECT_EQ(*recording.startEpoch, 1714564800.25);
    // These are indices into poses and times, so the fixes at 0 and 10 s are on the ground; the
    // altitudes checked below start at row 2.
    EXPECT_EQ(recording.groundRows, (std::vector<std::size_t>{0, 1}));
    // Every airborne fix has its geometric altitude: the track is played on it.
    EXPECT_EQ(recording.heightDatum, HeightDatum::ellipsoid);
    // Only the first element names its type, and the other braces convert to that pair. Its
    // numbers are ints, hence the cast before indexing.
    for (auto [row, feet] : {std::pair{2, 1650}, {3, 2650}, {4, 3650}}) {
        EXPECT_DOUBLE_EQ(recording.poses[static_cast<std::size_t>(row)].elevation, feet * kFoot);
    }
    EXPECT_EQ(Column(recording, &Pose::heading), (std::vector<double>{263, 263, 263.5, 262, 250}));
    // The ground fixes have no roll: the nearest fix's.
    EXPECT_EQ(Column(recording, &Pose::roll), (std::vector<double>{-0.5, -0.5, -0.5, -12.5, -20}));
    // The flags say which angles the recording has from its file: this trace gives a track and a
    // roll, but no pitch.
    EXPECT_TRUE(recording.hasHeading && recording.hasRoll);
    EXPECT_FALSE(recording.hasPitch);
    EXPECT_EQ(flight.warnings,
              (std::vector<std::string>{"readsb-trace-full.json: skipped 1 stale position (flag 1: "
                                        "not a fix)"}));
}

TEST(ReadsbTraceReader, OlderShortEntriesPlayTheBarometricAltitude) {
    LoadedFlight flight = Load("readsb-trace-short-entries.json");
    const Recording& recording = flight.recording;
    // With the barometric altitude as the source the datum has to be pressure: the elevations
    // below are those feet turned into metres, not heights above the ellipsoid.
    EXPECT_EQ(recording.heightDatum, HeightDatum::pressure);
    EXPECT_EQ(Column(recording, &Pose::elevation),
              (std::vector<double>{2000 * kFoot, 2100 * kFoot, 2200 * kFoot, 2300 * kFoot}));
    // A missing track is the nearest fix's; of two as near, the earlier one's.
    EXPECT_EQ(Column(recording, &Pose::heading), (std::vector<double>{90, 90, 92, 94}));
    EXPECT_FALSE(recording.hasRoll);
    // A new leg is reported, not cut off: the poses before and after it stay in one recording, as
    // the count of 4 below shows. The line given is that of the first entry with the flag.
    EXPECT_EQ(flight.warnings,
              (std::vector<std::string>{
                  "readsb-trace-short-entries.json:4: the trace starts 1 new leg (flag 2, the "
                  "first here): they play one after the other; --start reaches a later one"}));
    // The address is the file's, in any case; the callsign is its details'.
    EXPECT_EQ(Load("readsb-trace-short-entries.json", "BAW123").recording.poses.size(), 4u);
    EXPECT_EQ(Load("readsb-trace-short-entries.json", "406b3c").recording.poses.size(), 4u);
}

TEST(ReadsbTraceReader, BadFilesAreRefusedByTheirLine) {
    // The fixture's bytes are gzip despite its name, so the damaged and the shortened copy below
    // test the decompression and not the JSON.
    const std::string trace = fixtureText("readsb-trace-full.json");
    std::string damaged = trace;
    // XOR with a value other than zero is sure to change the byte. The refusal expected below is
    // the checksum's, so the changed byte must still decompress. A fixture compressed anew may
    // have a different kind of byte in its middle and give another message.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    // Arrays in arrays, as deep as a few hundred bytes of gzip make them.
    auto nested = [](std::size_t depth) {
        // The brackets balance, so the text is valid JSON at any depth, as "[[]]" for 2. A depth
        // of 100000 is therefore refused for its nesting and not for its syntax.
        return std::string(depth, '[') + std::string(depth, ']');
    };
    const std::string deep = nested(100000);
    // Flat but long: 100001 ones in a single array. It stays within the depth limit and shows that
    // the message quotes only the first 24 characters of a value.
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
    // A fault in the JSON text or in an entry is named by its line, a wrong "icao" or a missing
    // "timestamp" by the file alone. nested(25) sits inside the object, the trace array and the
    // entry, 28 levels in all, so it stays within the 32 and is refused as flags instead. An entry
    // with flag 1 is stale, and as the sole entry it leaves no positions. The last case cuts 20
    // bytes: the 8 of the gzip trailer and 12 of what comes before it.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Whole messages are compared, so a change of wording in the reader has to be made here
        // too.
        EXPECT_EQ(Refusal(c.bytes, c.name), c.message);
    }
}

}  // namespace
}  // namespace posesend
