// The one send loop on a clock the test controls: a sleep moves the clock to its deadline at
// once, so every time below is exact. What it sends comes from scripted ticks; what it does
// goes into one log, in order.
#include "SendLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "NumberText.h"
#include "PoseSendError.h"

namespace posesend {
namespace {

// The host's side: the clock, the sends and the terminal, logged.
struct TestHost {
    double clock = 10;  // the host's clock need not start at 0
    std::vector<double> sendTimes;
    std::vector<double> recorded;  // the times the hook was given
    std::vector<std::string> log;  // "status ...", "warn ...", "clear", "summary ..."
    std::function<bool()> stopWhen = [] { return false; };

    SendHost host() {
        SendHost host;
        host.now = [this] { return clock; };
        host.sleepUntil = [this](double until) { clock = std::max(clock, until); };
        host.stopRequested = [this] { return stopWhen(); };
        host.send = [this](const Pose& pose) {
            sendTimes.push_back(clock);
            EXPECT_EQ(pose.elevation, std::round(pose.elevation)) << "a pose the ticks gave";
        };
        host.sent = [this](double now, const Pose&) { recorded.push_back(now); };
        host.showStatus = [this](const std::string& text) { log.push_back("status " + text); };
        host.clearStatus = [this] { log.push_back("clear"); };
        host.warn = [this](const std::string& text) { log.push_back("warn " + text); };
        host.summary = [this](const std::string& text) { log.push_back("summary " + text); };
        return host;
    }
};

// Ticks that give a pose from `firstPose` seconds after the start, and say what they are asked.
class ScriptedTicks : public SendTicks {
  public:
    double firstPose = 0;
    std::optional<double> overAt;         // seconds after the start
    std::optional<std::uint64_t> warnAt;  // the index of the tick with a warning
    std::optional<std::uint64_t> failAt;  // the index of the tick that fails
    bool failAtFinish = false;
    std::vector<std::string> calls;      // begin, stop, finish
    std::vector<std::uint64_t> indexes;  // of the ticks that gave a pose
    std::vector<SendProgress> statuses;

    void begin(double now) override {
        start_ = now;
        calls.push_back("begin");
    }
    Tick tick(std::uint64_t index, double now) override {
        Tick tick;
        if (warnAt == index) {
            tick.warnings = {"one", "two"};
        }
        if (failAt == index) {
            tick.failure = PoseSendError(PoseSendError::Kind::input, "gone");
            return tick;
        }
        if (now - start_ >= firstPose - 1e-9) {
            tick.pose = Pose{0, 0, 0, 47, 11, static_cast<double>(index)};
            indexes.push_back(index);
        }
        return tick;
    }
    bool over(double now) override { return overAt && now - start_ >= *overAt - 1e-9; }
    std::string status(const SendProgress& progress) override {
        statuses.push_back(progress);
        return std::to_string(progress.sent);
    }
    void stop() override { calls.push_back("stop"); }
    std::string summary(const SendProgress& progress) override {
        return "; tail at " + FormatFixed(progress.elapsed, 2);
    }
    void finish() override {
        calls.push_back("finish");
        if (failAtFinish) {
            throw PoseSendError(PoseSendError::Kind::failure, "timed out");
        }
    }

