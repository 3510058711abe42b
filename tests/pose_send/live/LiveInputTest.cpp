// The base of every live input, around receivers the test makes: what a receiver throws reaches
// the sender's loop, a stop wakes a receiver that can be woken and leaves one that cannot, and
// text is cut into lines for the receivers of text.
#include "LiveInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LiveArrivals.h"
#include "PoseSendError.h"

namespace posesend {
namespace {

using testing_live::MakeMailbox;
using testing_live::WaitFor;

// Runs `body` as its receive.
class BodyReceiver : public LiveReceiver {
  public:
    using Body = std::function<void(LiveMailbox&, const LiveThread&)>;
    explicit BodyReceiver(Body body) : body_(std::move(body)) {}
    void receive(LiveMailbox& mailbox, const LiveThread& thread) override {
        body_(mailbox, thread);
    }
    bool interrupt() override { return true; }

  private:
    Body body_;
};

TEST(LiveInput, WhatTheReceiverThrowsFailsTheInputAsTheSenderShowsIt) {
    struct Case {
        const char* name;
        BodyReceiver::Body body;
        std::optional<PoseSendError::Kind> kind;  // none: no failure
        std::string message;
    };
    const Case cases[] = {
        {"its own error",
         [](LiveMailbox&, const LiveThread&) {
             throw PoseSendError(PoseSendError::Kind::input, "stdin:1: no latitude column");
         },
         PoseSendError::Kind::input, "stdin:1: no latitude column"},
        {"anything else", [](LiveMailbox&, const LiveThread&) { throw std::bad_alloc(); },
         PoseSendError::Kind::failure, "the live input failed: std::bad_alloc"},
        {"an end", [](LiveMailbox& mailbox, const LiveThread&) { mailbox.end(); }, std::nullopt,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveInput input(std::make_shared<BodyReceiver>(c.body));
        auto mailbox = MakeMailbox();
        input.start(mailbox);
        ASSERT_TRUE(WaitFor([&] { return mailbox->failure() || mailbox->ended(); }));
        input.stop();
        if (!c.kind) {
            EXPECT_FALSE(mailbox->failure());
            continue;
        }
        ASSERT_TRUE(mailbox->failure());
        EXPECT_EQ(mailbox->failure()->kind(), *c.kind);
        EXPECT_EQ(mailbox->failure()->what(), c.message);
    }
}

// A receiver that waits for a wake-up, as a receive waits for a datagram; the first `lost`
// interrupts are lost, as datagrams to a full buffer are.
class SleepyReceiver : public LiveReceiver {
  public:
    SleepyReceiver(int lost, bool wakeable) : lost_(lost), wakeable_(wakeable) {}

    void receive(LiveMailbox& mailbox, const LiveThread& thread) override {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        changed_.wait(lock, [this] { return woken_; });
        posted = mailbox.post(Pose{});
        // What fails on the way out of a stop is not the sender's business.
        if (thread.stopping()) {
            returned = true;
            throw PoseSendError(PoseSendError::Kind::failure, "socket shut");
        }
    }
    bool interrupt() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++interrupts;
        if (wakeable_ && interrupts > lost_) {
            woken_ = true;
            changed_.notify_all();
        }
        return wakeable_;
    }
    bool waiting() {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }
    // From the test: lets a receiver that no stop could wake go on.
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
        changed_.notify_all();
    }

    int interrupts = 0;
    std::atomic<bool> posted{true};
    std::atomic<bool> returned{false};

  private:
    int lost_;
    bool wakeable_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false;
    bool woken_ = false;
};

TEST(LiveInput, AStopWakesTheReceiverAgainUntilItHasReturned) {
    auto receiver = std::make_shared<SleepyReceiver>(3, true);
    auto mailbox = MakeMailbox();
    {
        LiveInput input(receiver);
        input.start(mailbox);
        ASSERT_TRUE(WaitFor([&] { return receiver->waiting(); }));
    }  // stopped on the way out
    EXPECT_TRUE(receiver->returned);
    EXPECT_GE(receiver->interrupts, 4);
    EXPECT_FALSE(receiver->posted) << "the mailbox is closed before the receiver is woken";
    EXPECT_FALSE(mailbox->failure());
    EXPECT_TRUE(mailbox->take(10).empty());
}

TEST(LiveInput, AStopLeavesAReceiverThatCannotBeWokenToEndOnItsOwn) {
    auto receiver = std::make_shared<SleepyReceiver>(0, false);
    auto mailbox = MakeMailbox();
    {
        LiveInput input(receiver);
        input.start(mailbox);
        ASSERT_TRUE(WaitFor([&] { return receiver->waiting(); }));
        input.stop();  // returns while the receiver still waits
        EXPECT_FALSE(receiver->returned);
        EXPECT_EQ(receiver->interrupts, 1);
    }
    // The thread outlives the input, with what it uses.
    receiver->release();
    EXPECT_TRUE(WaitFor([&] { return receiver->returned.load(); }));
    EXPECT_FALSE(receiver->posted);
    EXPECT_FALSE(mailbox->failure());
}

TEST(LiveInput, APauseEndsAtTheStop) {
    std::atomic<int> pauses{0};
    std::atomic<bool> paused{true};
    LiveInput input(std::make_shared<BodyReceiver>([&](LiveMailbox&, const LiveThread& thread) {
        EXPECT_TRUE(thread.pause(0.001));  // a short one runs out
        ++pauses;
        paused = thread.pause(3600);
    }));
    input.start(MakeMailbox());
    ASSERT_TRUE(WaitFor([&] { return pauses.load() == 1; }));
    input.stop();
    EXPECT_FALSE(paused) << "the hour-long pause was cut short";
}

// The lines a text receiver is given, "<long>" for one dropped as too long.
class LineCollector : public LiveTextReceiver {
  public:
    explicit LineCollector(std::size_t limit) : LiveTextReceiver(limit) {}
    void receive(LiveMailbox&, const LiveThread&) override {}
    using LiveTextReceiver::feed;
    using LiveTextReceiver::finishText;
    using LiveTextReceiver::restartText;

    std::vector<std::string> lines;
    std::size_t stopAfter = 100;  // lines taken before the mailbox "closes"

  protected:
    bool takeLine(std::string_view line, LiveMailbox&) override {
        lines.emplace_back(line);
        return lines.size() < stopAfter;
    }
    void dropLongLine(LiveMailbox&) override { lines.emplace_back("<long>"); }
};

TEST(LiveInput, TextIsCutIntoLinesALongOneDroppedAndTheLastOneKept) {
    auto mailbox = MakeMailbox();
    LineCollector text(8);
    EXPECT_TRUE(text.feed("$GPGGA,1\n$GP", *mailbox));
    EXPECT_TRUE(text.feed("RMC\n0123456789abc\nok\nlast", *mailbox));
    text.finishText(*mailbox);
    text.finishText(*mailbox);  // once
    EXPECT_EQ(text.lines, (std::vector<std::string>{"$GPGGA,1", "$GPRMC", "<long>", "ok", "last"}));

    // A new connection forgets the last one's unfinished line.
    LineCollector restarted(8);
    restarted.feed("half", *mailbox);
    restarted.restartText();
    restarted.feed("whole\n", *mailbox);
    EXPECT_EQ(restarted.lines, (std::vector<std::string>{"whole"}));

    // A closed mailbox ends the feeding at that line.
    LineCollector closing(8);
    closing.stopAfter = 2;
    EXPECT_FALSE(closing.feed("a\nb\nc\n", *mailbox));
    EXPECT_EQ(closing.lines, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace posesend
