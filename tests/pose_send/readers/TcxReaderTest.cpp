// TCX as watches and fitness devices write their Activities, and as route planners and GPSBabel
// write Courses.
#include "TcxReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FlightFixtures.h"

namespace posesend {
namespace {

using namespace testing_flights;

// An Activity's Laps and a Course's Track play alike: the Course's Lap (a summary, with its
// begin and end positions) and its CoursePoints are no fixes.
TEST(TcxReader, ReadsActivitiesAndCoursesAlike) {
    struct Case {
        const char* fixture;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"tcx-activity.tcx",
         {"tcx-activity.tcx:18: skipped 1 Trackpoint without a Position (the first here)"}},
        {"tcx-course.tcx", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        LoadedFlight flight = loadFixture(c.fixture);
        EXPECT_EQ(flight.format, Format("TCX"));
        expectTrack(flight.recording, kShortHop);
        // The optional must hold a value before the next line dereferences it, so an empty one
        // ends the test here.
        ASSERT_TRUE(flight.recording.startEpoch);
        EXPECT_EQ(*flight.recording.startEpoch, 1714564800);  // 2024-05-01T12:00:00Z
        EXPECT_FALSE(flight.recording.hasHeading || flight.recording.hasPitch ||
                     flight.recording.hasRoll || flight.recording.path);
        EXPECT_EQ(flight.warnings, c.warnings);
    }

    // A file with both plays what was recorded, not the course beside it.
    std::string course = fixtureText("tcx-course.tcx");
    std::string activity = fixtureText("tcx-activity.tcx");
    std::size_t activities = activity.find("  <Activities>");
    // The parts go in as the course's opening lines, the activity's whole Activities block, then
    // the course from its Courses element to the end. The closing tag "</Activities>" is 13
    // characters long, so 14 takes in the one after it too. Both tracks lie in one root element,
    // with the Activities first.
    std::string both =
        course.substr(0, course.find("  <Courses>")) +
        activity.substr(activities, activity.find("</Activities>") + 14 - activities) + "\n" +
        course.substr(course.find("  <Courses>"));
    LoadedFlight flight = ParseFlight(both, "both.tcx", "both.tcx");
    expectTrack(flight.recording, kShortHop);
    // One warning in all shows that the course beside the activity adds none. The size is asserted
    // first because the next check indexes the list.
    ASSERT_EQ(flight.warnings.size(), 1u);
    // Only the wording is searched for, since the line number depends on how many lines the splice
    // puts before the activity.
    EXPECT_NE(flight.warnings[0].find("skipped 1 Trackpoint without a Position"),
              std::string::npos);
}

// What GPSBabel writes from a GPX track, where it is installed: a Course of every point.
TEST(TcxReader, ReadsTheCourseGpsBabelWrites) {
    // The shell returns a non-zero status when the program is not found or fails, and the test is
    // then skipped rather than failed.
    if (std::system("gpsbabel -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gpsbabel is not installed";
    }
    // One point a second for ten minutes: the last, i = 599, is at 12:09:59, latitude 47.0599 and
    // elevation 1199. The time string below has a fixed hour of 12, so the count must stay at 3600
    // or less.
    constexpr int kPoints = 600;
    std::string gpx =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    for (int i = 0; i < kPoints; ++i) {
        // std::to_string writes a double with six decimals, which keeps the 0.0001 degree step
        // whole: i = 1 gives 47.000100. Minutes and seconds are padded by hand to two digits, so i
        // = 65 becomes 12:01:05.
        gpx += "<trkpt lat=\"" + std::to_string(47 + i * 1e-4) + "\" lon=\"11.35\"><ele>" +
               std::to_string(600 + i) + "</ele><time>2024-05-01T12:" + (i / 60 < 10 ? "0" : "") +
               std::to_string(i / 60) + ":" + (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) +
               "Z</time></trkpt>\n";
    }
    gpx += "</trkseg></trk></gpx>\n";
    std::filesystem::path directory = ::testing::TempDir();
    std::filesystem::path in = directory / "babel-course.gpx";
    std::filesystem::path out = directory / "babel-course.tcx";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before gpsbabel opens it; a named stream could still hold text in its buffer.
    std::ofstream(in, std::ios::binary) << gpx;
    // The quotes keep a temporary directory with spaces in its name as one shell argument.
    std::string command =
        "gpsbabel -i gpx -f '" + in.string() + "' -o gtrnctr -F '" + out.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream written(out, std::ios::binary);
    std::string tcx(std::istreambuf_iterator<char>(written), {});
    // Makes sure that the converter wrote a Course at all, so that a failure further down is about
    // the reader; the start of its output is shown if not.
    ASSERT_NE(tcx.find("<Courses>"), std::string::npos) << tcx.substr(0, 2000);

    LoadedFlight flight = ParseFlight(tcx, "course.tcx", "");
    EXPECT_EQ(flight.format, Format("TCX"));
    // Must stop the test on a wrong count, as the loop below indexes up to the last point.
    ASSERT_EQ(flight.recording.poses.size(), static_cast<std::size_t>(kPoints));
    // The first two points and the last show both the step and that nothing drifts over the track.
    // The latitude tolerance is a thousandth of one step, and times count whole seconds from the
    // first point, so the last is 599.
    for (int i : {0, 1, kPoints - 1}) {
        SCOPED_TRACE(i);
        const Pose& pose = flight.recording.poses[static_cast<std::size_t>(i)];
        EXPECT_NEAR(pose.latitude, 47 + i * 1e-4, 1e-7);
        EXPECT_NEAR(pose.longitude, 11.35, 1e-7);
        EXPECT_NEAR(pose.elevation, 600 + i, 0.05);
        EXPECT_EQ(flight.recording.times[static_cast<std::size_t>(i)], i);
    }
    // An empty optional is unequal to any number, so this also fails when no start time was read.
    EXPECT_EQ(flight.recording.startEpoch, 1714564800);
    EXPECT_TRUE(flight.warnings.empty());
}

TEST(TcxReader, RefusesBadFilesNamingTheLine) {
    const std::string head =
        "<TrainingCenterDatabase "
        "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n"
        "<Activities><Activity><Lap><Track>\n";
    const std::string tail = "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n";
    const std::string courseHead =
        "<TrainingCenterDatabase "
        "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n"
        "<Courses><Course><Name>Hop</Name><Lap/><Track>\n";
    const std::string courseTail = "</Track></Course></Courses></TrainingCenterDatabase>\n";
    auto point = [](const char* time, const char* latitude, const char* altitude) {
        std::string text = "<Trackpoint><Time>" + std::string(time) + "</Time><Position>";
        text += "<LatitudeDegrees>" + std::string(latitude) +
                "</LatitudeDegrees><LongitudeDegrees>11</LongitudeDegrees></Position>";
        // An empty altitude leaves the whole element out instead of writing an empty one, which is
        // how the cases get a Trackpoint without AltitudeMeters.
        if (*altitude != '\0') {
            text += "<AltitudeMeters>" + std::string(altitude) + "</AltitudeMeters>";
        }
        return text + "</Trackpoint>\n";
    };
    const std::string good = point("2024-05-01T12:00:00Z", "47", "600");
    struct Case {
        std::string text;
        std::string message;
    };
    // A track with no points is refused without a line number, as no single line is to blame. The
    // course whose second point is an hour before its first is checked for the file and line only.
    const Case cases[] = {
        {head + good + point("2024-05-01T12:00:01Z", "47", "") + tail,
         "f.tcx:4: Trackpoint without <AltitudeMeters>"},
        {head + good + point("2024-05-01T12:00:01Z", "-91", "600") + tail,
         "f.tcx:4: LatitudeDegrees: -91 is outside -90 to 90"},
        {head + good + point("noon", "47", "600") + tail, "f.tcx:4: the time \"noon\""},
        {head + tail, "f.tcx: no Trackpoint with a Position in the file"},
        // A Course's Trackpoints are checked as an Activity's are.
        {courseHead + good + point("2024-05-01T12:00:01Z", "47", "") + courseTail,
         "f.tcx:4: Trackpoint without <AltitudeMeters>"},
        {courseHead + good + point("2024-05-01T11:00:00Z", "47", "600") + courseTail, "f.tcx:4: "},
        {courseHead + courseTail, "f.tcx: no Trackpoint with a Position in the file"},
        {"<?xml version=\"1.0\"?>\n<TrainingCenterDatabase><Activities>", "f.tcx:2: malformed XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string message = readError(c.text, "f.tcx");
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix: a case gives as much of the message as it cares about.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }
}

}  // namespace
}  // namespace posesend
