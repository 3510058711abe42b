#include "RecordingFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ExpectError.h"
#include "FlightReader.h"
#include "FlightWriter.h"

namespace posesend {
namespace {

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string FreshPath(const std::string& name) {
    std::string path = ::testing::TempDir() + name;
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".part");
    return path;
}

Pose At(double second) {
    return {1.5, -2.25, 90 + second, 47 + second * 1e-4, 11.5, 600 + second};
}

// A second at 1000 datagrams a second, from 100 s on the sender's clock: 20 rows a second at
// 20 Hz, the last pose kept though it came between two rows, and the table replays as sent.
TEST(RecordingFile, KeepsTheSentPosesAtItsRateAndReplaysThem) {
    std::string path = FreshPath("recorded.csv");
    {
        RecordingFile recording(path, 20, false);
        EXPECT_TRUE(std::filesystem::exists(path + ".part"));
        EXPECT_FALSE(std::filesystem::exists(path));
        for (int i = 0; i <= 1010; ++i) {
            recording.add(100 + i * 0.001, At(i * 0.001));
        }
        // Flushed once a second: what a killed run leaves is readable.
        LoadedFlight soFar = ParseFlight(Contents(path + ".part"), "part", "recorded.csv");
        EXPECT_GE(soFar.recording.poses.size(), 20u);
        recording.finish();
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    LoadedFlight back = ParseFlight(Contents(path), "recorded.csv", path);
    const Recording& recorded = back.recording;
    ASSERT_EQ(recorded.poses.size(), 22u);  // 0, 0.05, ..., 1.0, and the last at 1.01
    for (std::size_t i = 0; i + 1 < recorded.poses.size(); ++i) {
        EXPECT_NEAR(recorded.times[i], i * 0.05, 1e-9);
        EXPECT_EQ(recorded.poses[i], At(recorded.times[i]));
    }
    EXPECT_NEAR(recorded.times.back(), 1.01, 1e-9);
    EXPECT_EQ(recorded.poses.back(), At(1.01));
    EXPECT_TRUE(recorded.hasRoll && recorded.hasPitch && recorded.hasHeading);
}

TEST(RecordingFile, AFileThatExistsNeedsForceAndARunThatFailsKeepsItsRows) {
    std::string path = FreshPath("kept.csv");
    { std::ofstream(path, std::ios::binary) << "older\n"; }
    testing_errors::ExpectError(
        PoseSendError::Kind::usage,
        "--record: \"" + path + "\" exists; give --force to write over it, or another name",
        [&] { RecordingFile refused(path, 20, false); });
    EXPECT_EQ(Contents(path), "older\n");
    {
        RecordingFile forced(path, 20, true);
        forced.add(0, At(0));
        forced.add(0.5, At(0.5));
        // No finish(): the destructor puts the file in place, as when the run fails.
    }
    EXPECT_EQ(Contents(path), std::string(kCsvHeader) + "0,47,11.5,600,90,-2.25,1.5\n" +
                                  "0.5,47.00005,11.5,600.5,90.5,-2.25,1.5\n");
}

}  // namespace
}  // namespace posesend
