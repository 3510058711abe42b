/*
 * Flights are written as CSV, GPX and KML and read back to prove that nothing is lost. Data goes
 * from a Recording into a Timeline, SampleTimeline turns that into a WrittenFlight, WriteFlight
 * makes text of it and ParseFlight reads the text again. Most tests share one short recording
 * chosen to need full precision, uneven times and a longitude wrap. Others cover the choice of
 * format from a path, the date text, starting partway through or at a fixed rate, and reading by
 * GPSBabel.
 */
#include "FlightWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FlightFixtures.h"
#include "FlightFormats.h"
#include "FlightReader.h"
#include "TimeText.h"

namespace posesend {
namespace {

TEST(FlightWriter, TheFormatIsTheNamesEnding) {
    struct Case {
        const char* path;
        std::optional<WrittenFormat> format;
    };
    // Only the first entry names Case; the list's element type is deduced from it. The cases fix
    // that "-" means CSV, that letter case is ignored, that only the last extension counts, and
    // that a bare "csv" without a dot has no format.
    for (const Case& c : {Case{"flight.csv", WrittenFormat::csv},
                          {"-", WrittenFormat::csv},
                          {"out/FLIGHT.GPX", WrittenFormat::gpx},
                          {"a.kml", WrittenFormat::kml},
                          {"a.kmz", std::nullopt},
                          {"a.csv.gz", std::nullopt},
                          {"csv", std::nullopt},
                          {"", std::nullopt}}) {
        EXPECT_EQ(WrittenFormatFor(c.path), c.format) << c.path;
    }
}

TEST(FlightWriter, DatesAndTimesToTheMicrosecondReadBack) {
    struct Case {
        double epoch;
        const char* text;
    };
    // The fraction is cut to the digits it needs and dropped when zero. Times before 1970 must
    // round down to the earlier second, so -1 is 23:59:59 of the day before. 4102444799.9999995
    // rounds up at the microsecond, and the carry must run through to the next year.
    for (const Case& c : {Case{0, "1970-01-01T00:00:00Z"},
                          {951782400, "2000-02-29T00:00:00Z"},
                          {1714564800.25, "2024-05-01T12:00:00.25Z"},
                          {-1, "1969-12-31T23:59:59Z"},
                          {4102444799.9999995, "2100-01-01T00:00:00Z"},
                          {-2208988800, "1900-01-01T00:00:00Z"},
                          {1709164799.000001, "2024-02-28T23:59:59.000001Z"}}) {
        EXPECT_EQ(FormatIsoDateTime(c.epoch), c.text) << c.epoch;
    }
    std::mt19937_64 random(7);
    // The range runs from about 1906 to 2191, so both signs of the epoch are covered.
    std::uniform_real_distribution<double> epochs(-2e9, 7e9);
    for (int i = 0; i < 10000; ++i) {
        double epoch = epochs(random);
        std::string text = FormatIsoDateTime(epoch);
        std::optional<double> back = ParseIsoDateTime(text);
        // Stops the test here because the next line dereferences the optional.
        ASSERT_TRUE(back) << text;
        // Rounding to a microsecond moves a value by up to half of one, and doubles near 7e9 are
        // themselves about a microsecond apart.
        EXPECT_NEAR(*back, epoch, 1e-6) << text;
    }
}

// A short flight whose numbers need every digit, across the antimeridian, with its own angles.
Recording AwkwardRecording() {
    Recording recording;
    for (int i = 0; i < 5; ++i) {
        Pose pose;
        pose.latitude = -33.123456789012345 + i * 1e-5;
        // The step is small enough that only the last row crosses: row 3 is 179.9999999, and row 4
        // would be 180.0000032, which wraps to -179.9999968.
        pose.longitude = 179.99999 + i * 3.3e-6;
        if (pose.longitude > 180) {
            pose.longitude -= 360;
        }
        pose.elevation = 0.1 + i * 1234.5678901234567;
        pose.heading = 89.99999999999999 + i;
        pose.pitch = -1.0 / 3 + i;
        pose.roll = 2.0 / 3 - i;
        recording.poses.push_back(pose);
        // The times are 0, 0.1, 0.2, 0.301 and 0.401; the extra millisecond makes the spacing
        // uneven, so times rebuilt from a constant step would not match.
        recording.times.push_back(i * 0.1 + (i > 2 ? 1e-3 : 0));
    }
    recording.hasRoll = recording.hasPitch = recording.hasHeading = true;
    recording.startEpoch = 1714564800.5;
    return recording;
}

LoadedFlight ReadBack(const std::string& text, const std::string& name) {
    return ParseFlight(text, name, name);
}

TEST(FlightWriter, WhatItWritesReadsBackToTheSamePoses) {
    Timeline timeline(AwkwardRecording(), 0.05);
    // With no rate given, the rows themselves are taken, hence five poses. The name holds
    // characters that XML reserves, so GPX and KML must escape it to be readable.
    WrittenFlight flight = SampleTimeline(timeline, 0, std::nullopt, "A & <B>");
    ASSERT_EQ(flight.poses.size(), 5u);
    struct Case {
        WrittenFormat format;
        const char* name;
        bool angles;  // GPX keeps no attitude: it is derived again from the track
        // Zero for CSV asks for the exact number back; GPX and KML carry times as date text, which
        // is limited to microseconds.
        double timeTolerance;
    };
    for (const Case& c : {Case{WrittenFormat::csv, "out.csv", true, 0},
                          {WrittenFormat::kml, "out.kml", true, 1e-6},
                          {WrittenFormat::gpx, "out.gpx", false, 1e-6}}) {
        std::ostringstream out;
        WriteFlight(out, c.format, flight);
        LoadedFlight back = ReadBack(out.str(), c.name);
        ASSERT_EQ(back.recording.poses.size(), flight.poses.size()) << c.name;
        for (std::size_t i = 0; i < flight.poses.size(); ++i) {
            const Pose& written = flight.poses[i];
            const Pose& read = back.recording.poses[i];
            // Equality is exact on purpose: the writer must print enough digits for each double to
            // come back unchanged.
            EXPECT_EQ(read.latitude, written.latitude) << c.name << " row " << i;
            EXPECT_EQ(read.longitude, written.longitude) << c.name << " row " << i;
            EXPECT_EQ(read.elevation, written.elevation) << c.name << " row " << i;
            if (c.angles) {
                EXPECT_EQ(read.heading, written.heading) << c.name << " row " << i;
                EXPECT_EQ(read.pitch, written.pitch) << c.name << " row " << i;
                EXPECT_EQ(read.roll, written.roll) << c.name << " row " << i;
            }
            EXPECT_NEAR(back.recording.times[i], flight.times[i], c.timeTolerance)
                << c.name << " row " << i;
        }
        // CSV is left out because its rows hold seconds, not dates, so only the other two formats
        // are asked for the start time.
        if (c.format != WrittenFormat::csv) {
            ASSERT_TRUE(back.recording.startEpoch) << c.name;
            EXPECT_NEAR(*back.recording.startEpoch, 1714564800.5, 1e-6) << c.name;
        }
    }
}

// Every format pose-send reads, written in each format pose-send writes, reads back to the
// same poses (a GPX track keeps no attitude, and its times to the microsecond).
TEST(FlightWriter, EveryFormatReadIsWrittenAndReadBack) {
    // Going through the registry means that a format added to FlightFormats is tested through its
    // sample without a change here.
    for (const FormatDescriptor& format : FlightFormats()) {
        SCOPED_TRACE(format.name);
        LoadedFlight read = ParseFlight(testing_flights::fixtureText(std::string(format.sample)),
                                        std::string(format.sample), std::string(format.sample));
        // The recording is moved out, so `read` must not be used for it afterwards. The 1 s
        // interval serves samples that have no times.
        Timeline timeline(std::move(read.recording), 1);
        WrittenFlight flight = SampleTimeline(timeline, 0, std::nullopt, "sample");
        // Guards against a sample that parses to almost nothing, where the loops below would prove
        // little.
        ASSERT_GE(flight.poses.size(), 3u);
        for (auto [written, name] :
             {std::pair{WrittenFormat::csv, "back.csv"}, std::pair{WrittenFormat::gpx, "back.gpx"},
              std::pair{WrittenFormat::kml, "back.kml"}}) {
            SCOPED_TRACE(name);
            std::ostringstream out;
            WriteFlight(out, written, flight);
            LoadedFlight back = ReadBack(out.str(), name);
            ASSERT_EQ(back.recording.poses.size(), flight.poses.size());
            for (std::size_t i = 0; i < flight.poses.size(); ++i) {
                Pose expected = flight.poses[i];
                Pose got = back.recording.poses[i];
                if (written == WrittenFormat::gpx) {
                    // Copying the expected angles over lets the whole-pose comparison below still
                    // check a GPX track's position exactly.
                    got.heading = expected.heading;
                    got.pitch = expected.pitch;
                    got.roll = expected.roll;
                }
                EXPECT_EQ(got, expected) << "row " << i;
                EXPECT_NEAR(back.recording.times[i], flight.times[i], 1e-6) << "row " << i;
            }
        }
    }
}

TEST(FlightWriter, FromTheStartAndAtASampleRate) {
    Timeline timeline(AwkwardRecording(), 0.05);
    // From between the second and third rows: the pose there first, then the rows after it.
    WrittenFlight fromStart = SampleTimeline(timeline, 0.15, std::nullopt, "f");
    // The start lies between the rows at 0.1 and 0.2, so the result is one interpolated pose and
    // the three remaining rows. Times count from the new start: the row at 0.2 becomes 0.05.
    ASSERT_EQ(fromStart.times.size(), 4u);
    EXPECT_EQ(fromStart.times[0], 0);
    EXPECT_EQ(fromStart.poses[0], timeline.poseAt(0.15));
    EXPECT_NEAR(fromStart.times[1], 0.05, 1e-12);
    EXPECT_EQ(fromStart.poses[1], timeline.row(2));
    ASSERT_TRUE(fromStart.startEpoch);
    // The start date moves with the cut: .5 plus 0.15 s is .65, so each pose keeps its absolute
    // time.
    EXPECT_DOUBLE_EQ(*fromStart.startEpoch, 1714564800.65);
    // Exactly on a row: that row first.
    WrittenFlight onRow = SampleTimeline(timeline, timeline.timeOf(1), std::nullopt, "f");
    // Rows 1 to 4 make four; a fifth would mean that the starting row was written twice.
    ASSERT_EQ(onRow.times.size(), 4u);
    EXPECT_EQ(onRow.poses[0], timeline.row(1));

    WrittenFlight sampled = SampleTimeline(timeline, 0, 20, "f");
    // 0.401 s of recording at 20 a second: 0, 0.05, ..., 0.4.
    ASSERT_EQ(sampled.times.size(), 9u);
    for (std::size_t i = 0; i < sampled.times.size(); ++i) {
        EXPECT_DOUBLE_EQ(sampled.times[i], static_cast<double>(i) / 20);
        EXPECT_EQ(sampled.poses[i], timeline.poseAt(sampled.times[i]));
    }
}

TEST(FlightWriter, ARecordingWithoutADateStartsAtTheEpoch) {
    Recording recording = AwkwardRecording();
    recording.startEpoch.reset();
    Timeline timeline(std::move(recording), 0.05);
    std::ostringstream out;
    WriteFlight(out, WrittenFormat::gpx, SampleTimeline(timeline, 0, std::nullopt, "f"));
    // Without a start date the times count from epoch 0, so the row at 0.1 s gets this text.
    EXPECT_NE(out.str().find("<time>1970-01-01T00:00:00.1Z</time>"), std::string::npos)
        << out.str();
}

// GPSBabel, where it is installed, reads the GPX and KML to the same points.
TEST(FlightWriter, GpsBabelReadsTheGpxAndKmlToTheSamePoints) {
    // Runs through the shell with its output discarded; a nonzero status also covers the command
    // not being found, and the test is then skipped.
    if (std::system("gpsbabel -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gpsbabel is not installed";
    }
    Timeline timeline(AwkwardRecording(), 0.05);
    WrittenFlight flight = SampleTimeline(timeline, 0, std::nullopt, "A & <B>");
    std::filesystem::path directory = ::testing::TempDir();
    for (auto [format, type, name] : {std::tuple{WrittenFormat::gpx, "gpx", "babel.gpx"},
                                      std::tuple{WrittenFormat::kml, "kml", "babel.kml"}}) {
        std::filesystem::path written = directory / name;
        std::filesystem::path csv = directory / (std::string(name) + ".csv");
        {
            // The inner scope closes the stream, so the file is complete on disk before the
            // external program opens it.
            std::ofstream out(written, std::ios::binary);
            WriteFlight(out, format, flight);
        }
        // Paths are put in single quotes for the shell, so the temporary directory's name must not
        // contain one. The utc=0 option asks for times in UTC instead of the machine's own zone.
        std::string command = std::string("gpsbabel -t -i ") + type + " -f '" + written.string() +
                              "' -o unicsv,utc=0 -F '" + csv.string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        LoadedFlight back = ParseFlight(
            [&] {
                std::ifstream in(csv, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            }(),
            csv.string(), csv.string());
        ASSERT_EQ(back.recording.poses.size(), flight.poses.size()) << type;
        for (std::size_t i = 0; i < flight.poses.size(); ++i) {
            // unicsv writes six decimals of a degree, one of a metre, and milliseconds.
            const Pose& read = back.recording.poses[i];
            // Rounding to six decimals errs by up to 5e-7 degrees, and the tolerance sits just
            // above that. Elevation follows the same pattern, 0.06 over a rounding error of 0.05.
            EXPECT_NEAR(read.latitude, flight.poses[i].latitude, 6e-7) << type;
            // Row 3, at 179.9999999, rounds to 180 at six decimals, which may be read with either
            // sign. std::remainder folds a difference of a whole turn to near zero.
            EXPECT_NEAR(std::remainder(read.longitude - flight.poses[i].longitude, 360), 0, 6e-7)
                << type;
            EXPECT_NEAR(read.elevation, flight.poses[i].elevation, 0.06) << type;
            // A time here is the difference between a row and the first row, each rounded to
            // milliseconds, so two rounding errors can add up.
            EXPECT_NEAR(back.recording.times[i], flight.times[i], 1.5e-3) << type;
        }
    }
}

}  // namespace
}  // namespace posesend
