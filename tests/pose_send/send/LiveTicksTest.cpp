// The live relay's ticks on a clock the test controls, fed by a receiver the test scripts: the
// input's poses played through the live timeline as its row of the registry times them, its
// warnings and failure passed to the loop, the end, the timeout, and the words it adds.
#include "LiveTicks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LiveArrivals.h"
#include "LiveInput.h"
#include "PoseSendError.h"

namespace posesend {
namespace {

using testing_live::WaitFor;

// Runs `script` on the input's thread once the test lets it go.
class ScriptedReceiver : public LiveReceiver {
  public:
    using Script = std::function<void(LiveMailbox&, const LiveThread&)>;
    explicit ScriptedReceiver(Script script) : script_(std::move(script)) {}

    void receive(LiveMailbox& mailbox, const LiveThread& thread) override {
        while (!go && !thread.stopping()) {
            thread.pause(0.001);
        }
        if (!thread.stopping()) {
            script_(mailbox, thread);
        }
    }
    bool interrupt() override { return true; }

    std::atomic<bool> go{false};

  private:
    Script script_;
};

// The input, the ticks and the clock they share.
struct Relay {
    std::atomic<double> clock{1};
    std::shared_ptr<ScriptedReceiver> receiver;
    LiveInput input;
    LiveTicks ticks;

    Relay(const std::string& source, std::optional<double> delay, bool exitAtEnd,
          ScriptedReceiver::Script script, std::optional<double> timeout = std::nullopt)
        : receiver(std::make_shared<ScriptedReceiver>(std::move(script))),
          input(receiver),
          ticks(input, Settings(source, delay, timeout), exitAtEnd,
                [this] { return clock.load(); }) {}

    static LiveSettings Settings(const std::string& source, std::optional<double> delay,
                                 std::optional<double> timeout) {
        LiveSettings settings = ParseLiveSource(source);
        settings.delay = delay;
        settings.timeout = timeout;
        return settings;
    }

    // Ticks at the clock until one has a pose (or a failure), gathering the warnings.
    Tick tickUntilPose(std::vector<std::string>& warnings) {
        Tick tick;
        WaitFor([&] {
            tick = ticks.tick(0, clock);
            warnings.insert(warnings.end(), tick.warnings.begin(), tick.warnings.end());
            return tick.pose || tick.failure;
        });
        return tick;
    }

    SendProgress at(double now, std::uint64_t sent = 0) const {
        return {sent, std::nullopt, now, now - 1};
    }
};

const Pose kFirst{1, 2, 3, 47, 11, 600};
const Pose kSecond{1, 2, 3, 47, 11, 700};

TEST(LiveTicks, PlaysTheInputsPosesPassesItsWarningsAndEndsWithIt) {
    Relay relay("udp:49004", 0.0, true, [](LiveMailbox& mailbox, const LiveThread&) {
        mailbox.drop("udp:127.0.0.1:49004: dropped a datagram");
        mailbox.post(kFirst);
        mailbox.end();
    });
    relay.ticks.begin(1);
    Tick before = relay.ticks.tick(0, 1);
    EXPECT_FALSE(before.pose) << "nothing to send before the first pose";
    EXPECT_FALSE(relay.ticks.over(1));
    EXPECT_EQ(relay.ticks.status(relay.at(1)),
              "live udp:127.0.0.1:49004: waiting for the first pose, 0 dropped; sent 0");

    relay.clock = 1.5;
    relay.receiver->go = true;
    std::vector<std::string> warnings;
    Tick tick = relay.tickUntilPose(warnings);
    ASSERT_TRUE(tick.pose);
    EXPECT_EQ(*tick.pose, kFirst);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("udp:127.0.0.1:49004: dropped a datagram; further"));
    // The input has ended and its last pose went out: --exit-at-end ends the run.
    EXPECT_TRUE(WaitFor([&] { return relay.ticks.over(1.5); }));
    relay.ticks.stop();
    EXPECT_EQ(relay.ticks.summary(relay.at(1.5, 1)),
              "; live from udp:127.0.0.1:49004: 1 pose received, 1 dropped, delay 0.000 s");
    EXPECT_NO_THROW(relay.ticks.finish());
}

// A receiver's stamps that jump ahead: the TCP row's clock follows this one's, so the jump
// restarts the mapping and the pose plays at once; standard input's stamps are a table's own
// times, played as written.
TEST(LiveTicks, TheSourcesRowTellsHowItsStampsAreTimed) {
    struct Case {
        const char* source;
        Pose played;
    };
    const Case cases[] = {{"tcp:127.0.0.1:10110", kSecond}, {"stdin", kFirst}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::atomic<bool> posted{false};
        Relay relay(c.source, 0.0, false, [&](LiveMailbox& mailbox, const LiveThread&) {
            mailbox.post(kFirst, 0.0);
            mailbox.post(kSecond, 100.0);
            posted = true;
        });
        relay.ticks.begin(1);
        relay.receiver->go = true;
        ASSERT_TRUE(WaitFor([&] { return posted.load(); }));
        relay.clock = 1.2;
        Tick tick = relay.ticks.tick(0, 1.2);
        ASSERT_TRUE(tick.pose);
        EXPECT_EQ(*tick.pose, c.played);
        relay.ticks.stop();
    }
}

TEST(LiveTicks, AFailingInputFailsTheTickAndSilenceTimesOut) {
    Relay failing("stdin", std::nullopt, false, [](LiveMailbox&, const LiveThread&) {
        throw PoseSendError(PoseSendError::Kind::input, "stdin:1: the header names no latitude");
    });
    failing.ticks.begin(1);
    failing.receiver->go = true;
    std::vector<std::string> warnings;
    Tick tick = failing.tickUntilPose(warnings);
    ASSERT_TRUE(tick.failure);
    EXPECT_EQ(tick.failure->kind(), PoseSendError::Kind::input);
    EXPECT_FALSE(tick.pose);
    failing.ticks.stop();

    Relay silent(
        "udp:49004", std::nullopt, false, [](LiveMailbox&, const LiveThread&) {}, 2.0);
    silent.ticks.begin(1);
    EXPECT_FALSE(silent.ticks.over(2.9));
    EXPECT_TRUE(silent.ticks.over(3.5));
    silent.ticks.stop();
    try {
        silent.ticks.finish();
        ADD_FAILURE() << "no timeout";
    } catch (const PoseSendError& error) {
        EXPECT_EQ(error.kind(), PoseSendError::Kind::failure);
        EXPECT_STREQ(error.what(), "no input for 2.5 s (--live-timeout 2 s)");
    }
}

}  // namespace
}  // namespace posesend
