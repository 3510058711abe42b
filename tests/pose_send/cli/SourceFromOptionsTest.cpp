// The checks made once the file named on the command line is read: they are the user's
// mistakes too, each named in full.
#include "SourceFromOptions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ExpectError.h"
#include "PoseSendError.h"

namespace posesend {
namespace {

using testing_errors::ExpectError;

TEST(SourceFromOptions, FileMistakesAreNamedInFull) {
    // Named for this process, so that runs side by side do not share it.
    std::string base = ::testing::TempDir() + "source-" + std::to_string(getpid());
    std::string goodFile = base + ".csv";
    std::ofstream(goodFile) << "0 0 298 37.6188 -122.375 4\n";
    struct Case {
        std::vector<std::string> arguments;
        PoseSendError::Kind kind;
        std::string message;
    };
    const Case cases[] = {
        {{"--file", goodFile, "--start", "10"},
         PoseSendError::Kind::usage,
         "--start: 0:10.0 is past the end of the recording at 0:00.0"},
        {{"--file", base + "/missing.csv"},
         PoseSendError::Kind::failure,
         "cannot open \"" + base + "/missing.csv\": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Options options = ParseCommandLine(c.arguments).options;
        std::vector<std::string> warnings;
        std::vector<std::string> notes;
        ExpectError(c.kind, c.message, [&] { MakeSource(options, warnings, notes); });
    }
    std::remove(goodFile.c_str());
}

// A path says nothing of its speed and a height above the ground nothing of the ground: the
// user gives what the file lacks, or the file is refused saying what to give.
TEST(SourceFromOptions, PathsAndHeightsAboveTheGroundNeedWhatTheFileLacks) {
    std::string base = ::testing::TempDir() + "source-" + std::to_string(getpid());
    const std::string kml =
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"\n"
        "     xmlns:gx=\"http://www.google.com/kml/ext/2.2\"><Placemark>\n";
    std::string path = base + "-path.kml";
    std::ofstream(path) << kml
                        << "<LineString><altitudeMode>absolute</altitudeMode>\n"
                           "<coordinates>11,47,100 11,47.01,200</coordinates></LineString>"
                           "</Placemark></kml>\n";
    std::string aboveGround = base + "-agl.kml";
    std::ofstream(aboveGround) << kml
                               << "<gx:Track>\n<altitudeMode>relativeToGround</altitudeMode>\n"
                                  "<when>2024-05-01T12:00:00Z</when><gx:coord>11 47 120</gx:coord>"
                                  "</gx:Track></Placemark></kml>\n";
    std::string timed = base + "-timed.csv";
    std::ofstream(timed) << "time,lat,lon,alt\n0,47,11,5\n1,47,11.001,6\n";

    const std::string rmcOnly = std::string(POSE_FLIGHTS_DIR) + "/nmea-rmc-only.nmea";

    struct Refusal {
        std::vector<std::string> arguments;
        PoseSendError::Kind kind;
        std::string message;
    };
    const Refusal refusals[] = {
        {{"--file", path},
         PoseSendError::Kind::input,
         path + " is a path without times: give --ground-speed KT to fly it at a ground speed, "
                "or --sample-rate HZ, its points a second (one point a datagram would make the "
                "aircraft jump from one to the next)"},
        {{"--file", aboveGround, "--ground-speed", "100"},
         PoseSendError::Kind::input,
         aboveGround +
             ":4: altitudeMode relativeToGround: the heights are above the ground, not sea "
             "level; give --elevation-offset M, the ground's elevation in metres, to fly them"},
        {{"--file", timed, "--elevation-offset", "1e6"},
         PoseSendError::Kind::input,
         "--elevation-offset takes " + timed + "'s row 1 beyond 1000 km either way"},
        // An NMEA log of RMC alone has no heights: the command line must give them.
        {{"--file", rmcOnly},
         PoseSendError::Kind::input,
         rmcOnly + ": the log has no GGA sentences with a fix, and RMC sentences give no "
                   "heights: --elevation-offset M plays it at M metres above sea level"},
        {{"--file", timed, "--ground-speed", "100"},
         PoseSendError::Kind::usage,
         "--ground-speed: " + timed +
             " has its own times; --ground-speed is for a file without "
             "them"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> warnings;
        std::vector<std::string> notes;
        ExpectError(c.kind, c.message,
                    [&] { MakeSource(ParseCommandLine(c.arguments).options, warnings, notes); });
    }

    // 0.01 degrees of latitude north at 47 degrees is 1111.9 m: 21.6 s at 100 knots.
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    PoseSource flown = MakeSource(
        ParseCommandLine({"--file", path, "--ground-speed", "100", "--elevation-offset", "-50"})
            .options,
        warnings, notes);
    SourcePose start = flown.poseFor(0, 0);
    ASSERT_TRUE(start.replay);
    EXPECT_NEAR(start.replay->duration, 1111.9 / (100 * 1852.0 / 3600), 0.01);
    EXPECT_EQ(start.replay->format, "KML");
    EXPECT_EQ(start.pose.elevation, 50);
    EXPECT_EQ(flown.poseFor(1, 60).pose.elevation, 150);
    EXPECT_NEAR(flown.poseFor(1, start.replay->duration / 2).pose.latitude, 47.005, 1e-4);
    // At a rate, one point after the other.
    PoseSource sampled = MakeSource(
        ParseCommandLine({"--file", path, "--sample-rate", "2"}).options, warnings, notes);
    EXPECT_EQ(sampled.poseFor(0, 0).replay->duration, 0.5);

    // The ground's elevation under a track above it.
    PoseSource lifted =
        MakeSource(ParseCommandLine({"--file", aboveGround, "--elevation-offset", "581"}).options,
                   warnings, notes);
    EXPECT_EQ(lifted.poseFor(0, 0).pose.elevation, 701);
    PoseSource given =
        MakeSource(ParseCommandLine({"--file", rmcOnly, "--elevation-offset", "581"}).options,
                   warnings, notes);
    EXPECT_EQ(given.poseFor(0, 0).pose.elevation, 581);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    for (const std::string& file : {path, aboveGround, timed}) {
        std::remove(file.c_str());
    }
}

}  // namespace
}  // namespace posesend
