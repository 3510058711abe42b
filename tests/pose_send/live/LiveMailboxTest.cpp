// Where an input's thread leaves what it received for the sender's loop: poses timed as they
// are posted and taken oldest first, a full mailbox that holds the input back until the loop
// takes or closes, and what the input says of itself.
#include "LiveMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LiveArrivals.h"

namespace posesend {
namespace {

using testing_live::WaitFor;

Pose At(double elevation) {
    return {0, 0, 0, 47, 11, elevation};
}

TEST(LiveMailbox, PosesAreTimedWhenPostedAndTakenOldestFirst) {
    double clock = 5;
    LiveMailbox mailbox([&] { return clock; });
    EXPECT_TRUE(mailbox.post(At(1)));
    clock = 5.25;
    EXPECT_TRUE(mailbox.post(At(2), 100.5, true));
    EXPECT_TRUE(mailbox.post(At(3), 101.5));
    std::vector<LiveArrival> first = mailbox.take(2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].arrival, 5);
    EXPECT_EQ(first[0].pose, At(1));
    EXPECT_FALSE(first[0].stamp || first[0].restart);
    EXPECT_EQ(first[1].arrival, 5.25);
    EXPECT_EQ(first[1].stamp, 100.5);
    EXPECT_TRUE(first[1].restart);
    mailbox.end();
    EXPECT_FALSE(mailbox.ended()) << "a pose is still waiting";
    std::vector<LiveArrival> rest = mailbox.take(10);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].pose, At(3));
    EXPECT_TRUE(mailbox.ended());
    EXPECT_TRUE(mailbox.take(10).empty());
}

TEST(LiveMailbox, AFullMailboxHoldsTheInputUntilTheLoopTakesOrCloses) {
    LiveMailbox mailbox([] { return 0.0; });
    for (std::size_t i = 0; i < LiveMailbox::kCapacity; ++i) {
        ASSERT_TRUE(mailbox.post(At(static_cast<double>(i))));
    }
    std::atomic<int> posted{0};
    std::atomic<bool> lastPosted{true};
    std::thread input([&] {
        mailbox.post(At(-1));  // waits for room
        ++posted;
        lastPosted = mailbox.post(At(-2));  // waits again, until the close
        ++posted;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(posted, 0) << "a post into a full mailbox waits";
    EXPECT_EQ(mailbox.take(1).at(0).pose, At(0));
    EXPECT_TRUE(WaitFor([&] { return posted == 1; }));
    mailbox.close();
    input.join();
    EXPECT_FALSE(lastPosted) << "a post that waited returns false at the close";
    EXPECT_FALSE(mailbox.post(At(-3)));
    std::vector<LiveArrival> taken = mailbox.take(LiveMailbox::kCapacity + 10);
    ASSERT_EQ(taken.size(), LiveMailbox::kCapacity);
    EXPECT_EQ(taken.back().pose, At(-1)) << "nothing after the close";
}

TEST(LiveMailbox, TheFirstDropIsSaidTheRestCountedAndTheInputsWordsKept) {
    double clock = 10;
    LiveMailbox mailbox([&] { return clock; });
    mailbox.drop("stdin:3: dropped a line");
    mailbox.warn("stdin: a warning of its own");
    mailbox.drop("stdin:4: dropped a line");
    EXPECT_EQ(mailbox.dropped(), 2u);
    EXPECT_EQ(mailbox.takeWarnings(),
              (std::vector<std::string>{"stdin:3: dropped a line; further ones are dropped "
                                        "without a word and counted in the status",
                                        "stdin: a warning of its own"}));
    EXPECT_TRUE(mailbox.takeWarnings().empty()) << "each warning is shown once";

    // The connection's words, with the time until the next attempt counting down.
    mailbox.setCondition("connection refused", 2);
    clock = 10.5;
    EXPECT_EQ(mailbox.condition(), "connection refused");
    EXPECT_EQ(mailbox.retryIn(), 1.5);
    clock = 13;
    EXPECT_EQ(mailbox.retryIn(), 0);
    mailbox.setCondition("");
    EXPECT_FALSE(mailbox.retryIn());
    mailbox.setFollowing("4CA2D1 RYR12AB");
    EXPECT_EQ(mailbox.following(), "4CA2D1 RYR12AB");

    // The first failure is the one the sender stops with, and it ends the input.
    mailbox.fail(PoseSendError(PoseSendError::Kind::input, "first"));
    mailbox.fail(PoseSendError(PoseSendError::Kind::failure, "second"));
    ASSERT_TRUE(mailbox.failure());
    EXPECT_STREQ(mailbox.failure()->what(), "first");
    EXPECT_TRUE(mailbox.ended());
}

}  // namespace
}  // namespace posesend
