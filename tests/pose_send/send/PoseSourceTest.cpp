// Where the poses come from: one pose, the orbit, and the replay of a timeline, by the time
// since the start, by the row, or by the instant its clock gives.
#include "PoseSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Orbit.h"
#include "ReplayClock.h"
#include "Timeline.h"

namespace posesend {
namespace {

std::shared_ptr<const Timeline> tenSecondTimeline() {
    Recording recording;
    for (int i = 0; i <= 10; ++i) {
        recording.times.push_back(i);
        recording.poses.push_back({0, 0, 0, 47, 11, 100.0 * i});
    }
    recording.hasRoll = recording.hasPitch = recording.hasHeading = true;
    recording.startEpoch = 1714564800;  // 2024-05-01 12:00:00 UTC
    return std::make_shared<const Timeline>(recording, 0);
}

TEST(PoseSource, AReplayPlaysAtTheRecordingsSpeedScaledStartedAndLooped) {
    struct Case {
        const char* name;
        ReplaySettings settings;
        double elapsed;
        double recordingTime;
        bool ended;
    };
    const Case cases[] = {
        {"own speed", {}, 2.5, 2.5, false},
        {"at the end", {}, 10, 10, true},
        {"held after the end", {}, 60, 10, true},
        {"twice as fast", {2, 0, false, false}, 2.5, 5, false},
        {"started 4 s in", {1, 4, false, false}, 1, 5, false},
        {"looped, resumes at the start", {1, 4, true, false}, 7, 5, false},
        {"looped, from the beginning", {1, 0, true, false}, 23, 3, false},
    };
    auto timeline = tenSecondTimeline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourcePose pose = PoseSource::replay(timeline, c.settings).poseFor(0, c.elapsed);
        ASSERT_TRUE(pose.replay);
        EXPECT_NEAR(pose.replay->time, c.recordingTime, 1e-9);
        EXPECT_EQ(pose.replay->ended, c.ended);
        EXPECT_NEAR(pose.pose.elevation, 100 * c.recordingTime, 1e-6);
        EXPECT_NEAR(*pose.replay->epoch, 1714564800 + c.recordingTime, 1e-6);
    }

    // One row per datagram: each row exactly once, then the last one held or the loop again.
    ReplaySettings stepped;
    stepped.rowPerDatagram = true;
    stepped.start = 3;
    PoseSource once = PoseSource::replay(timeline, stepped);
    EXPECT_EQ(once.poseFor(0, 99).pose.elevation, 300);
    EXPECT_EQ(once.poseFor(6, 0).pose.elevation, 900);
    EXPECT_FALSE(once.poseFor(6, 0).replay->ended);
    EXPECT_TRUE(once.poseFor(7, 0).replay->ended);
    EXPECT_EQ(once.poseFor(50, 0).pose.elevation, 1000);
    stepped.loop = true;
    PoseSource looped = PoseSource::replay(timeline, stepped);
    EXPECT_EQ(looped.poseFor(8, 0).pose.elevation, 300);
    EXPECT_FALSE(looped.poseFor(8, 0).replay->ended);
}

TEST(PoseSource, AReplaysClockGivesTheInstantsAndPausesAndSeeksMoveThem) {
    auto timeline = tenSecondTimeline();
    ReplaySettings settings{2, 1, false, false};  // twice as fast from 1 s in
    PoseSource source = PoseSource::replay(timeline, settings);
    std::optional<ReplayClock> clock = source.replayClock();
    ASSERT_TRUE(clock);
    // Unsteered, the clock is the replay's own time.
    for (double elapsed : {0.0, 0.3, 2.0, 4.5, 9.0}) {
        SCOPED_TRACE(elapsed);
        SourcePose byTime = source.poseFor(0, elapsed);
        SourcePose byClock = source.replayAt(clock->instantAt(elapsed), clock->endedAt(elapsed));
        EXPECT_EQ(byClock.pose, byTime.pose);
        EXPECT_EQ(byClock.replay->time, byTime.replay->time);
        EXPECT_EQ(byClock.replay->ended, byTime.replay->ended);
    }
    // Paused at 2 s (5 s in), sought 3 s on: the pose of 8 s in, held while paused.
    clock->pauseOrResume(2);
    clock->seekBy(3, 2);
    for (double elapsed : {2.0, 30.0}) {
        SourcePose held = source.replayAt(clock->instantAt(elapsed), clock->endedAt(elapsed));
        EXPECT_NEAR(held.pose.elevation, 800, 1e-6);
        EXPECT_NEAR(*held.replay->epoch, 1714564800 + 8, 1e-6);
        EXPECT_FALSE(held.replay->ended);
    }

    // Only a replay played by its time has a clock.
    ReplaySettings stepped;
    stepped.rowPerDatagram = true;
    EXPECT_FALSE(PoseSource::replay(timeline, stepped).replayClock());
    EXPECT_FALSE(PoseSource::fixed(Pose{}).replayClock());
    EXPECT_FALSE(PoseSource::orbit(OrbitParameters{}).replayClock());
}

TEST(PoseSource, APoseIsHeldAndAnOrbitFlownWithoutAReplayPosition) {
    Pose pose{1, 2, 3, 47, 11, 600};
    PoseSource fixed = PoseSource::fixed(pose);
    for (double elapsed : {0.0, 3600.0}) {
        SourcePose sent = fixed.poseFor(12345, elapsed);
        EXPECT_EQ(sent.pose, pose);
        EXPECT_FALSE(sent.replay);
    }
    OrbitParameters orbit;
    PoseSource circle = PoseSource::orbit(orbit);
    EXPECT_EQ(circle.poseFor(0, 7.5).pose, OrbitPose(orbit, 7.5));
    EXPECT_FALSE(circle.poseFor(0, 7.5).replay);
}

}  // namespace
}  // namespace posesend
