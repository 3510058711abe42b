/*
 * Checks how plain text tables become recordings: first rows of six bare numbers, which go by
 * their position, then tables whose header names the columns in any order. The tests hand text to
 * ParseFlight, or a fixture to loadFixture, and compare the poses, the times counted from the
 * first row, the flags for the angles given and the warnings. Refused tables go through readError,
 * and the error must name the file and, where there is one, the line at fault. The last test
 * bounds the memory that a large or odd text can claim. No state is shared, so the tests can run
 * in any order.
 */
#include "FlightReader.h"

#include "FlightFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace posesend {

// Found by argument-dependent lookup, so it must sit in the namespace of Pose.
void PrintTo(const Pose& pose, std::ostream* out) {
    *out << FormatPoseText(pose);
}

namespace {

// Returns just the poses and drops times and warnings. A refusal passes through as a
// PoseSendError, which the header test below catches.
std::vector<Pose> parseFlightText(std::string_view text, const std::string& name) {
    return ParseFlight(text, name, name).recording.poses;
}

TEST(TableReader, ReadsEveryLayoutOfPoseLines) {
    // The values stand in the order of a pose line: roll, pitch, heading, latitude, longitude,
    // elevation.
    const Pose first{0, 0, 298, 37.6188, -122.375, 4};
    const Pose second{-2.5, 1, 270, 47.26, 11.35, 600};
    struct Case {
        const char* name;
        const char* text;
    };
    // Each text holds the same two poses. A # ends the content of its line wherever it stands, so
    // the remark behind a row is dropped as well. Numbers may be spelled differently: 2.98e2 is
    // 298, -25e-1 is -2.5 and 6E2 is 600.
    const Case cases[] = {
        {"spaces", "0 0 298 37.6188 -122.375 4\n-2.5 1 270 47.26 11.35 600\n"},
        {"runs of blanks and tabs",
         "  0\t0   298 37.6188\t\t-122.375 4  \n-2.5 1 270 47.26 11.35 600"},
        {"commas", "0,0,298,37.6188,-122.375,4\n-2.5, 1 ,270 , 47.26,11.35,600\n"},
        {"header",
         "roll,pitch,heading,lat,lon,elev\n0,0,298,37.6188,-122.375,4\n"
         "-2.5,1,270,47.26,11.35,600\n"},
        {"comments and blank lines",
         "# recorded at SFO\n\n   \n# roll pitch heading\n"
         "0 0 298 37.6188 -122.375 4 # lined up\n\n"
         "-2.5 1 270 47.26 11.35 600\n#end"},
        {"header after comments",
         "# flight\nroll pitch heading lat lon elev\n"
         "0 0 298 37.6188 -122.375 4\n-2.5 1 270 47.26 11.35 600\n"},
        {"CRLF line ends",
         "roll,pitch,heading,lat,lon,elev\r\n0,0,298,37.6188,-122.375,4\r\n"
         "-2.5,1,270,47.26,11.35,600\r\n"},
        {"plus signs and exponents",
         "+0 0e0 2.98e2 37.6188 -122.375 +4.0\n"
         "-25e-1 1 270 47.26 11.35 6E2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact, because the cells are already in the pose's own units and
        // nothing is converted.
        EXPECT_EQ(parseFlightText(c.text, "flight.csv"), (std::vector<Pose>{first, second}));
    }
}

TEST(TableReader, OnlyTheFirstLineCanBeAHeader) {
    try {
        parseFlightText(
            "roll pitch heading lat lon elev\n1 2 3 4 5 6\nroll pitch heading lat lon elev\n",
            "f.txt");
        // Reached only when nothing was thrown; without it, a reader that accepts the second
        // header would pass the test.
        ADD_FAILURE() << "a second header was accepted";
    } catch (const PoseSendError& error) {
        EXPECT_STREQ(error.what(), "f.txt:3: column \"roll\": \"roll\" is not a number");
    }
}

}  // namespace
}  // namespace posesend

