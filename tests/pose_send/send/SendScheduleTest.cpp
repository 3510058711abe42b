#include "SendSchedule.h"

#include <gtest/gtest.h>

namespace posesend {
namespace {

// Sends on time until the schedule is done, and gives the number sent.
std::uint64_t runOnTime(SendSchedule& schedule) {
    while (!schedule.done()) {
        schedule.advance(schedule.deadline());
    }
    return schedule.sent();
}

TEST(SendSchedule, DeadlinesDoNotDriftOverAnHour) {
    SendSchedule schedule(1000, std::nullopt, std::nullopt);
    for (int i = 0; i < 3600 * 1000; ++i) {
        // A little late every time, as a real sender is.
        schedule.advance(schedule.deadline() + 0.0004);
    }
    EXPECT_DOUBLE_EQ(schedule.deadline(), 3600.0);
}

TEST(SendSchedule, StopsAtTheCountOrTheDurationWhicheverComesFirst) {
    struct Case {
        double rate;
        std::optional<std::uint64_t> count;
        std::optional<double> duration;
        std::uint64_t sent;
    };
    const Case cases[] = {
        {1000, 5, std::nullopt, 5},  {10, std::nullopt, 0.95, 10},  // at 0, 0.1, ... 0.9
        {10, std::nullopt, 0.05, 1}, {10, 3, 0.95, 3},
        {10, 30, 0.95, 10},
    };
    for (const Case& c : cases) {
        SendSchedule schedule(c.rate, c.count, c.duration);
        EXPECT_EQ(runOnTime(schedule), c.sent);
    }
}

TEST(SendSchedule, AfterAStallStartsAgainInsteadOfBursting) {
    SendSchedule schedule(1000, std::nullopt, std::nullopt);
    schedule.advance(0);
    schedule.advance(0.001);
    schedule.advance(7.5);  // the process was stopped for seconds
    EXPECT_DOUBLE_EQ(schedule.deadline(), 7.5);
    schedule.advance(7.5);
    EXPECT_DOUBLE_EQ(schedule.deadline(), 7.501);

    // A small delay is caught up without moving the schedule.
    schedule.advance(7.501 + SendSchedule::kMaxLag / 2);
    EXPECT_DOUBLE_EQ(schedule.deadline(), 7.502);

    // A sender that had nothing to send starts again where it has, even a little late.
    SendSchedule waited(1000, std::nullopt, 1.0);
    waited.restartAt(0.05);
    EXPECT_DOUBLE_EQ(waited.deadline(), 0.05);
    waited.advance(0.05);
    EXPECT_DOUBLE_EQ(waited.deadline(), 0.051);
    EXPECT_EQ(waited.sent(), 1u);
}

}  // namespace
}  // namespace posesend
