/*
 * Checks how NMEA 0183 text becomes a recording of timed poses, and which warning or error comes
 * of sentences that give none. Logs come from fixtures, from sentences built here with a valid
 * checksum, or from gpsbabel, and go through the flight loaders, once straight through ReadNmea.
 * RMC and GGA sentences of one time are joined into one fix, so the order and times of the
 * sentences in a log decide the outcome. Warnings and errors name the log and mostly a line
 * counted from 1, so adding or moving a sentence in a test's log shifts the numbers it expects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>

#include "FlightFixtures.h"
#include "Gpsbabel.h"
#include "NmeaReader.h"
#include "TimeText.h"
#include "Timeline.h"

namespace posesend {
namespace {

using namespace testing_flights;

// "$" + body + "*" and its checksum.
std::string sentence(const std::string& body) {
    // The checksum is the XOR of the bytes between "$" and "*". The cast keeps a negative char
    // from setting bits above the low eight, so the sum stays within 0 to 255.
    unsigned sum = std::accumulate(body.begin(), body.end(), 0u, [](unsigned a, char c) {
        return a ^ static_cast<unsigned char>(c);
    });
    // Room for two hex digits and the terminating null. "%02X" pads a small sum, so 7 becomes
    // "07".
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", sum);
    // The line end lets sentences be joined with + into a log of one sentence a line.
    return "$" + body + "*" + checksum + "\r\n";
}

// The first fix is at 23:59:59.5 on 31 December, so the one 0.7 s later falls at 00:00:00.2 of the
// next day and year. Times counted from the first fix have to go on rising there, not drop back by
// a day.
TEST(NmeaReader, JoinsRmcAndGgaAcrossMidnightAndTheNewYear) {
    LoadedFlight flight = loadFixture("nmea-new-year.nmea");
    EXPECT_EQ(flight.format, Format("NMEA"));
    // Fixes 0.7 and 1.5 s apart; the one between them has a wrong checksum, a void RMC and a
    // GGA without a fix.
    expectTrack(flight.recording,
                {{47.26, 11.35, 600, 0}, {47.2605, 11.3505, 610, 0.7}, {47.261, 11.351, 620, 2.2}},
                1e-9);
    // An ASSERT, since the next statement dereferences the optional.
    ASSERT_TRUE(flight.recording.startEpoch);
    EXPECT_NEAR(*flight.recording.startEpoch, ParseIsoDateTime("2024-12-31T23:59:59.5Z").value(),
                1e-6);
    // The true course, held while standing (empty).
    EXPECT_TRUE(flight.recording.hasHeading);
    EXPECT_EQ(flight.recording.poses[0].heading, 85.5);
    EXPECT_EQ(flight.recording.poses[1].heading, 90.2);
    EXPECT_EQ(flight.recording.poses[2].heading, 90.2);
    EXPECT_FALSE(flight.recording.hasPitch || flight.recording.hasRoll);
    EXPECT_EQ(flight.warnings,
              (std::vector<std::string>{
                  "nmea-new-year.nmea:8: skipped 1 sentence with a wrong checksum (the first here)",
                  "nmea-new-year.nmea:9: skipped 1 void fix (status V / quality 0: the receiver "
                  "had no fix; the first here)"}));
}

// A void fix is counted once however many of its sentences say so, and not at all when another
// sentence of its time gives the fix.
TEST(NmeaReader, VoidFixesAreCountedOncePerFix) {
    // Position, speed, course and date are the same in each sentence. Only the time and the status
    // vary, so the recorded times tell which fixes were kept.
    auto rmc = [](const char* time, const char* status) {
        return sentence(std::string("GPRMC,") + time + "," + status +
                        ",4715.6000,N,01121.0000,E,52.0,45.0,010524,,");
    };
    auto gga = [](const char* time, const char* quality) {
        return sentence(std::string("GPGGA,") + time + ",4715.6000,N,01121.0000,E," + quality +
                        ",08,0.9,600.0,M,47.0,M,,");
    };
    LoadedFlight flight = ParseFlight(
        rmc("120000", "A") + gga("120000", "1") +      // a fix
            rmc("120001", "V") + gga("120001", "0") +  // void (line 3)
            gga("120002", "0") +                       // void
            gga("120003", "1") + rmc("120003", "V") +  // given by its GGA
            rmc("120004", "V") + gga("120004", "1") +  // given by its GGA, after the void RMC
            rmc("120005", "A") + gga("120005", "1"),
        "log.nmea", "");
    EXPECT_EQ(flight.recording.times, (std::vector<double>{0, 3, 4, 5}));
    EXPECT_EQ(flight.warnings,
              (std::vector<std::string>{"log.nmea:3: skipped 2 void fixes (status V / quality 0: "
                                        "the receiver had no fix; the first here)"}));
}

TEST(NmeaReader, GgaAloneHasTimesOfDayAndRmcAloneNoHeights) {
    LoadedFlight gga = loadFixture("nmea-gga-only.nmea");
    expectTrack(gga.recording,
                {{47.26, 11.35, 600, 0}, {47.2605, 11.3505, 610, 1.5}, {-47.261, -11.351, 620, 3}},
                1e-9);
    // GGA carries a time of day but neither a date nor a course, so there is no start epoch and no
    // heading.
    EXPECT_FALSE(gga.recording.startEpoch);
    EXPECT_FALSE(gga.recording.hasHeading);
    EXPECT_TRUE(gga.warnings.empty());

    // Refused without --elevation-offset (SourceFromOptions); read with its heights at 0.
    ReadResult given = ReadNmea(fixtureText("nmea-rmc-only.nmea"));
    ASSERT_FALSE(given.failed());
    ASSERT_TRUE(given.recording.heightsMissing);
    ASSERT_EQ(given.recording.poses.size(), 2u);
    // The 45 is the course of the RMC sentence and the last value the height, 0 because no
    // sentence gave one. heightsMissing, checked above, tells that 0 from a measured height.
    EXPECT_EQ(given.recording.poses[1], (Pose{0, 0, 45, 47.2605, 11.3505, 0}));
    EXPECT_EQ(given.recording.times, (std::vector<double>{0, 1}));

    // A fix whose GGA is missing has no height where the others have one.
    LoadedFlight mixed =
        ParseFlight(sentence("GPGGA,120000,4715.6000,N,01121.0000,E,1,08,0.9,600.0,M,47.0,M,,") +
                        sentence("GPRMC,120000,A,4715.6000,N,01121.0000,E,52.0,45.0,010524,,") +
                        sentence("GPRMC,120001,A,4715.6300,N,01121.0300,E,52.0,45.0,010524,,") +
                        sentence("GPGGA,120002,4715.6600,N,01121.0600,E,1,08,0.9,620.0,M,47.0,M,,"),
                    "log.nmea", "");
    EXPECT_EQ(mixed.recording.times, (std::vector<double>{0, 2}));
    EXPECT_EQ(mixed.warnings, (std::vector<std::string>{
                                  "log.nmea:3: skipped 1 fix without a GGA sentence to give the "
                                  "height (the first here)"}));
}

// GPSBabel writes course 0.00 and speed 0.00 in every RMC it makes from a track: that is no
// course while the fixes move, but a receiver standing still may say it too.
TEST(NmeaReader, ACourseOfZeroAtSpeedZeroIsNoCourse) {
    // The second is appended as a single digit to make hhmmss, so it must be from 0 to 9.
    // speedAndCourse fills two fields, speed in knots first.
    auto rmc = [](int second, const char* latitude, const char* speedAndCourse) {
        return sentence("GPRMC,12000" + std::to_string(second) + ",A," + latitude +
                        ",N,01121.0000,E," + speedAndCourse + ",010524,,");
    };
    struct Case {
        const char* what;
        std::string log;
        bool hasHeading;
        std::vector<double> headings;  // as read; derived later where the log has none
        std::vector<std::string> warnings;
    };
    const std::string moving =
        "f.nmea:2: RMC sentences give course 0.00 and speed 0.00 while the fixes move (the first "
        "here), as converters write when they know neither: the heading is derived from the track";
    // A step of 0.03 minutes of latitude is about 55 m, which 107 knots covers in a second, while
    // 0.0001 minutes is about 0.2 m and counts as standing. In the second case one such sentence
    // while moving is enough to clear hasHeading for the whole recording, although the poses still
    // hold the 12.5 that was read. In the last case the speed is not zero, so 0.00 is a real
    // course.
    const Case cases[] = {
        {"a converter's track, moving about 55 m a second",
         rmc(0, "4715.6000", "0.00,0.00") + rmc(1, "4715.6300", "0.00,0.00") +
             rmc(2, "4715.6600", "0.00,0.00"),
         false,
         {0, 0, 0},
         {moving}},
        {"a real course, then 0.00 at 0.00 moving",
         rmc(0, "4715.6000", "107.0,12.5") + rmc(1, "4715.6300", "0.00,0.00") +
             rmc(2, "4715.6600", "107.0,12.5"),
         false,
         {12.5, 12.5, 12.5},
         {moving}},
        {"standing still after a course: the course holds",
         rmc(0, "4715.6000", "12.0,12.5") + rmc(1, "4715.6001", "0.00,0.00") +
             rmc(2, "4715.6000", "0.00,0.00"),
         true,
         {12.5, 12.5, 12.5},
         {}},
        {"a course of 0.00 at a speed is north",
         rmc(0, "4715.6000", "107.0,0.00") + rmc(1, "4715.6300", "107.0,0.00"),
         true,
         {0, 0},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedFlight flight = ParseFlight(c.log, "f.nmea", "");
        EXPECT_EQ(flight.recording.hasHeading, c.hasHeading);
        std::vector<double> headings;
        for (const Pose& pose : flight.recording.poses) {
            headings.push_back(pose.heading);
        }
        // Comparing whole vectors checks the number of fixes as well as their headings.
        EXPECT_EQ(headings, c.headings);
        EXPECT_EQ(flight.warnings, c.warnings);
    }
}

// GPSBabel's own NMEA from a GPX track: every RMC says course 0.00 at speed 0.00, and the
// aircraft flies east as its track does, not north.
TEST(NmeaReader, GpsbabelsLogTakesItsHeadingFromTheTrack) {
    // The test needs the external program, so it is skipped, not failed, where that is missing.
    if (!HaveGpsbabel()) {
        GTEST_SKIP() << "gpsbabel is not installed (apt-get install gpsbabel)";
    }
    std::optional<std::string> nmea = ConvertedByGpsbabel(EastboundGpx(30), "nmea");
    ASSERT_TRUE(nmea);
    LoadedFlight flight = ParseFlight(*nmea, "gpsbabel.nmea", "gpsbabel.nmea");
    EXPECT_FALSE(flight.recording.hasHeading);
    ASSERT_EQ(flight.warnings.size(), 1u);
    EXPECT_NE(flight.warnings[0].find("course 0.00 and speed 0.00 while the fixes move"),
              std::string::npos)
        << flight.warnings[0];
    // The recording has no heading of its own, so the 90 degrees expected of each row must come
    // from the eastbound positions. Taking the sentences' course at its word would give 0.
    Timeline timeline(flight.recording, 0);
    for (std::size_t i = 0; i < timeline.rows(); ++i) {
        EXPECT_NEAR(timeline.row(i).heading, 90, 1) << i;
    }
}

TEST(NmeaReader, RefusesBadSentencesNamingTheLine) {
    const std::string good = sentence("GPGGA,120000,4715.6000,N,01121.0000,E,1,08,0.9,600,M,,,,");
    // The sentence with its checksum's last digit changed.
    auto wrongChecksum = [](std::string text) {
        // Counted from the end, the text closes with the last checksum digit, "\r" and "\n", so
        // the digit is at size() - 3. A '0' becomes '1' and anything else '0', so the digit
        // differs from what it was. The text is taken by value, which leaves the caller's sentence
        // as it is.
        char& digit = text[text.size() - 3];
        digit = digit == '0' ? '1' : '0';
        return text;
    };
    struct Case {
        std::string text;
        std::string message;
    };
    // The 5 and 10 fields of the short RMC count its "GPRMC" too. "4775.6000" fails on its 75.6
    // minutes and "320124" on its day 32. A step back from 12:00:00 to 11:59:59 is an error, not a
    // new day, unlike the crossing of midnight above. The last case has a million empty fields
    // after the dilution, and is refused for the empty altitude alone.
    const Case cases[] = {
        {sentence("GPRMC,120000,A,47x5.6000,N,01121.0000,E,0,0,010524,,"),
         "f.nmea:1: RMC sentence: the latitude \"47x5.6000,N\" is not ddmm.mmmm and N or S"},
        {sentence("GPRMC,120000,A,4715.6000,N,01121.0000,X,0,0,010524,,"),
         "f.nmea:1: RMC sentence: the longitude \"01121.0000,X\" is not dddmm.mmmm and E or W"},
        {sentence("GPRMC,120000,A,4775.6000,N,01121.0000,E,0,0,010524,,"),
         "f.nmea:1: RMC sentence: the latitude \"4775.6000,N\" is not"},
        {sentence("GPRMC,120000,A,4715.6000,N,01121.0000,E,0,0,320124,,"),
         "f.nmea:1: RMC sentence: the date \"320124\" is not ddmmyy"},
        {sentence("GPRMC,120000,Q,4715.6000,N,01121.0000,E,0,0,010524,,"),
         "f.nmea:1: RMC sentence: the status \"Q\" is not A or V"},
        {sentence("GPRMC,120000,A,4715.6000,N,01121.0000,E,0,400,010524,,"),
         "f.nmea:1: RMC sentence: the course \"400\" is not degrees from 0 to 360"},
        {sentence("GPRMC,120000,A,4715.6000,N"),
         "f.nmea:1: RMC sentence of 5 fields, fewer than the 10 up to its date"},
        {sentence("GPGGA,12000,4715.6000,N,01121.0000,E,1,08,0.9,600,M,,,,"),
         "f.nmea:1: GGA sentence: the time \"12000\" is not hhmmss.ss"},
        {sentence("GPGGA,120000,4715.6000,N,01121.0000,E,1,08,0.9,6e9x,M,,,,"),
         "f.nmea:1: GGA sentence: the altitude \"6e9x\" is not a number of metres"},
        {good + "garbage\n", "f.nmea:2: not an NMEA sentence: \"garbage\" does not start with"},
        {good + sentence("GPGGA,115959,4715.6000,N,01121.0000,E,1,08,0.9,600,M,,,,"),
         "f.nmea:2: the time goes back 1 s from the row before"},
        // A log without a fix says why: the receiver had none, the log is damaged, or it holds
        // no sentence of a fix.
        {sentence("GPRMC,120000,V,,,,,,,010524,,") + sentence("GPGGA,120000,,,,,0,00,99.9,,,,,,") +
             sentence("GPRMC,120001,V,,,,,,,010524,,") + sentence("GPGGA,120001,,,,,0,00,,,,,,,"),
         "f.nmea: every fix is void (status V / quality 0): the receiver had no fix"},
        {wrongChecksum(good) + wrongChecksum(good),
         "f.nmea: every RMC and GGA sentence has a "
         "wrong checksum (2): the log is damaged, or "
         "was changed after the receiver wrote it"},
        {sentence("GPRMC,120000,V,,,,,,,010524,,") + wrongChecksum(good),
         "f.nmea: every fix is void (status V / quality 0) or its sentence has a wrong "
         "checksum: 1 void fix, 1 wrong checksum"},
        {sentence("GPGSV,3,1,11,03,03,111,00") + sentence("GPVTG,,T,,M,0.0,N,0.0,K,A"),
         "f.nmea: no fixes (RMC or GGA sentences with a position) in the log"},
        {sentence("GPGGA,120000,4715.6000,N,01121.0000,E,1,08,0.9," + std::string(1000000, ',')),
         "f.nmea:1: GGA sentence: the altitude \"\" is not a number of metres"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error = readError(c.text, "f.nmea");
        // rfind from position 0 matches only at the start, so a case may give just the beginning
        // of its message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

}  // namespace
}  // namespace posesend
