// What the tests of the live inputs take from a mailbox: poses as they come, on a real clock,
// every wait bounded so that a broken input fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "LiveMailbox.h"

namespace posesend::testing_live {

inline constexpr auto kPatience = std::chrono::seconds(20);

// A mailbox on a steady clock from now.
inline std::shared_ptr<LiveMailbox> MakeMailbox() {
    auto start = std::chrono::steady_clock::now();
    return std::make_shared<LiveMailbox>([start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
}

// Takes poses until `count` have come and `dropped` things were dropped, until the input has
// ended or failed with nothing left, or until the patience runs out.
inline std::vector<LiveArrival> TakeUntil(LiveMailbox& mailbox, std::size_t count,
                                          std::uint64_t dropped = 0) {
    std::vector<LiveArrival> taken;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while ((taken.size() < count || mailbox.dropped() < dropped) &&
           std::chrono::steady_clock::now() < deadline) {
        std::vector<LiveArrival> more = mailbox.take(1000);
        taken.insert(taken.end(), more.begin(), more.end());
        if (more.empty()) {
            if ((mailbox.ended() && taken.size() >= count) || mailbox.failure()) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return taken;
}

// Waits until `done` is true or the patience runs out; returns `done()`.
template <typename Done>
bool WaitFor(Done&& done) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

}  // namespace posesend::testing_live
