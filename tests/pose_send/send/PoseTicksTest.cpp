// The ticks of a pose, an orbit and a replay: the replay played by its clock, which the ticks
// ask for each instant, its end, and its words in the status line and the summary.
#include "PoseTicks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Timeline.h"

namespace posesend {
namespace {

std::shared_ptr<const Timeline> TenSeconds() {
    Recording recording;
    for (int i = 0; i <= 10; ++i) {
        recording.times.push_back(i);
        recording.poses.push_back({0, 0, 0, 47, 11, 100.0 * i});
    }
    recording.hasRoll = recording.hasPitch = recording.hasHeading = true;
    return std::make_shared<const Timeline>(recording, 0);
}

TEST(PoseTicks, AReplayIsPlayedByItsClockFromTheStartToItsEnd) {
    for (bool exitAtEnd : {false, true}) {
        SCOPED_TRACE(exitAtEnd ? "--exit-at-end" : "held");
        PoseTicks ticks(PoseSource::replay(TenSeconds(), {}, "CSV"), exitAtEnd,
                        {"heights: above sea level, as written"});
        ASSERT_NE(ticks.replayClock(), nullptr);
        ticks.begin(100);  // the clock's seconds are those since the start
        EXPECT_NEAR(ticks.tick(0, 102.5).pose->elevation, 250, 1e-9);
        EXPECT_FALSE(ticks.over(102.5));
        EXPECT_EQ(ticks.status({3, 1000.0, 102.5, 2.5}),
                  "replay 0:02.5/0:10.0 25% [##--------]; sent 3, 1000.0/s");
        EXPECT_EQ(ticks.summary({3, 1000.0, 102.5, 2.5}),
                  "; read as CSV; replay at 0:02.5 of 0:10.0; heights: above sea level, as "
                  "written");
        EXPECT_NEAR(ticks.tick(1, 111).pose->elevation, 1000, 1e-9);
        EXPECT_EQ(ticks.over(111), exitAtEnd);
        EXPECT_EQ(ticks.summary({4, 1000.0, 111, 11}),
                  "; read as CSV; replay ended at 0:10.0; heights: above sea level, as written");
    }
}

// What keys will do while a replay plays: the ticks follow the clock they are given.
TEST(PoseTicks, APausedOrSoughtClockIsWhatTheTicksPlay) {
    PoseTicks ticks(PoseSource::replay(TenSeconds(), {}), false);
    ticks.begin(0);
    ReplayClock& clock = *ticks.replayClock();
    clock.pauseOrResume(2);
    EXPECT_NEAR(ticks.tick(0, 7).pose->elevation, 200, 1e-9);
    clock.seekBy(5, 7);
    clock.pauseOrResume(7);
    EXPECT_NEAR(ticks.tick(1, 8).pose->elevation, 800, 1e-9);
}

TEST(PoseTicks, APoseAndARowPerDatagramGoByTheirIndex) {
    Pose pose{1, 2, 3, 47, 11, 600};
    PoseTicks fixed(PoseSource::fixed(pose), true);
    fixed.begin(0);
    EXPECT_EQ(fixed.replayClock(), nullptr);
    EXPECT_EQ(*fixed.tick(5, 3).pose, pose);
    EXPECT_FALSE(fixed.over(3)) << "a pose has no end";
    EXPECT_EQ(fixed.status({2, std::nullopt, 3, 3}), "sent 2 poses, - a second, 3.0 s");
    EXPECT_EQ(fixed.summary({2, std::nullopt, 3, 3}), "");

    ReplaySettings stepped;
    stepped.rowPerDatagram = true;
    PoseTicks rows(PoseSource::replay(TenSeconds(), stepped), true);
    rows.begin(0);
    EXPECT_EQ(rows.replayClock(), nullptr);
    EXPECT_EQ(rows.tick(4, 0).pose->elevation, 400);
    EXPECT_FALSE(rows.over(0));
    EXPECT_EQ(rows.tick(10, 0).pose->elevation, 1000);
    EXPECT_TRUE(rows.over(0));
}

}  // namespace
}  // namespace posesend
