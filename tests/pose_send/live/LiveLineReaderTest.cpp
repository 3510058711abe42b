/*
 * Feeds lines of text to a LiveLineReader and checks the poses, time stamps, problems and warnings
 * it hands back. ReadLines makes a new reader for each list of lines, so the header, the line
 * count and the last time carry over from line to line within a list and not into the next. What
 * comes back is sorted by kind, so a test compares whole sequences and a missing or extra entry
 * shows. The last test calls the reader directly, because it expects an exception from one
 * particular line.
 */
#include "LiveLineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExpectError.h"
#include "PoseSendError.h"

namespace posesend {
namespace {

using testing_errors::ExpectError;

// The lists fill independently of each other: a line without a pose leaves no gap, so poses[1] is
// the second pose and not the second line's.
struct Read {
    std::vector<Pose> poses;
    std::vector<double> stamps;
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
};

Read ReadLines(const std::vector<std::string>& lines) {
    LiveLineReader reader("stdin");
    Read read;
    for (const std::string& line : lines) {
        LiveLine live = reader.read(line);
        if (live.pose) {
            read.poses.push_back(*live.pose);
        }
        if (live.stamp) {
            read.stamps.push_back(*live.stamp);
        }
        if (!live.problem.empty()) {
            read.problems.push_back(live.problem);
        }
        read.warnings.insert(read.warnings.end(), live.warnings.begin(), live.warnings.end());
    }
    return read;
}

// The first line names columns, but behind a #, so it sets no order and the plain order of six
// numbers holds. Comments and empty lines give neither a pose nor a problem, and the \r of a
// Windows line end does not spoil the last number.
TEST(LiveLineReader, SixNumbersALineEachAPoseAsSoonAsRead) {
    Read read = ReadLines({"# roll pitch heading lat lon elev", "", "0 0 298 37.6188 -122.375 4",
                           "1.5, -2, 90, 47.26, 11.35, 600\r", "  -3 0 0 10 20 30  # trailing"});
    ASSERT_EQ(read.poses.size(), 3u);
    EXPECT_EQ(read.poses[0], (Pose{0, 0, 298, 37.6188, -122.375, 4}));
    EXPECT_EQ(read.poses[1], (Pose{1.5, -2, 90, 47.26, 11.35, 600}));
    EXPECT_EQ(read.poses[2], (Pose{-3, 0, 0, 10, 20, 30}));
    EXPECT_TRUE(read.stamps.empty());
    EXPECT_TRUE(read.problems.empty());
}

TEST(LiveLineReader, ABadLineIsDroppedWithItsLineAndTheRestGoOn) {
    Read read =
        ReadLines({"0 0 298 37.6188 -122.375 4", "0 0 abc 47 11 600", "1 2 3", "0 0 0 95 11 600",
                   "1e308 0 0 47 11 600", "lat lon alt", "0 0 0 47 11 600"});
    ASSERT_EQ(read.poses.size(), 2u);
    EXPECT_EQ(read.poses[1], (Pose{0, 0, 0, 47, 11, 600}));
    const std::vector<std::string> problems = {
        "stdin:2: field 3 (heading): \"abc\" is not a number",
        "stdin:3: expected 6 fields (roll pitch heading latitude longitude elevation), found 3",
        "stdin:4: field 4 (latitude): 95 is outside -90 to 90",
        // A value the pose plug-in would drop is dropped here, not relayed.
        "stdin:5: field 1 (roll): 1e308 is outside -3.4028234663852886e38 to "
        "3.4028234663852886e38, the float the pose plug-in reads",
        // Names after the first pose are a line that is no pose, not a header.
        "stdin:6: not a pose: \"lat lon alt\" is no six numbers (roll pitch heading latitude "
        "longitude elevation)"};
    EXPECT_EQ(read.problems, problems);
}

TEST(LiveLineReader, AHeadedTableIsReadByItsColumnsAndTimedByItsTimeColumn) {
    Read read =
        ReadLines({"time,lat,lon,alt (ft),hdg,pitch,roll,speed", "12:00:00,47,11,1000,90,1,2,5",
                   "12:00:00.5,47.001,11,2000,91,1,2,5", "12:00:01.5,47.002,11,3000,92,1,2,5"});
    ASSERT_EQ(read.poses.size(), 3u);
    // The header decides the order: the row writes heading 91, pitch 1, roll 2, and the pose gets
    // each in its own place. The (ft) in the header turns 2000 into 609.6 m.
    EXPECT_EQ(read.poses[1], (Pose{2, 1, 91, 47.001, 11, 2000 * 0.3048}));
    EXPECT_EQ(read.stamps, (std::vector<double>{0, 0.5, 1.5}));
    EXPECT_EQ(
        read.warnings,
        (std::vector<std::string>{"stdin:1: ignoring the columns it does not know: \"speed\""}));

    // Times of day past midnight are the next day; a repeated time is skipped and a time that
    // goes back dropped, each with its line, and the stream goes on.
    read = ReadLines({"t;lat;lon;elev", "23:59:59;1;2;3", "00:00:01;1;2;4", "00:00:01;1;2;5",
                      "00:00:00;1;2;6", "00:00:02;1;2;7"});
    // Stamps are seconds from the first row: 23:59:59 is 0, 00:00:01 is 2 across midnight and
    // 00:00:02 is 3. The step back of one second is not taken for another midnight.
    EXPECT_EQ(read.stamps, (std::vector<double>{0, 2, 3}));
    const std::vector<std::string> problems = {
        "stdin:4: skipped 1 row with the same time as the row before (the first here)",
        "stdin:5: the time goes back 1 s from the row before"};
    EXPECT_EQ(read.problems, problems);
    EXPECT_EQ(read.warnings, (std::vector<std::string>{
                                 "stdin:1: no heading, pitch, roll column: a live row is sent "
                                 "with 0 there"}));
}

TEST(LiveLineReader, AHeaderWithoutTimesGivesPosesAsTheyCome) {
    Read read = ReadLines({"lat lon elevation heading pitch roll", "47 11 600 90 0 0",
                           "47 11 601 90 0 0", "47 11 x 90 0 0"});
    ASSERT_EQ(read.poses.size(), 2u);
    EXPECT_TRUE(read.stamps.empty());
    EXPECT_EQ(read.problems,
              (std::vector<std::string>{"stdin:4: column \"elevation\": \"x\" is not a number"}));
}

TEST(LiveLineReader, AHeaderItCannotReadIsAnErrorAtTheFirstRow) {
    LiveLineReader reader("stdin");
    EXPECT_FALSE(reader.read("# a comment first").pose);
    EXPECT_FALSE(reader.read("time,lat,lon").pose);
    ExpectError(PoseSendError::Kind::input, "stdin:2: the header names no elevation column",
                [&] { reader.read("0,47,11"); });
}

}  // namespace
}  // namespace posesend
