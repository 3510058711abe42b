// The table dialects: exports and logs whose header says which program or device wrote them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlightFixtures.h"
#include "TableReader.h"
#include "TimeText.h"

namespace posesend {
namespace {

using namespace testing_flights;

// Metres in a foot: 1975 ft is 601.98 m.
constexpr double kFeet = 0.3048;

// One expected fix in the recording's own units: seconds from the start, degrees and metres.
struct Row {
    double time, latitude, longitude, elevation, heading, pitch, roll;
};

// Both sizes are checked first because the loop indexes poses and times alike. A failed ASSERT
// leaves only this function, so the caller's remaining checks still run. Times are allowed 1e-6 s
// because doubles near 1.7e9 epoch seconds lie about 2.4e-7 apart, and a difference of two such
// times is no finer. Elevations are allowed a millimetre.
void expectRows(const Recording& recording, const std::vector<Row>& rows) {
    ASSERT_EQ(recording.poses.size(), rows.size());
    ASSERT_EQ(recording.times.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const Pose& pose = recording.poses[i];
        EXPECT_NEAR(recording.times[i], rows[i].time, 1e-6);
        EXPECT_NEAR(pose.latitude, rows[i].latitude, 1e-9);
        EXPECT_NEAR(pose.longitude, rows[i].longitude, 1e-9);
        EXPECT_NEAR(pose.elevation, rows[i].elevation, 1e-3);
        EXPECT_NEAR(pose.heading, rows[i].heading, 1e-9);
        EXPECT_NEAR(pose.pitch, rows[i].pitch, 1e-9);
        EXPECT_NEAR(pose.roll, rows[i].roll, 1e-9);
    }
}

// Gives the epoch seconds of an ISO date-time, as 1714564800 for 2024-05-01T12:00:00Z.
double utc(const char* text) {
    return ParseIsoDateTime(text).value();
}

TEST(TableDialects, ReadsEachExportAsItsProgramWritesIt) {
    // Flightradar24's altitude is in feet, 0 on the ground; Direction is the true track.
    const std::vector<Row> flightradar = {{0, 47.26, 11.35, 0, 262, 0, 0},
                                          {12, 47.2605, 11.3505, 1975 * kFeet, 265, 0, 0},
                                          {42, 47.261, 11.351, 3050 * kFeet, 271, 0, 0}};
    struct Case {
        const char* fixture;
        FlightFormat format;
        std::vector<Row> rows;
        // Empty when the file gives times without a date, as in the X-Plane case; the recording
        // must then have no start epoch either.
        std::optional<double> epoch;
        bool attitude;  // pitch and roll from the file
        std::vector<std::string> warnings;
    };
    // Row times count from the first row with a position. The G1000 log starts at 23:59:58 local
    // time on 31 December, which is 07:59:58 UTC on 1 January, and its third row, 3 s later, falls
    // on the next local day. Date, time and offset therefore have to be joined before times are
    // subtracted.
    const Case cases[] = {
        {"fr24-export.csv",
         Format("Flightradar24"),
         flightradar,
         utc("2024-05-01T12:00:00Z"),
         false,
         {}},
        {"fr24-older-export.csv",
         Format("Flightradar24"),
         flightradar,
         utc("2024-05-01T12:00:00Z"),
         false,
         {}},
        // A spreadsheet split Position into two columns: the altitude is still in feet.
        {"fr24-split-position.csv",
         Format("Flightradar24"),
         flightradar,
         utc("2024-05-01T12:00:00Z"),
         false,
         {}},
        // A short metadata row above the header; the course is unknown (-1) at first and
        // takes the first one known.
        {"foreflight-track.csv",
         Format("ForeFlight"),
         {{0, 47.26, 11.35, 600, 92, 2.1, 0},
          {1, 47.2605, 11.3505, 610, 92, 4, -3.5},
          {2.5, 47.261, 11.351, 620, 95, 5.5, -5}},
         1730384822.975,
         true,
         {}},
        // Local midnight at UTC-08:00; HDG 228.5 with a west variation of 12.8 is 215.7 true.
        {"garmin-g1000.csv",
         Format("Garmin"),
         {{0, 47.26, 11.35, 600, 215.7, 1.5, -2},
          {1, 47.2605, 11.3505, 610, 215.8, 2.5, -4},
          {3, 47.261, 11.351, 620, 215.9, 3.5, -6}},
         utc("2025-01-01T07:59:58Z"),
         true,
         {"garmin-g1000.csv:4: skipped 2 rows without a position, written before the GPS had "
          "a fix (the first here)"}},
        // East of the agonic line the variation is added the other way, past north.
        {"garmin-txi.csv",
         Format("Garmin"),
         {{0, 47.26, 11.35, 600, 90, 1, 2},
          {1, 47.2605, 11.3505, 610, 1.2, 1, 2},
          {2.5, 47.261, 11.351, 620, 359.6, 1, 2}},
         utc("2024-05-01T12:00:00Z"),
         true,
         {}},
        // The true heading, not the magnetic one; no date.
        {"xplane-data.txt",
         Format("X-Plane-Data"),
         {{0, 47.26, 11.35, 600, 90, 2, -10},
          {1, 47.2605, 11.3505, 610, 91, 2.5, -11},
          {2.5, 47.261, 11.351, 620, 92, 3, -12}},
         std::nullopt,
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        LoadedFlight flight = loadFixture(c.fixture);
        EXPECT_EQ(flight.format, c.format);
        // Recognition is also checked on the text by itself, apart from loading.
        EXPECT_EQ(DetectFormat(fixtureText(c.fixture), ""), c.format);
        expectRows(flight.recording, c.rows);
        // First both must have an epoch or both lack one, and only then are the values compared.
        // EXPECT does not stop the test, so the condition below keeps an empty optional from being
        // read.
        EXPECT_EQ(flight.recording.startEpoch.has_value(), c.epoch.has_value());
        if (c.epoch && flight.recording.startEpoch) {
            EXPECT_NEAR(*flight.recording.startEpoch, *c.epoch, 1e-6);
        }
        EXPECT_TRUE(flight.recording.hasHeading);
        // Where attitude is false, the zeros for pitch and roll in the expected rows are fillers
        // and must not be marked as angles from the file.
        EXPECT_EQ(flight.recording.hasPitch, c.attitude);
        EXPECT_EQ(flight.recording.hasRoll, c.attitude);
        // An empty list also proves that columns such as Speed, which a plain table would report
        // as unknown, raise no warning in a known dialect.
        EXPECT_EQ(flight.warnings, c.warnings);
        // Flightradar24's altitude is barometric, and its 0 ft is a fix on the ground: the
        // heights stage places both.
        bool flightradar24 = c.format == Format("Flightradar24");
        EXPECT_EQ(flight.recording.heightDatum,
                  flightradar24 ? HeightDatum::pressure : HeightDatum::seaLevel);
        // Here {0} is a list holding row 0, not a list of no elements, and {} is the empty one.
        EXPECT_EQ(flight.recording.groundRows,
                  flightradar24 ? std::vector<std::size_t>{0} : std::vector<std::size_t>{});
    }
}

TEST(TableDialects, OnlyTheFullSignatureMakesADialect) {
    struct Case {
        const char* name;
        std::string text;
        FlightFormat format;
    };
    // A dialect changes what the cells mean: Flightradar24's Altitude is in feet and a plain
    // table's in metres, so a wrong guess would put heights off by a factor of about 3.28.
    // Anything short of a full signature falls back to "table". The case of the names does not
    // count, while a missing column, metadata row or #airframe_info line does.
    const Case cases[] = {
        {"Flightradar24 without Speed and Direction",
         "Timestamp,Callsign,Latitude,Longitude,Altitude\n1714564800,X,47,11,1000\n",
         Format("table")},
        {"Flightradar24 names in another case",
         "timestamp,callsign,latitude,longitude,altitude,speed,direction\n"
         "1714564800,X,47,11,1000,100,90\n",
         Format("Flightradar24")},
        {"ForeFlight's columns on line 1, without the metadata",
         "Timestamp,Latitude,Longitude,Altitude,Course,Speed,Bank,Pitch,Horizontal Error,"
         "Vertical Error\n1730384822.975,47,11,100,90,1,0,0,1,1\n",
         Format("table")},
        {"Garmin's names without the #airframe_info line",
         "Lcl Date,Lcl Time,UTCOfst,Latitude,Longitude,AltMSL\n"
         "2024-05-01,12:00:00,+00:00,47,11,100\n",
         Format("table")},
        {"Data.txt without its altitude",
         "\n   _totl,_time |    __lat,__deg |    __lon,__deg | \n"
         "      1.00000 |     47.00000 |     11.00000 | \n",
         Format("table")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectFormat(c.text, ""), c.format);
    }

    // The feet of Flightradar24's older export with Position split in two, fixed at last; a
    // plain table with the same names keeps its metres.
    Recording split = ParseFlight(fixtureText("fr24-split-position.csv"), "f.csv", "").recording;
    // The cell holds 3050 ft, and 3050 times 0.3048 is 929.64 m.
    EXPECT_NEAR(split.poses[2].elevation, 929.64, 1e-9);
    Recording plain =
        ParseFlight("Timestamp,Latitude,Longitude,Altitude\n0,47,11,1000\n", "f.csv", "").recording;
    // Without Callsign, Speed and Direction there is no dialect, so the 1000 is taken as metres.
    EXPECT_EQ(plain.poses[0].elevation, 1000);
    // Lacking Speed and Direction, this is a plain table, in which Timestamp and UTC compete for
    // the time. The dialect's full header in the next test has both and takes its time from
    // Timestamp.
    EXPECT_EQ(readError("Timestamp,UTC,Callsign,Latitude,Longitude,Altitude\n", "f.csv"),
              "f.csv:1: columns \"Timestamp\" and \"UTC\" are both the time");
}

TEST(TableDialects, RefusesBadFilesNamingTheLine) {
    const std::string flightradar = "Timestamp,UTC,Callsign,Position,Altitude,Speed,Direction\r\n";
    const std::string foreFlight =
        "Pilot,Tail Number\nA. Pilot,OE-KLT\n"
        "Timestamp,Latitude,Longitude,Altitude,Course,Speed,Bank,Pitch,Horizontal Error,"
        "Vertical Error\n";
    const std::string garmin =
        "#airframe_info, log_version=\"1.03\"\n#yyy-mm-dd, hh:mm:ss, hh:mm, degrees, degrees, "
        "ft msl, deg, deg\n"
        "  Lcl Date, Lcl Time, UTCOfst,   Latitude,   Longitude,  AltMSL,    HDG,  MagVar\n";
    const std::string dataTxt =
        "\r\n  _totl,_time |   __lat,__deg |   __lon,__deg |   __alt,ftmsl | \r\n";
    struct Case {
        std::string text;
        std::string message;
    };
    // A UTC cell of "x" does no harm: that case is refused for its Timestamp, which goes back from
    // 1714564812 to 1714564800. A Garmin row that lacks latitude, longitude and altitude together
    // is skipped, as before a GPS fix, and a file with no other rows has no position. A row that
    // lacks the latitude alone is refused. The UTC offset needs its minutes, so -7 does not parse.
    const Case cases[] = {
        {flightradar + "1714564800,2024-05-01T12:00:00Z,X,\"47.26\",0,0,90\r\n",
         "f.csv:2: column \"Position\": \"47.26\" is not a position written as "
         "\"latitude,longitude\""},
        {flightradar + "1714564800,2024-05-01T12:00:00Z,X,\"91,11.35\",0,0,90\r\n",
         "f.csv:2: column \"Position\": 91 is outside -90 to 90"},
        {flightradar + "1714564800,2024-05-01T12:00:00Z,X,\"47,11\",,0,90\r\n",
         "f.csv:2: column \"Altitude\" is empty"},
        {flightradar + "2024-05-01T12:00:00Z,2024-05-01T12:00:00Z,X,\"47,11\",0,0,90\r\n",
         "f.csv:2: column \"Timestamp\": \"2024-05-01T12:00:00Z\" is not a number"},
        {flightradar + "1714564812,x,X,\"47,11\",0,0,90\r\n1714564800,x,X,\"47,11\",0,0,90\r\n",
         "f.csv:3: the time goes back 12 s from the row before"},
        {"Timestamp,Callsign,Position,Latitude,Altitude,Speed,Direction\n",
         "f.csv:1: columns \"Position\" and \"Latitude\" are both the latitude"},
        {"Timestamp,Callsign,Latitude,Altitude,Speed,Direction\n",
         "f.csv:1: the header names no longitude column"},
        {foreFlight, "f.csv:3: only a header line and no rows below it"},
        {foreFlight + "1730384822.975,47.26,11.35,abc,-1,0,0,0,4,6\n",
         "f.csv:4: column \"Altitude\": \"abc\" is not a number"},
        {foreFlight + "1730384822.975,47.26,11.35,100,-1,0,0\n",
         "f.csv:4: found 7 fields, the header on line 3 names 10"},
        {garmin + "2024-05-01, 14:00:00, -7, 47.26, 11.35, 1000, 90, 3\n",
         "f.csv:4: the local date, time and UTC offset \"2024-05-01 14:00:00 -7\" do not parse "
         "as 2024-05-01, 12:00:00 and -07:00"},
        {garmin + "2024-05-01, 14:00:00, +02:00, , 11.35, 1000, 90, 3\n",
         "f.csv:4: column \"Latitude\" is empty"},
        {garmin + "2024-05-01, 14:00:00, +02:00, , , , 90, 3\n", "f.csv: no row has a position"},
        {garmin + "2024-05-01, 14:00:01, +02:00, 47, 11, 1000, 90, 3\n"
                  "2024-05-01, 14:00:00, +02:00, 47, 11, 1000, 90, 3\n",
         "f.csv:5: the time goes back 1 s from the row before"},
        {dataTxt + "      1.00000 |      47.00000 |      11.00000 |           nan | \r\n",
         "f.csv:3: column \"__alt,ftmsl\": \"nan\" is not a finite number"},
        {dataTxt + "      1.00000 |      47.00000 | \r\n",
         "f.csv:3: found 3 fields, the header on line 2 names 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error = readError(c.text, "f.csv");
        // With a start position of 0, rfind can match only at the very beginning. The expected
        // text may thus be the first part of a longer error, which is printed in full on failure.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST(TableDialects, AMagneticHeadingWithoutItsVariationIsNotPlayed) {
    LoadedFlight flight = ParseFlight(
        "#airframe_info, log_version=\"1.03\"\n#units\n"
        "Lcl Date, Lcl Time, UTCOfst, Latitude, Longitude, AltMSL, HDG\n"
        "2024-05-01, 14:00:00, +02:00, 47.26, 11.35, 1000, 90\n",
        "f.csv", "");
    // The 90 in the row is not used, because a magnetic heading differs from the true one by the
    // local variation: 12.8 degrees in the G1000 fixture above.
    EXPECT_FALSE(flight.recording.hasHeading);
    EXPECT_EQ(flight.warnings,
              (std::vector<std::string>{"f.csv:3: column \"HDG\" is magnetic and no column gives "
                                        "the variation: the heading is derived from the track"}));
}

}  // namespace
}  // namespace posesend
