// The live timeline on a clock the test controls: every time below is a number the test
// chose, never the wall clock.
#include "LiveTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "Timeline.h"

namespace posesend {
namespace {

// A pose whose elevation tells where along a straight climb it is.
Pose Level(double elevation) {
    return {0, 0, 90, 47, 11, elevation};
}

double ElevationAt(LiveTimeline& timeline, double now) {
    std::optional<LivePose> live = timeline.poseAt(now);
    EXPECT_TRUE(live);
    return live ? live->pose.elevation : NAN;
}

TEST(LiveTimeline, NothingToSendBeforeTheFirstPoseThenItIsHeld) {
    LiveTimeline timeline(0.1);
    EXPECT_FALSE(timeline.poseAt(0));
    EXPECT_EQ(timeline.silence(0.5, 0.25), 0.25);  // counted from the start until a pose comes
    timeline.add(1, Level(100));
    // Before the delay has passed the first pose is already sent: there is none before it.
    for (double now : {1.0, 1.05, 1.1, 5.0}) {
        SCOPED_TRACE(now);
        std::optional<LivePose> live = timeline.poseAt(now);
        ASSERT_TRUE(live);
        EXPECT_EQ(live->pose, Level(100));
        EXPECT_DOUBLE_EQ(live->age, now - 1);
    }
    EXPECT_TRUE(timeline.holdingNewest());
}

TEST(LiveTimeline, PlaysTheDelayBehindInterpolatedAsAReplayIs) {
    // 20 Hz steps of 10 m, played 0.1 s behind: the elevation rises smoothly, not in steps.
    LiveTimeline timeline(0.1);
    for (int i = 0; i <= 10; ++i) {
        timeline.add(i * 0.05, Level(i * 10.0));
    }
    struct Case {
        double now;
        double elevation;
    };
    const Case cases[] = {{0.1, 0},  {0.125, 5}, {0.15, 10}, {0.2, 20}, {0.2125, 22.5},
                          {0.3, 40}, {0.55, 90}, {0.6, 100}, {0.7, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        std::optional<LivePose> live = timeline.poseAt(c.now);
        ASSERT_TRUE(live);
        EXPECT_NEAR(live->pose.elevation, c.elevation, 1e-9);
        if (c.now <= 0.6) {
            EXPECT_NEAR(live->age, 0.1, 1e-12);
        }
    }
    // Past the newest it is held, never extrapolated; its age grows.
    std::optional<LivePose> held = timeline.poseAt(1.5);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->pose, Level(100));
    EXPECT_NEAR(held->age, 1.0, 1e-12);
    EXPECT_TRUE(timeline.holdingNewest());
}

TEST(LiveTimeline, InterpolationIsTheReplaysOwnAcrossNorthAndTheAntimeridian) {
    const Pose from{-10, 2, 350, 10, 179.5, 100};
    const Pose to{10, 4, 10, 11, -179.5, 200};
    LiveTimeline timeline(1.0);
    timeline.add(0, from);
    timeline.add(1, to);
    for (double fraction : {0.0, 0.25, 0.5, 0.75}) {
        SCOPED_TRACE(fraction);
        std::optional<LivePose> live = timeline.poseAt(1 + fraction);
        ASSERT_TRUE(live);
        EXPECT_EQ(live->pose, InterpolatePose(from, to, fraction));
    }
    // Spelt out once: halfway passes north and stays on the antimeridian.
    Pose half = InterpolatePose(from, to, 0.5);
    EXPECT_NEAR(half.heading, 0, 1e-9);
    EXPECT_NEAR(std::abs(half.longitude), 180, 1e-9);
}

TEST(LiveTimeline, IrregularArrivalsAreTimedAsTheyCame) {
    LiveTimeline timeline(0.2);
    timeline.add(0, Level(0));
    timeline.add(0.03, Level(30));   // early
    timeline.add(0.25, Level(250));  // late
    timeline.add(0.26, Level(260));
    EXPECT_NEAR(ElevationAt(timeline, 0.215), 15, 1e-9);
    EXPECT_NEAR(ElevationAt(timeline, 0.34), 140, 1e-9);
    EXPECT_NEAR(ElevationAt(timeline, 0.455), 255, 1e-9);
    EXPECT_NEAR(ElevationAt(timeline, 0.5), 260, 1e-9);
}

TEST(LiveTimeline, DelayZeroSendsTheNewestPoseAsItIs) {
    LiveTimeline timeline(0.0);
    timeline.add(0, Level(0));
    EXPECT_EQ(ElevationAt(timeline, 0.01), 0);
    timeline.add(0.05, Level(10));
    std::optional<LivePose> live = timeline.poseAt(0.05);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->pose, Level(10));
    EXPECT_EQ(live->age, 0);
    EXPECT_EQ(ElevationAt(timeline, 0.09), 10);  // no interpolation, no extrapolation
    EXPECT_EQ(timeline.delay(), 0);
}

TEST(LiveTimeline, SilenceHoldsTheLastPoseAndTheSourceMayComeBack) {
    LiveTimeline timeline;
    for (int i = 0; i <= 20; ++i) {
        timeline.add(i * 0.05, Level(i));
    }
    timeline.poseAt(1);
    double delay = timeline.delay();
    EXPECT_NEAR(delay, 0.075, 1e-12);
    EXPECT_NEAR(ElevationAt(timeline, 1 + delay), 20, 1e-9);
    for (double now : {2.0, 10.0, 60.0}) {
        std::optional<LivePose> live = timeline.poseAt(now);
        ASSERT_TRUE(live);
        EXPECT_EQ(live->pose, Level(20));
        EXPECT_NEAR(live->age, now - 1, 1e-9);
    }
    EXPECT_EQ(timeline.lastArrival(), 1);
    EXPECT_EQ(timeline.silence(60, 0), 59);
    // After a minute it speaks again: played from its new poses, not from the held one.
    timeline.add(60.05, Level(21));
    timeline.add(60.1, Level(22));
    timeline.add(60.15, Level(23));
    EXPECT_NEAR(ElevationAt(timeline, 60.15 + timeline.delay()), 23, 1e-9);
    EXPECT_EQ(timeline.received(), 24u);
}

TEST(LiveTimeline, DefaultDelayIsOneAndAHalfMedianIntervalsWithinItsBounds) {
    struct Case {
        const char* name;
        double interval;
        double delay;
    };
    const Case cases[] = {
        {"20 Hz", 0.05, 0.075},
        {"1 Hz", 1.0, 1.5},
        {"1000 Hz, at the lower bound", 0.001, kMinDelay},
        {"one pose in 10 s, at the upper bound", 10, kMaxDelay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveTimeline timeline;
        for (int i = 0; i < 30; ++i) {
            timeline.add(i * c.interval, Level(i));
        }
        EXPECT_NEAR(timeline.targetDelay(), c.delay, 1e-12);
        timeline.poseAt(29 * c.interval);
        EXPECT_NEAR(timeline.delay(), c.delay, 1e-12);  // the first known delay is taken at once
    }

    // The median of the last 20 intervals: a few late arrivals do not move it.
    LiveTimeline timeline;
    double t = 0;
    for (int i = 0; i < 20; ++i) {
        t += i % 5 == 0 ? 0.5 : 0.05;
        timeline.add(t, Level(i));
    }
    EXPECT_NEAR(timeline.targetDelay(), 0.075, 1e-12);
}

TEST(LiveTimeline, ASourceThatSpeedsUpShortensTheDelaySmoothly) {
    LiveTimeline timeline;
    double t = 0;
    for (int i = 0; i <= 20; ++i) {  // 10 Hz
        t = i * 0.1;
        timeline.add(t, Level(i));
    }
    timeline.poseAt(t);
    EXPECT_NEAR(timeline.delay(), 0.15, 1e-12);
    // Now 50 Hz: the target falls to 0.03 s at once, the delay in use follows at the slew rate,
    // so that the played instant never jumps ahead.
    double previousPlayed = t - timeline.delay();
    for (int i = 1; i <= 200; ++i) {
        timeline.add(t + i * 0.02, Level(20 + i * 0.2));
        double now = t + i * 0.02;
        timeline.poseAt(now);
        double played = now - timeline.delay();
        EXPECT_GT(played, previousPlayed);
        EXPECT_LE(played - previousPlayed, 0.02 * (1 + kDelaySlewRate) + 1e-12);
        previousPlayed = played;
    }
    EXPECT_NEAR(timeline.targetDelay(), 0.03, 1e-12);
    EXPECT_NEAR(timeline.delay(), 0.03, 1e-12);
    EXPECT_NEAR(*timeline.inputRate(), 50, 1e-6);
}

TEST(LiveTimeline, StampedPosesAreTimedByTheirStampsFromTheFirstArrival) {
    LiveTimeline timeline(0.5);
    // A file piped in whole: every row arrives at once, its stamps one second apart.
    for (int i = 0; i < 5; ++i) {
        timeline.add(10, Level(i * 100.0), 1000 + i);
    }
    EXPECT_NEAR(ElevationAt(timeline, 10.5), 0, 1e-9);
    EXPECT_NEAR(ElevationAt(timeline, 11.0), 50, 1e-9);
    EXPECT_NEAR(ElevationAt(timeline, 13.25), 275, 1e-9);
    EXPECT_NEAR(ElevationAt(timeline, 20), 400, 1e-9);
    // Not silent while its poses are still to come, only from the time of the last.
    EXPECT_EQ(timeline.silence(13, 0), -1);
    EXPECT_EQ(timeline.silence(17, 0), 3);

    // A stream that falls far behind the clock is timed afresh from its arrival.
    LiveTimeline lagging(0.5);
    lagging.add(0, Level(0), 0);
    lagging.add(10, Level(100), 1);  // nine seconds late
    EXPECT_NEAR(ElevationAt(lagging, 10.5), 100, 1e-9);
    // A stamp that goes back starts the stream again.
    LiveTimeline restarted(0.5);
    restarted.add(0, Level(0), 50);
    restarted.add(1, Level(10), 51);
    restarted.add(1.2, Level(500), 3);
    EXPECT_NEAR(ElevationAt(restarted, 2), 500, 1e-9);
}

TEST(LiveTimeline, AStreamsStampsThatJumpOrANewConnectionAreMappedAgain) {
    // A stream's stamps follow the clock: one that leaps ahead is mapped afresh, where a
    // file's would wait for its time.
    LiveTimeline stream(0.5, true);
    stream.add(0, Level(0), 100);
    stream.add(1, Level(10), 101);
    stream.add(2, Level(20), 160);  // a minute ahead of the clock
    EXPECT_NEAR(ElevationAt(stream, 2.5), 20, 1e-9);
    LiveTimeline file(0.5);
    file.add(0, Level(0), 100);
    file.add(1, Level(10), 101);
    file.add(2, Level(20), 160);
    // Still on its way to the pose a minute ahead: a second of the 59.
    EXPECT_NEAR(ElevationAt(file, 2.5), 10 + 10.0 / 59, 1e-9);
    // Within 2 s of the clock the stamps keep their own spacing.
    LiveTimeline steady(0.5, true);
    steady.add(0, Level(0), 100);
    steady.add(0.1, Level(10), 101.5);  // sent early, due 1.5 s after the first
    EXPECT_NEAR(ElevationAt(steady, 1.25), 5, 1e-9);
    // The first pose of a new connection is due when it came, though its stamp runs on.
    steady.add(10, Level(100), 102, true);
    steady.add(11, Level(110), 103);
    EXPECT_NEAR(ElevationAt(steady, 10.5), 100, 1e-9);
    EXPECT_NEAR(ElevationAt(steady, 11.0), 105, 1e-9);
}

TEST(LiveTimeline, AFullQueueAsksTheInputToWait) {
    LiveTimeline timeline(0.5);
    EXPECT_EQ(timeline.room(), kMaxQueuedPoses);
    for (std::size_t i = 0; i < 10; ++i) {
        timeline.add(0, Level(static_cast<double>(i)), static_cast<double>(i));
    }
    EXPECT_EQ(timeline.room(), kMaxQueuedPoses - 10);
    timeline.poseAt(5.6);  // the played instant is past six of them: the last of those stays
    EXPECT_EQ(timeline.room(), kMaxQueuedPoses - 5);
}

}  // namespace
}  // namespace posesend
