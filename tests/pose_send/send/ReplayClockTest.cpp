#include "ReplayClock.h"

#include <gtest/gtest.h>

namespace posesend {
namespace {

TEST(ReplayClock, RunsAtItsSpeedFromTheStartAndHoldsTheEnd) {
    ReplayClock clock(10, 70, 2, false, 100);
    EXPECT_DOUBLE_EQ(clock.instantAt(100), 10);
    EXPECT_DOUBLE_EQ(clock.instantAt(105), 20);
    EXPECT_FALSE(clock.endedAt(129.9));
    EXPECT_DOUBLE_EQ(clock.instantAt(130), 70);
    EXPECT_TRUE(clock.endedAt(130));
    EXPECT_DOUBLE_EQ(clock.instantAt(1e6), 70);
}

TEST(ReplayClock, PauseHoldsTheInstantAndResumeGoesOnFromIt) {
    ReplayClock clock(0, 100, 1, false, 0);
    clock.pauseOrResume(5);
    EXPECT_TRUE(clock.paused());
    EXPECT_DOUBLE_EQ(clock.instantAt(5), 5);
    EXPECT_DOUBLE_EQ(clock.instantAt(50), 5);
    // Seeking while paused moves the held instant and stays paused.
    clock.seekBy(10, 60);
    EXPECT_DOUBLE_EQ(clock.instantAt(70), 15);
    clock.pauseOrResume(80);
    EXPECT_FALSE(clock.paused());
    EXPECT_DOUBLE_EQ(clock.instantAt(80), 15);
    EXPECT_DOUBLE_EQ(clock.instantAt(81), 16);
}

TEST(ReplayClock, SeeksStopAtTheStartAndTheEndOrGoRoundWithALoop) {
    struct Case {
        bool loop;
        double seek;
        double instant;  // 5 s after the seek
    };
    // A recording from 20 to 80 s, at 40 s when the seek comes, 1x.
    for (const Case& c : {Case{false, 10, 55},
                          {false, -10, 35},
                          {false, -60, 25},
                          {false, 60, 80},
                          {true, 60, 45},
                          {true, 36, 21},
                          {true, -60, 25}}) {
        ReplayClock clock(20, 80, 1, c.loop, 0);
        clock.seekBy(c.seek, 20);
        EXPECT_DOUBLE_EQ(clock.instantAt(25), c.instant) << c.loop << " " << c.seek;
    }
    // From the held end, back is back from the end, not from where the clock would be.
    ReplayClock held(0, 60, 1, false, 0);
    held.seekBy(-10, 500);
    EXPECT_DOUBLE_EQ(held.instantAt(500), 50);
    EXPECT_FALSE(held.endedAt(500));
    held.seekTo(0, 600);
    EXPECT_DOUBLE_EQ(held.instantAt(601), 1);
    held.seekTo(1e9, 700);
    EXPECT_TRUE(held.endedAt(700));
}

TEST(ReplayClock, ASpeedChangeGoesOnFromTheInstantItCameAt) {
    ReplayClock clock(0, 1000, 1, false, 0);
    clock.setSpeed(4, 10);
    EXPECT_DOUBLE_EQ(clock.speed(), 4);
    EXPECT_DOUBLE_EQ(clock.instantAt(10), 10);
    EXPECT_DOUBLE_EQ(clock.instantAt(12), 18);
    clock.setSpeed(0.5, 12);
    EXPECT_DOUBLE_EQ(clock.instantAt(14), 19);
}

TEST(ReplayClock, ALoopGoesRoundFromItsStart) {
    ReplayClock clock(10, 40, 1, true, 0);
    EXPECT_DOUBLE_EQ(clock.instantAt(29), 39);
    // The end is the last pose, then round again.
    EXPECT_DOUBLE_EQ(clock.instantAt(30), 40);
    EXPECT_DOUBLE_EQ(clock.instantAt(30.5), 10.5);
    EXPECT_DOUBLE_EQ(clock.instantAt(95), 15);
    EXPECT_FALSE(clock.endedAt(1e6));
    // A recording of one instant holds it, loop or not.
    ReplayClock instant(5, 5, 1, true, 0);
    EXPECT_DOUBLE_EQ(instant.instantAt(100), 5);
}

TEST(ReplayClock, ALoopTurnedOnOrOffGoesOnFromTheInstantItCameAt) {
    ReplayClock clock(0, 30, 1, false, 0);
    clock.setLoop(true, 20);
    EXPECT_TRUE(clock.loops());
    EXPECT_DOUBLE_EQ(clock.instantAt(20), 20);
    EXPECT_DOUBLE_EQ(clock.instantAt(35), 5);
    EXPECT_FALSE(clock.endedAt(1e6));
    // Off again past the end of a round: it holds the end of this round, not of the first.
    clock.setLoop(false, 35);
    EXPECT_DOUBLE_EQ(clock.instantAt(35), 5);
    EXPECT_DOUBLE_EQ(clock.instantAt(100), 30);
    EXPECT_TRUE(clock.endedAt(100));
}

}  // namespace
}  // namespace posesend
