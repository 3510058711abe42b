// The ticks of a pose, an orbit and a replay: the replay played by its clock, which the ticks
// ask for each instant, its end, and its words in the status line and the summary.
#include "PoseTicks.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// Each key as the replay's keys steer it, one tick a second on a 600 s recording at 1x from
// 100 s in: the instant of the tick after the key.
TEST(PoseTicks, EachKeySteersTheReplaysClock) {
    Recording recording;
    for (int i = 0; i <= 600; ++i) {
        recording.times.push_back(i);
        recording.poses.push_back({0, 0, 0, 47, 11, static_cast<double>(i)});
    }
    recording.hasRoll = recording.hasPitch = recording.hasHeading = true;
    auto timeline = std::make_shared<const Timeline>(recording, 0);
    struct Case {
        std::vector<ReplayKey> keys;
        double instant;  // one second after the keys
        double speed;
        bool paused;
    };
    using K = ReplayKey;
    for (const Case& c : {
             Case{{}, 101, 1, false},
             {{K::forward10}, 111, 1, false},
             {{K::back10, K::back10}, 81, 1, false},
             {{K::forward60}, 161, 1, false},
             {{K::back60, K::back60}, 51, 1, false},  // not before the start
             {{K::toStart}, 51, 1, false},
             {{K::toEnd}, 600, 1, false},
             {{K::faster, K::faster}, 104, 4, false},
             {{K::slower}, 100.5, 0.5, false},
             {{K::faster, K::normalSpeed}, 101, 1, false},
             {{K::pauseOrResume}, 100, 1, true},
             {{K::pauseOrResume, K::forward10}, 110, 1, true},
             {{K::pauseOrResume, K::pauseOrResume}, 101, 1, false},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.keys.size()) + " keys, then " +
                     ::testing::PrintToString(c.instant));
        ReplaySettings settings;
        settings.start = 50;
        PoseTicks ticks(PoseSource::replay(timeline, settings), false);
        std::deque<std::vector<ReplayKey>> pressed = {{}, c.keys};
        ticks.steerWith([&pressed] {
            std::vector<ReplayKey> keys;
            if (!pressed.empty()) {
                keys = pressed.front();
                pressed.pop_front();
            }
            return keys;
        });
        ticks.begin(0);
        // 50 s at 1x: the replay is at 100 s when the keys come.
        EXPECT_NEAR(ticks.tick(0, 50).pose->elevation, 100, 1e-9);
        ticks.tick(1, 50);
        EXPECT_NEAR(ticks.tick(2, 51).pose->elevation, c.instant, 1e-9);
        EXPECT_EQ(ticks.replayClock()->speed(), c.speed);
        EXPECT_EQ(ticks.replayClock()->paused(), c.paused);
    }
}

TEST(PoseTicks, KeysShowInTheStatusAndTheSummaryAndQuitEndsTheRun) {
    std::vector<ReplayKey> next;
    PoseTicks ticks(PoseSource::replay(TenSeconds(), {}, "CSV"), false);
    ticks.steerWith([&next] { return std::exchange(next, {}); });
    ticks.begin(0);
    ticks.tick(0, 1);
    next = {ReplayKey::faster, ReplayKey::pauseOrResume};
    ticks.tick(1, 2);
    EXPECT_EQ(ticks.status({2, 1000.0, 2, 2}),
              "replay 0:02.0/0:10.0 20% [##--------] 2x paused; sent 2, 1000.0/s");
    next = {ReplayKey::help};
    ticks.tick(2, 3);
    EXPECT_EQ(ticks.status({3, 1000.0, 3, 3}), kReplayKeysHelp);
    EXPECT_NE(ticks.status({3, 1000.0, 8.5, 8.5}), kReplayKeysHelp) << "shown for a while";
    EXPECT_FALSE(ticks.over(3));
    // Resumed at 2x: 2 s of recording in the next second; then back 10 s to the start.
    next = {ReplayKey::pauseOrResume};
    ticks.tick(3, 4);
    ticks.tick(4, 5);
    next = {ReplayKey::back10, ReplayKey::quit};
    ticks.tick(5, 6);
    EXPECT_TRUE(ticks.over(6));
    EXPECT_EQ(ticks.summary({6, 1000.0, 6, 6}),
              "; read as CSV; replay at 0:00.0 of 0:10.0, 0:06.0 played");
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
