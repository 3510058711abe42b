// SBS-1 logs and lines: interleaved aircraft, the track nearest in time, and the bad lines
// each refused by its line.
#include "SbsReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsbFixtures.h"

namespace posesend {
namespace {

using namespace testing_flights;

TEST(SbsReader, InterleavedAircraftWithTheNearestTrackInTime) {
    LoadedFlight flight = Load("sbs1-two-aircraft.sbs", "4ca2d1");
    EXPECT_EQ(flight.format, Format("SBS-1"));
    const Recording& recording = flight.recording;
    EXPECT_EQ(recording.times, (std::vector<double>{0, 1, 2}));
    EXPECT_FALSE(recording.startEpoch);  // the receiver's clock, in no known zone
    EXPECT_EQ(recording.heightDatum, HeightDatum::pressure);
    // The log has feet and the recording metres. ParseSbsLine, tested below, still gives the feet
    // as they stand, so the conversion comes after it.
    EXPECT_EQ(Column(recording, &Pose::elevation),
              (std::vector<double>{35000 * kFoot, 35025 * kFoot, 35050 * kFoot}));
    EXPECT_EQ(Column(recording, &Pose::longitude), (std::vector<double>{-6.2, -6.23, -6.26}));
    // Type 4 at 0.5 s and 2.6 s: the position at 2 s is nearer the second.
    EXPECT_EQ(Column(recording, &Pose::heading), (std::vector<double>{275, 280, 280}));
    EXPECT_TRUE(recording.hasHeading);
    EXPECT_FALSE(recording.hasRoll);
    // The same log does give a warning when the other aircraft is chosen below: skipped positions
    // are reported just for the aircraft being played.
    EXPECT_TRUE(flight.warnings.empty());

    // The other aircraft by its callsign (from a type 1 message): its surface position is a
    // ground fix, its airborne one has no altitude.
    LoadedFlight surface = Load("sbs1-two-aircraft.sbs", "baw123");
    EXPECT_EQ(surface.recording.groundRows, (std::vector<std::size_t>{0}));
    // One of its two positions is left: the airborne one is dropped for want of a height, while
    // the surface one is kept and marked as ground.
    EXPECT_EQ(surface.recording.poses.size(), 1u);
    EXPECT_EQ(surface.warnings,
              (std::vector<std::string>{
                  "sbs1-two-aircraft.sbs:11: skipped 1 airborne position without a barometric "
                  "altitude (the first here), as the track's heights are barometric"}));
}

TEST(SbsReader, OneLineAtATime) {
    // The generated time is 12:00:01.250 and the logged one 12:00:01.300, so the result shows
    // which of the two is used.
    const std::string position =
        "MSG,3,1,1,4CA2D1,1,2024/05/01,12:00:01.250,2024/05/01,12:00:01.300,,35000,,,53.4,-6.2,"
        ",,0,0,0,0";
    // The carriage return is what a CRLF file leaves when split at its line feeds. It sits behind
    // the last field, and the line must parse all the same.
    SbsLine parsed = ParseSbsLine(position + "\r");
    // This check is fatal because the lines below read through message, which is empty when the
    // line was refused; error then says why.
    ASSERT_TRUE(parsed.message) << parsed.error;
    EXPECT_EQ(parsed.message->type, 3);
    EXPECT_EQ(parsed.message->address, "4ca2d1");
    // This is the generated time, read as if it were UTC: 2024-05-01 12:00:00 is 1714564800, and
    // 1.25 s are added. The zone is not really known, so the recording above has no start epoch.
    EXPECT_EQ(parsed.message->time, 1714564801.25);
    EXPECT_EQ(parsed.message->altitude, 35000);
    EXPECT_EQ(parsed.message->latitude, 53.4);
    EXPECT_FALSE(parsed.message->onGround);
    // An empty field stays unset. Read as 0 it would be a track due north.
    EXPECT_FALSE(parsed.message->track);

    // Decoders that stop after the times; messages that are no MSG and blank lines.
    SbsLine shortest = ParseSbsLine("MSG,8,1,1,4CA2D1,1,2024/05/01,12:00:01.250");
    ASSERT_TRUE(shortest.message) << shortest.error;
    EXPECT_EQ(shortest.message->type, 8);
    // Neither a message nor an error is the third outcome of a parse: such lines can be passed
    // over, while an error refuses the whole file.
    for (const char* none : {"", "  \r", "STA,,5,179,400AE7,10103,2008/11/28,14:58:51.153",
                             "CLK,,,,,,2024/05/01,12:00:00.000", "SEL,,496,2286,4CA4E5"}) {
        SCOPED_TRACE(none);
        SbsLine line = ParseSbsLine(none);
        EXPECT_FALSE(line.message);
        EXPECT_EQ(line.error, "");
    }
}

TEST(SbsReader, BadFilesAreRefusedByTheirLine) {
    auto sbs = [](const std::string& fields) {
        return "MSG,3,1,1,4CA2D1,1,2024/05/01,12:00:01.000,,,,1000,,,48,11,,,,,,0\n" + fields +
               "\n";
    };
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    // Values are quoted as the file spells them, so 4CA2D1X, refused for its seventh character,
    // keeps its capitals. The case with 7 fields is one short of the shortest message accepted
    // above. The altitude 1o00 has a letter o where a zero belongs.
    const Case cases[] = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Refusal(c.bytes, c.name), c.message);
    }
}

}  // namespace
}  // namespace posesend