namespace posesend {
namespace {

using namespace testing_flights;

TEST(TableReader, ReadsColumnsByTheirNamesInAnyOrder) {
    // Every case is the same two rows: 1.5 s apart, at 47.26 11.35 600 m and 47.27 11.36 610 m.
    struct Case {
        const char* name;
        std::string text;
        // Stays true for the cases with a time column; only the last case sets it to false.
        bool timed = true;
    };
    // Different units, zones and starting times must come to the same rows: 1500 ms is 1.5 s, 10
    // and 11.5 become 0 and 1.5, 14:00:01.5+02:00 is 12:00:01.5Z, and 1968.503937 ft is 600 m. The
    // names alt_agl and time_local are not taken for the elevation and the time beside them. Two
    // quotes inside a quoted cell stand for one, so the pilot "Ace", X is still a single cell in
    // spite of its comma.
    const Case cases[] = {
        {"commas, any order", "lon,alt,time,lat\n11.35,600,10,47.26\n11.36,610,11.5,47.27\n"},
        {"semicolons and decimal points",
         "Time;Latitude;Longitude;Elevation\n"
         "0;47.26;11.35;600\n1.5;47.27;11.36;610\n"},
        {"tabs, quoted cells",
         "\"t\"\t\"lat\"\t\"lng\"\t\"msl\"\n"
         "0\t47.26\t11.35\t600\n1.5\t47.27\t11.36\t610\n"},
        {"blanks with units apart",
         "time (s)   lat  long   alt (ft)\n"
         "0 47.26 11.35 1968.503937\n1.5 47.27 11.36 2001.312336\n"},
        {"units in brackets and suffixes",
         "time[ms],lat[deg],lon (deg),alt_m\n"
         "0,47.26,11.35,600\n1500,47.27,11.36,610\n"},
        {"angles in radians",
         "seconds,latitude (rad),longitude (rad),altitude (m)\n"
         "0,0.8248426044925201,0.1980948701013564,600\n1.5,0.8250171374177196,0.19826940302655582,"
         "610\n"},
        {"ISO date-times with zones",
         "timestamp,lat,lon,alt\n"
         "2024-05-01T12:00:00Z,47.26,11.35,600\n"
         "2024-05-01T14:00:01.5+02:00,47.27,11.36,610\n"},
        {"times of day", "utc,lat,lon,alt\n12:00:00,47.26,11.35,600\n12:00:01.5,47.27,11.36,610\n"},
        {"the zone and the reference beside the unit",
         "Time (UTC);Lat;Lon;Altitude (m MSL)\n12:00:00;47.26;11.35;600\n"
         "12:00:01.5;47.27;11.36;610\n"},
        {"unknown columns ignored, even empty ones",
         "time,speed,lat,lon,alt_agl,alt,time_local\n"
         "0,,47.26,11.35,1,600,x\n1.5,50,47.27,11.36,,610,y\n"},
        {"a quoted cell with the separator in it",
         "time,pilot,lat,lon,alt\n0,\"Smith, J.\",47.26,11.35,600\n"
         "1.5,\"\"\"Ace\"\", X\",47.27,11.36,610\n"},
        {"no time column", "lat,lon,elev\n47.26,11.35,600\n47.27,11.36,610\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording recording = ParseFlight(c.text, "f.csv", "").recording;
        // Fatal, because the checks below index both rows.
        ASSERT_EQ(recording.poses.size(), 2u);
        // The tolerances leave room for radians and feet. The altitude 1968.503937 ft is given to
        // six decimals, which puts it within about 1.5e-7 m of 600.
        EXPECT_NEAR(recording.poses[0].latitude, 47.26, 1e-8);
        EXPECT_NEAR(recording.poses[1].longitude, 11.36, 1e-8);
        EXPECT_NEAR(recording.poses[0].elevation, 600, 1e-6);
        EXPECT_NEAR(recording.poses[1].elevation, 610, 1e-6);
        if (c.timed) {
            EXPECT_EQ(recording.times, (std::vector<double>{0, 1.5}));
        } else {
            EXPECT_TRUE(recording.times.empty());
        }
        // No case has a column for an angle, so none may be marked as coming from the file.
        EXPECT_FALSE(recording.hasHeading || recording.hasPitch || recording.hasRoll);
    }

    // Angles under other names: bank is the roll and theta the pitch, so the pose below begins
    // with -10, 2, 350.
    Recording withAttitude =
        ParseFlight("bank,theta,true_heading,lat,lon,alt\n-10,2,350,47,11,600\n", "f.csv", "")
            .recording;
    EXPECT_TRUE(withAttitude.hasRoll && withAttitude.hasPitch && withAttitude.hasHeading);
    EXPECT_EQ(withAttitude.poses[0], (Pose{-10, 2, 350, 47, 11, 600}));

    // All the ignored columns share one warning, in the order of the header. alt_agl is among them
    // and does not clash with alt, whereas alt and altitude together are refused further down.
    LoadedFlight ignoring = ParseFlight("t,lat,lon,alt,speed,alt_agl\n0,1,2,3,4,5\n", "f.csv", "");
    EXPECT_EQ(ignoring.warnings, (std::vector<std::string>{
                                     "f.csv:1: ignoring the columns it does not know: \"speed\", "
                                     "\"alt_agl\""}));
}

TEST(TableReader, ReadsTheQuirksOfRealFiles) {
    LoadedFlight bom = loadFixture("csv-byte-order-mark.csv");
    expectTrack(bom.recording, kShortHop);
    // A byte-order mark left on the first name would make that column unknown; the empty list
    // shows that it was taken off.
    EXPECT_TRUE(bom.warnings.empty());

    LoadedFlight repeated = loadFixture("csv-repeated-times.csv");
    expectTrack(repeated.recording, kShortHop);
    // One warning counts all three skipped rows and gives the line of the first, instead of one
    // warning for each row.
    EXPECT_EQ(repeated.warnings,
              (std::vector<std::string>{
                  "csv-repeated-times.csv:1: ignoring the columns it does not know: \"speed\"",
                  "csv-repeated-times.csv:3: skipped 3 rows with the same time as the row before "
                  "(the first here)"}));

    // 23:59:59 to 00:00:01 is two seconds later, the next day; altitudes in feet.
    LoadedFlight midnight = loadFixture("csv-midnight.csv");
    EXPECT_EQ(midnight.recording.times, (std::vector<double>{0, 0.5, 2}));
    EXPECT_NEAR(midnight.recording.poses[0].elevation, 600, 1e-3);
    // Times of day carry no date, so there is no moment at which the recording could be said to
    // start.
    EXPECT_FALSE(midnight.recording.startEpoch);

    // Carriage returns alone end its lines, as old spreadsheets on the Mac write them.
    LoadedFlight oneLine = loadFixture("csv-one-long-line.csv");
    EXPECT_EQ(oneLine.recording.times, (std::vector<double>{0, 1}));

    // A one-line file of six numbers is a pose, not a header.
    EXPECT_EQ(ParseFlight("0 0 298 37.6188 -122.375 4", "f", "").recording.poses.size(), 1u);
}

// A table without heights still has its track: it is read, and says why it has no heights,
// so that --elevation-offset can give them.
TEST(TableReader, ATableWithoutElevationsIsReadAndSaysSo) {
    LoadedFlight flight = ParseFlight("time,lat,lon\n0,47,11\n1,47.001,11\n", "f.csv", "");
    ASSERT_EQ(flight.recording.poses.size(), 2u);
    EXPECT_EQ(flight.recording.poses[1].latitude, 47.001);
    // Fatal, since message and line are read through it below. Missing heights are noted in the
    // recording and not thrown, unlike a missing latitude or longitude, which the next test
    // expects to be refused.
    ASSERT_TRUE(flight.recording.heightsMissing);
    EXPECT_EQ(flight.recording.heightsMissing->message, "the header names no elevation column");
    EXPECT_EQ(flight.recording.heightsMissing->line, 1);
    EXPECT_FALSE(
        ParseFlight("time,lat,lon,alt\n0,47,11,5\n", "f.csv", "").recording.heightsMissing);
}

TEST(TableReader, RefusesBadTablesNamingTheLine) {
    struct Case {
        std::string text;
        std::string message;
    };
    // A step from 12:00:00 to 11:00:00 goes back 3600 s and is not taken for a new day, unlike
    // 23:59:59 to 00:00:01 above. Ranges are checked after conversion: 1e37 rad is about 5.7e38
    // degrees, over the float limit of 3.4e38, and 1e306 h is 3.6e309 s, more than a double holds.
    // Angles out of range are collected, so two bad rolls make one error of two lines. A long cell
    // is quoted by its first 24 characters and its length.
    const Case cases[] = {
        {"time,lon,alt\n0,11,600\n", "f.csv:1: the header names no latitude column"},
        {"time,lat,alt\n0,47,600\n", "f.csv:1: the header names no longitude column"},
        {"time,lat,lon,alt,altitude\n0,47,11,1,2\n",
         "f.csv:1: columns \"alt\" and \"altitude\" are both the elevation"},
        {"time,lat,lon,alt (furlongs)\n0,47,11,1\n",
         "f.csv:1: column \"alt (furlongs)\": unknown unit \"furlongs\""},
        {"time,lat,lon,alt (ft AGL)\n0,47,11,1\n",
         "f.csv:1: column \"alt (ft AGL)\": unknown unit \"ft agl\""},
        {"time,lat,lon,alt [deg]\n0,47,11,1\n",
         "f.csv:1: column \"alt [deg]\": the unit \"deg\" is not one for elevation"},
        {"time,lat,lon,alt\n0,47,11,600\n1,47,,600\n", "f.csv:3: column \"lon\" is empty"},
        {"time,lat,lon,alt\n0,47,11,600\n1,47,11\n",
         "f.csv:3: found 3 fields, the header on line 1 names 4"},
        {"time,lat,lon,alt\n0,47,11,600\n1,47,11,6,00\n",
         "f.csv:3: found 5 fields, the header on line 1 names 4 (a decimal comma splits"},
        {"time,lat,lon,alt\n0,47,11,600,\n1,47,11,600,\n",
         "f.csv:2: found 5 fields, the header on line 1 names 4 (the row ends in a \",\" that "
         "the header does not end in)"},
        {"time;lat;lon;alt\n0;47,5;11;600\n",
         "f.csv:2: column \"lat\": \"47,5\" has a decimal comma: write 47.5"},
        {"time,lat,lon,alt\n0,47,11,600\n5,47,11,600\n4.5,47,11,600\n",
         "f.csv:4: the time goes back 0.5 s from the row before"},
        {"utc,lat,lon,alt\n12:00:00,47,11,600\n11:00:00,47,11,600\n",
         "f.csv:3: the time goes back 3600 s from the row before"},
        {"time,lat,lon,alt\n2024-05-01T12:00:00Z,47,11,600\n2024-05-01T12:00:01Q,47,11,600\n",
         "f.csv:3: column \"time\": the time \"2024-05-01T12:00:01Q\" does not parse as a date"},
        {"time,lat,lon,alt\n12:00:00,47,11,600\n12:61:00,47,11,600\n",
         "f.csv:3: column \"time\": the time \"12:61:00\" does not parse as a time of day"},
        {"time,lat,lon,alt\n0,47,11,600\n1,47,11,inf\n",
         "f.csv:3: column \"alt\": \"inf\" is not a finite number"},
        {"time,lat,lon,alt\n0,91,11,600\n", "f.csv:2: column \"lat\": 91 is outside -90 to 90"},
        // Angles the pose plug-in would drop, refused as they are read rather than sent.
        {"time,lat,lon,alt,roll\n0,47,11,600,0\n1,47,11,600,1e39\n",
         "f.csv:3: column \"roll\": 1e39 is outside -3.4028234663852886e38 to "
         "3.4028234663852886e38, the float the pose plug-in reads"},
        {"time,lat,lon,alt,roll\n0,47,11,600,1e308\n6,47,11,600,-1e308\n",
         "f.csv:2: column \"roll\": 1e308 is outside -3.4028234663852886e38 to "
         "3.4028234663852886e38, the float the pose plug-in reads\npose-send: f.csv:3: column "
         "\"roll\": -1e308 is outside"},
        {"time,lat,lon,alt,heading (rad)\n0,47,11,600,1e37\n",
         "f.csv:2: column \"heading (rad)\": 1e37 is outside"},
        {"0 4e38 0 47 11 600\n", "f.csv:1: field 2 (pitch): 4e38 is outside"},
        {"time (h),lat,lon,alt\n1e306,47,11,1\n",
         "f.csv:2: column \"time (h)\": \"1e306\" is not a finite number"},
        {"time,lat,lon,alt\n0,47,11," + std::string(5000, '9') + "\n",
         "f.csv:2: column \"alt\": \"999999999999999999999999...\" (5000 characters) is not a "
         "finite number"},
        {"\xef\xbb\xbf"
         "lat,lon,alt\n",
         "f.csv:1: only a header line and no rows below it"},
        {"", "f.csv is empty: it holds no flight to play"},
    };
    for (const Case& c : cases) {
        // Cut to 200 characters because one case holds a number of 5000 digits.
        SCOPED_TRACE(c.text.substr(0, 200));
        std::string error = readError(c.text, "f.csv");
        // Only the beginning has to match, as several expected texts stop before the advice or the
        // limits that end the message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST(TableReader, SizesNothingFromWhatTheFileClaims) {
    // Three rows and a million line breaks: room for three rows, not for a million.
    std::string text = "time,lat,lon,alt\n0,47,11,600\n1,47,11,610\n2,47,11,620\n";
    // Blank lines give no rows, so room reserved by counting line breaks would be over 300000
    // times too large.
    text.append(1000000, '\n');
    Recording recording = ParseFlight(text, "f.csv", "").recording;
    EXPECT_EQ(recording.poses.size(), 3u);
    // Capacity shows what was reserved where size shows only what was used. The bound of 100
    // leaves a vector room to grow past 3 in its own steps.
    EXPECT_LT(recording.poses.capacity(), 100u);
    EXPECT_LT(recording.times.capacity(), 100u);

    // Lines of a million cells are counted, not kept.
    const std::string commas(1000000, ',');
    // The row has 4 values and 3 commas; a million more make 1000003 commas and so 1000004 cells.
    EXPECT_EQ(readError("time,lat,lon,alt\n0,47,11,600" + commas + "\n", "f.csv"),
              "f.csv:2: found 1000004 fields, the header on line 1 names 4 (a decimal comma "
              "splits a number in two: write numbers with a \".\")");
    // A header has a limit of its own, 10000 columns, and is refused for that before any row is
    // looked at.
    EXPECT_EQ(readError("lat,lon,alt" + commas + "\n", "f.csv"),
              "f.csv:1: the header has more than 10000 columns");
    std::string ones;
    // Each 1 is followed by a blank, and the last blank makes no further cell, so the count below
    // is 500000 and not 500001.
    for (int i = 0; i < 500000; ++i) {
        ones += "1 ";
    }
    EXPECT_EQ(readError(ones, "f.csv"),
              "f.csv:1: expected 6 fields (roll pitch heading latitude longitude elevation), "
              "found 500000");
}

}  // namespace
}  // namespace posesend