  private:
    double start_ = 0;
};

SendSettings Settings(double rate, std::optional<std::uint64_t> count,
                      std::optional<double> duration = std::nullopt) {
    return {rate, count, duration, "127.0.0.1:49003", {}};
}

// 64 a second: every time is a sum of exact binary fractions.
TEST(SendLoop, SendsAtTheRateWithTheStatusEveryQuarterSecondThenTheSummary) {
    TestHost test;
    ScriptedTicks ticks;
    RunSendLoop(ticks, Settings(64, 65), test.host());
    ASSERT_EQ(test.sendTimes.size(), 65u);
    for (std::size_t i = 0; i < test.sendTimes.size(); ++i) {
        EXPECT_EQ(test.sendTimes[i], 10 + static_cast<double>(i) / 64);
    }
    EXPECT_EQ(test.recorded, test.sendTimes) << "the hook sees every pose sent";
    EXPECT_EQ(ticks.indexes.front(), 0u);
    EXPECT_EQ(ticks.indexes.back(), 64u);
    // At 0.25 s, 0.5 s, 0.75 s and 1 s, with the count and the rate measured so far.
    ASSERT_EQ(ticks.statuses.size(), 4u);
    EXPECT_EQ(ticks.statuses[0].sent, 17u);
    EXPECT_EQ(ticks.statuses[0].elapsed, 0.25);
    EXPECT_EQ(ticks.statuses[0].now, 10.25);
    EXPECT_NEAR(*ticks.statuses[3].rate, 64, 1e-9);
    EXPECT_EQ(test.log, (std::vector<std::string>{
                            "status 17", "status 33", "status 49", "status 65", "clear",
                            "summary sent 65 poses to 127.0.0.1:49003 in 1.00 s (64.0 a "
                            "second); tail at 1.00"}));
    EXPECT_EQ(ticks.calls, (std::vector<std::string>{"begin", "stop", "finish"}));
}

TEST(SendLoop, EndsAtTheDurationTheTicksEndOrAStop) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> count;
        std::optional<double> duration;
        std::optional<double> overAt;
        std::optional<std::size_t> stopAfter;  // sends
        std::size_t sent;
        double firstPose = 0;
    };
    const Case cases[] = {
        {"the duration", std::nullopt, 0.095, std::nullopt, std::nullopt, 10},
        {"the count first", 3, 0.095, std::nullopt, std::nullopt, 3},
        {"the ticks' end, after its pose", std::nullopt, std::nullopt, 0.05, std::nullopt, 6},
        {"a stop", std::nullopt, std::nullopt, std::nullopt, 4, 4},
        // A live source that never gives a pose: the duration still counts from the start.
        {"the duration with nothing to send", std::nullopt, 0.5, std::nullopt, std::nullopt, 0,
         1e9},
        {"the duration from the start, not the first pose", std::nullopt, 0.095, std::nullopt,
         std::nullopt, 5, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost test;
        if (c.stopAfter) {
            test.stopWhen = [&] { return test.sendTimes.size() >= *c.stopAfter; };
        }
        ScriptedTicks ticks;
        ticks.overAt = c.overAt;
        ticks.firstPose = c.firstPose;
        RunSendLoop(ticks, Settings(100, c.count, c.duration), test.host());
        EXPECT_EQ(test.sendTimes.size(), c.sent);
        if (c.duration && !c.count) {
            EXPECT_LT(test.clock - 10, *c.duration + 0.01) << "ended at its duration";
        }
        ASSERT_FALSE(test.log.empty());
        EXPECT_TRUE(
            test.log.back().starts_with("summary sent " + std::to_string(c.sent) + " poses"))
            << test.log.back();
        EXPECT_EQ(ticks.calls.back(), "finish");
    }
}

// The live relay before its first pose: asked again a period later, and then paced from the
// first pose on, not sending at once the datagrams it never had.
TEST(SendLoop, NothingToSendYetIsAskedAgainAPeriodLaterAndPacedFromTheFirstPose) {
    TestHost test;
    ScriptedTicks ticks;
    ticks.firstPose = 0.055;
    RunSendLoop(ticks, Settings(1000, 3), test.host());
    ASSERT_EQ(test.sendTimes.size(), 3u);
    EXPECT_NEAR(test.sendTimes[0], 10.055, 1e-6);
    EXPECT_NEAR(test.sendTimes[1], 10.056, 1e-6);
    EXPECT_NEAR(test.sendTimes[2], 10.057, 1e-6);
    EXPECT_EQ(ticks.indexes, (std::vector<std::uint64_t>{0, 1, 2}));
}

TEST(SendLoop, WarningsComeOnAClearLineAndAFailureStopsWithoutASummary) {
    TestHost test;
    ScriptedTicks ticks;
    ticks.warnAt = 20;
    ticks.failAt = 25;
    try {
        RunSendLoop(ticks, Settings(64, std::nullopt), test.host());
        ADD_FAILURE() << "no failure";
    } catch (const PoseSendError& error) {
        EXPECT_EQ(error.kind(), PoseSendError::Kind::input);
        EXPECT_STREQ(error.what(), "gone");
    }
    EXPECT_EQ(test.sendTimes.size(), 25u);
    EXPECT_EQ(test.log,
              (std::vector<std::string>{"status 17", "clear", "warn one", "warn two", "clear"}));
    EXPECT_EQ(ticks.calls, (std::vector<std::string>{"begin", "stop"}));
}

TEST(SendLoop, WhatTheHostThrowsStopsTheTicksAndWhatFinishThrowsFollowsTheSummary) {
    TestHost test;
    ScriptedTicks ticks;
    SendHost host = test.host();
    host.send = [](const Pose&) { throw std::runtime_error("network is unreachable"); };
    EXPECT_THROW(RunSendLoop(ticks, Settings(100, 5), host), std::runtime_error);
    EXPECT_EQ(ticks.calls, (std::vector<std::string>{"begin", "stop"}));
    EXPECT_EQ(test.log, (std::vector<std::string>{"clear"}));

    TestHost timedOut;
    ScriptedTicks timing;
    timing.failAtFinish = true;
    EXPECT_THROW(RunSendLoop(timing, Settings(100, 2), timedOut.host()), PoseSendError);
    ASSERT_EQ(timedOut.log.size(), 2u);
    EXPECT_TRUE(timedOut.log[1].starts_with("summary sent 2 poses")) << timedOut.log[1];
}

}  // namespace
}  // namespace posesend
