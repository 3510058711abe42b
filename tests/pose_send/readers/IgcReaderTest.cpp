/*
 * Feeds IGC logs to the flight loader and checks the poses, times, height datum, warnings and
 * refusals that come back. Logs are fixtures, short texts assembled from header lines and B
 * records, or, where the tool is installed, a file converted by GPSBabel. Much of it concerns
 * which of a fix's two altitudes is played: the choice is made for the whole file and decides the
 * datum, the warnings and what becomes of fixes without GPS. Pressure and GPS altitudes are given
 * different values in the texts, so that the elevation tells which one was taken.
 */
#include <gtest/gtest.h>

#include <string>

#include "FlightFixtures.h"
#include "Gpsbabel.h"

namespace posesend {
namespace {

using namespace testing_flights;

// Unix seconds of the first fix in the fixtures that start at noon; times in a recording count
// from there.
constexpr double kMay1Noon = 1714564800;      // 2024-05-01T12:00:00Z
// A plain fix writes minutes to three decimals, and a thousandth of a minute is 1/60000 of a
// degree, about 0.0000167. For example 4715630N is 47 degrees and 15.630 minutes, or 47.2605.
constexpr double kMinuteDigit = 1.0 / 60000;  // the last digit of DDMMmmm, in degrees

TEST(IgcReader, ReadsFixesWhateverTheQuirk) {
    const std::vector<Expected> everySecond = {
        {47.26, 11.35, 600, 0}, {47.2605, 11.3505, 610, 1}, {47.261, 11.351, 620, 2}};
    struct Case {
        const char* fixture;
        std::vector<Expected> track;
        double epoch;
        // How far a coordinate may be from the expected one, in degrees: the resolution of the
        // format, since decimal degrees do not in general fall on a step of it.
        double tolerance;
        std::string warning;
    };
    // In the midnight case the epoch is 2024-12-31T23:59:58Z and the last fix 3 s later is at
    // 00:00:01 on the next day. A B record carries no date, so the reader has to carry the day
    // over by itself for the times to keep rising.
    const Case cases[] = {
        {"igc-old-date.igc", everySecond, kMay1Noon, kMinuteDigit, ""},
        {"igc-new-date.igc", everySecond, kMay1Noon, kMinuteDigit, ""},
        {"igc-latin-1-pilot.igc", everySecond, kMay1Noon, kMinuteDigit, ""},
        {"igc-midnight.igc",
         {{47.26, 11.35, 600, 0}, {47.2605, 11.3505, 610, 1}, {47.261, 11.351, 620, 3}},
         1735689598,
         kMinuteDigit,
         ""},
        {"igc-no-gps-altitude.igc", everySecond, kMay1Noon, kMinuteDigit,
         "igc-no-gps-altitude.igc: no GPS altitudes in the file: playing the pressure altitude"},
        {"igc-repeated-fixes.igc", everySecond, kMay1Noon, kMinuteDigit,
         "igc-repeated-fixes.igc:5: skipped 2 rows with the same time as the row before (the "
         "first here)"},
        // LAD and LOD add a digit to the minutes: ten times finer than a plain fix.
        {"igc-extensions.igc",
         {{-33.94612, 151.17734, 600, 0},
          {-33.94656, 151.17778, 610, 1},
          {-33.94701, 151.17823, 620, 2}},
         kMay1Noon,
         kMinuteDigit / 10,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        LoadedFlight flight = loadFixture(c.fixture);
        EXPECT_EQ(flight.format, Format("IGC"));
        expectTrack(flight.recording, c.track, c.tolerance);
        ASSERT_TRUE(flight.recording.startEpoch);
        // Compared exactly: these epochs are whole seconds, which a double holds without rounding.
        EXPECT_EQ(*flight.recording.startEpoch, c.epoch);
        if (c.warning.empty()) {
            EXPECT_TRUE(flight.warnings.empty()) << flight.warnings.front();
        } else {
            ASSERT_EQ(flight.warnings.size(), 1u);
            // The whole warning is compared here, not just its start as for GPX, so any change of
            // wording has to be made here too.
            EXPECT_EQ(flight.warnings[0], c.warning);
        }
    }
}

// A single altitude other than 0 in the GPS column, here the 610 of the second fix, is enough for
// the column to be played throughout. With nothing but zeros there the pressure altitude is played
// instead, as a later test shows.
TEST(IgcReader, OneAltitudeForTheWholeFile) {
    // The first GPS altitude is 0 but the file has others: it stays 0, not the pressure 590,
    // so the track does not jump between two references.
    LoadedFlight flight = ParseFlight(
        "AXXX\nHFDTE010524\n"
        "B1200004715600N01121000EA0059000000\n"
        "B1200014715630N01121030EA0060000610\n",
        "f.igc", "");
    EXPECT_EQ(flight.recording.poses[0].elevation, 0);
    EXPECT_EQ(flight.recording.poses[1].elevation, 610);
    EXPECT_TRUE(flight.warnings.empty());
}

TEST(IgcReader, TheGpsAltitudeIsEllipsoidalUnlessTheHeaderSaysOtherwise) {
    // Pressure altitude 590 m, GPS altitude 600 m.
    const std::string fixes =
        "B1200004715600N01121000EA0059000600\n"
        "B1200014715630N01121030EA0059000600\n";
    struct Case {
        std::string header;
        // What the elevations are measured from; the reader reports it beside the numbers and does
        // not convert them.
        HeightDatum datum;
        double elevation;
        std::string warning;
    };
    // GEO and ELL give the same 600 and differ in the datum alone; NIL says there is no GPS
    // altitude, so the pressure's 590 is played. Short and long header names, a space, lower case
    // and a carriage return are all accepted. An unknown or unrecognised datum falls back to the
    // ellipsoid with a warning.
    const Case cases[] = {
        {"", HeightDatum::ellipsoid, 600, ""},
        {"HFALGALTGPS:ELL\n", HeightDatum::ellipsoid, 600, ""},
        {"HFALGALTGPS:GEO\n", HeightDatum::seaLevel, 600, ""},
        {"HFALG:GEO\n", HeightDatum::seaLevel, 600, ""},
        {"HFALGALTGPS: geo\r\n", HeightDatum::seaLevel, 600, ""},
        {"HFALGALTGPS:NIL\n", HeightDatum::pressure, 590, ""},
        {"HFALGALTGPS:NKN\n", HeightDatum::ellipsoid, 600,
         "f.igc:3: the GPS altitude's datum is unknown (NKN): taken as the WGS84 ellipsoid, as "
         "the IGC format has it"},
        {"HFALGALTGPS:MSL\n", HeightDatum::ellipsoid, 600,
         "f.igc:3: \"HFALGALTGPS:MSL\" names none of GEO, ELL, NKN and NIL: the GPS altitude is "
         "taken as above the WGS84 ellipsoid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        LoadedFlight flight = ParseFlight("AXXX\nHFDTE010524\n" + c.header + fixes, "f.igc", "");
        EXPECT_EQ(flight.recording.heightDatum, c.datum);
        EXPECT_EQ(flight.recording.poses[0].elevation, c.elevation);
        // Comparing the complete lists also catches a warning too many.
        EXPECT_EQ(flight.warnings, c.warning.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{c.warning});
    }

    // Without any altitude header the datum is the IGC rule's, which converters such as GPSBabel
    // do not follow: the heights stage says so (unless --heights says the datum).
    for (const std::string header : {"", "HFALGALTGPS:ELL\n", "HFALG:GEO\n", "HFALGALTGPS:NKN\n"}) {
        SCOPED_TRACE(header);
        LoadedFlight flight = ParseFlight("AXXX\nHFDTE010524\n" + header + fixes, "f.igc", "");
        if (header.empty()) {
            // The note is kept on the recording and not among the warnings: the same text, in the
            // first case above, gave an empty warning list.
            ASSERT_TRUE(flight.recording.datumByRule);
            EXPECT_EQ(flight.recording.datumByRule->message,
                      "no HFALGALTGPS header: GPS altitude taken as above the ellipsoid (the IGC "
                      "rule); --heights sea if the logger wrote sea level");
        } else {
            // Any of these headers counts as the file's own word, even NKN, which says the datum
            // is unknown and gets a warning instead of this note.
            EXPECT_FALSE(flight.recording.datumByRule);
        }
    }

    // A log without GPS altitudes plays its pressure altitude, whatever the header says.
    LoadedFlight pressure = ParseFlight(
        "AXXX\nHFDTE010524\nHFALGALTGPS:GEO\nB1200004715600N01121000EA0059000000\n", "f.igc", "");
    // The only fix has GPS altitude 0, so the file counts as having none, and GEO, which speaks of
    // GPS altitudes, has nothing to apply to.
    EXPECT_EQ(pressure.recording.heightDatum, HeightDatum::pressure);
    EXPECT_EQ(pressure.recording.poses[0].elevation, 590);
    // The rule concerns GPS altitudes, so without a header there is still no note when the
    // pressure altitude is what plays.
    EXPECT_FALSE(
        ParseFlight("AXXX\nHFDTE010524\nB1200004715600N01121000EA0059000000\n", "f.igc", "")
            .recording.datumByRule);
}

// GPSBabel writes IGC without an altitude header, its GPS altitudes at sea level: read by the
// IGC rule, and said so.
TEST(IgcReader, GpsbabelsFileHasNoAltitudeHeader) {
    // The converter is a separate program, so its absence skips the test and does not fail it.
    if (!HaveGpsbabel()) {
        GTEST_SKIP() << "gpsbabel is not installed (apt-get install gpsbabel)";
    }
    std::optional<std::string> igc = ConvertedByGpsbabel(EastboundGpx(10), "igc");
    // Conversion may give nothing; the test has to stop here because the next line dereferences
    // the result.
    ASSERT_TRUE(igc);
    LoadedFlight flight = ParseFlight(*igc, "gpsbabel.igc", "gpsbabel.igc");
    EXPECT_EQ(flight.recording.heightDatum, HeightDatum::ellipsoid);
    ASSERT_FALSE(flight.recording.poses.empty());
    // The height comes through as the number in the file: taking it as ellipsoidal by rule does
    // not shift it.
    EXPECT_EQ(flight.recording.poses[0].elevation, 1000);
    EXPECT_TRUE(flight.recording.datumByRule);
}

// The minus sign takes one of the field's five characters, so -0010 is -10. Pressure is 2 m lower
// in both fixes, which shows that negative GPS altitudes still count as GPS altitudes.
TEST(IgcReader, AltitudesMayBeNegative) {
    LoadedFlight flight = ParseFlight(
        "AXXX\nHFDTE010524\n"
        "B1200004715600N01121000EA-0012-0010\n"
        "B1200014715630N01121030EA-0011-0009\n",
        "f.igc", "");
    EXPECT_EQ(flight.recording.poses[0].elevation, -10);
    EXPECT_EQ(flight.recording.poses[1].elevation, -9);
}

// A fix with validity V has no GPS altitude (its field is often 0): it is never played, but
// interpolated in time from the valid fixes on both sides, or dropped with none on one side.
TEST(IgcReader, FixesWithoutGpsTakeTheirAltitudeFromTheValidFixesAround) {
    // The second must be a single digit: it completes the six digits of HHMMSS, and 10 or more
    // would push every later field one place to the right. The position is the same in every fix,
    // since only altitude and time matter here.
    auto fix = [](int second, char validity, const char* pressure, const char* gps) {
        return "B12000" + std::to_string(second) + "4715600N01121000E" + validity + pressure + gps +
               "\n";
    };
    const std::string head = "AXXX\nHFDTE010524\n";
    struct Case {
        std::string what;
        std::string text;
        std::vector<double> elevations;
        // Counted from the first fix that is kept, not from the first in the file.
        std::vector<double> times;
        std::string warning;
    };
    // In the first case the valid fixes are 1000 m at 0 s and 1030 m at 3 s, so the two between
    // them get 1010 and 1020. In "both" the fix at 0 s has no valid one before it and goes; the
    // one at 1 s becomes time 0, and the one at 2 s lies halfway between 1010 and 1030. Where
    // pressure is played, a V fix has a usable altitude of its own and stays.
    const Case cases[] = {
        {"two in the middle",
         head + fix(0, 'A', "00900", "01000") + fix(1, 'V', "00910", "00000") +
             fix(2, 'V', "00920", "00000") + fix(3, 'A', "00930", "01030"),
         {1000, 1010, 1020, 1030},
         {0, 1, 2, 3},
         "f.igc:4: 2 fixes without GPS (validity V, the first here): their altitude "
         "interpolated from the valid fixes around them"},
        {"at the ends",
         head + fix(0, 'V', "00900", "00000") + fix(1, 'A', "00910", "01010") +
             fix(2, 'A', "00920", "01020") + fix(3, 'V', "00930", "00000"),
         {1010, 1020},
         {0, 1},
         "f.igc:3: 2 fixes without GPS (validity V, the first here): 2 fixes with no valid fix "
         "before or after dropped"},
        {"both",
         head + fix(0, 'V', "00900", "00000") + fix(1, 'A', "00910", "01010") +
             fix(2, 'V', "00920", "00000") + fix(3, 'A', "00930", "01030"),
         {1010, 1020, 1030},
         {0, 1, 2},
         "f.igc:3: 2 fixes without GPS (validity V, the first here): their altitude "
         "interpolated from the valid fixes around them; 1 fix with no valid fix before or "
         "after dropped"},
        {"a file that plays the pressure altitude keeps them",
         head + fix(0, 'A', "00900", "00000") + fix(1, 'V', "00910", "00000") +
             fix(2, 'A', "00920", "00000"),
         {900, 910, 920},
         {0, 1, 2},
         "f.igc: no GPS altitudes in the file: playing the pressure altitude"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedFlight flight = ParseFlight(c.text, "f.igc", "");
        // Sizes must agree before the loop below indexes the poses and times.
        ASSERT_EQ(flight.recording.poses.size(), c.elevations.size());
        for (std::size_t i = 0; i < c.elevations.size(); ++i) {
            EXPECT_EQ(flight.recording.poses[i].elevation, c.elevations[i]) << i;
            EXPECT_EQ(flight.recording.times[i], c.times[i]) << i;
        }
        ASSERT_EQ(flight.warnings.size(), 1u);
        EXPECT_EQ(flight.warnings[0], c.warning);
    }
}

TEST(IgcReader, RefusesBadFilesNamingTheLine) {
    const std::string head = "AXXXABC\nHFDTE010524\n";
    // The shortest full fix, 35 characters: B, 6 of time, 8 of latitude, 9 of longitude, the
    // validity, and 5 for each altitude.
    const std::string fix = "B1200004715600N01121000EA0059000600\n";
    struct Case {
        std::string text;
        std::string message;
    };
    // 4775600N fails on its 75 minutes, not its 47 degrees. One hour back is an error, whereas the
    // step over midnight in the fixture above is a new day. In the last case, columns 36 to 59
    // make 24 digits, more than are read. Each record with a "-" inside a field would pass if the
    // field went through a parser of signed numbers.
    const Case cases[] = {
        {head + fix + "B1200014715600N0112100\n",
         "f.igc:4: B record of 22 characters, shorter than the 35 of a fix"},
        {head + fix + "B1261014715600N01121000EA0059000600\n",
         "f.igc:4: B record: the time \"126101\" is not HHMMSS"},
        {head + fix + "B1200014775600N01121000EA0059000600\n",
         "f.igc:4: B record: the latitude is out of range"},
        {head + fix + "B1200014715600X01121000EA0059000600\n",
         "f.igc:4: B record: the latitude is not written as DDMMmmmN or S"},
        {head + fix + "B1200014715600N01121000QA0059000600\n",
         "f.igc:4: B record: the longitude is not written as DDDMMmmmE or W"},
        {head + "B1300004715600N01121000EA0059000600\n" + fix,
         "f.igc:4: the time goes back 3600 s from the row before"},
        {"AXXXABC\nHFDTE320524\n" + fix, "f.igc:2: HFDTE: \"HFDTE320524\" has no date as DDMMYY"},
        {"AXXXABC\nHFDTE01\n" + fix, "f.igc:2: HFDTE: \"HFDTE01\" has no date as DDMMYY"},
        {"AXXXABC\nI013638FX\n" + fix, "f.igc:2: I record: \"I013638FX\" is cut short"},
        {head, "f.igc: no fixes (B records) in the file"},
        // Fixed fields are digits only: a "-" inside one is no sign.
        {head + fix + "B120000-500000N01121000EA0059000600\n",
         "f.igc:4: B record: the latitude is not written as DDMMmmmN or S"},
        {head + fix + "B1200014715600N-1121000EA0059000600\n",
         "f.igc:4: B record: the longitude is not written as DDDMMmmmE or W"},
        {head + fix + "B12-0014715600N01121000EA0059000600\n",
         "f.igc:4: B record: the time \"12-001\" is not HHMMSS"},
        {head + fix + "B1200014715600N01121000EA0059000-60\n",
         "f.igc:4: B record: no GPS altitude"},
        {"AXXXABC\nHFDTE-10524\n" + fix, "f.igc:2: HFDTE: \"HFDTE-10524\" has no date as DDMMYY"},
        {"AXXXABC\nI013659LAD\n" + fix,
         "f.igc:2: I record: \"3659LAD\" gives LAD 24 digits, more than the 9 read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The expected text need only be the start of the message.
        EXPECT_EQ(readError(c.text, "f.igc").rfind(c.message, 0), 0u) << readError(c.text, "f.igc");
    }
}

}  // namespace
}  // namespace posesend
