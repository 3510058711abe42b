// Poses numbered in their elevation, for a sender at a fixed rate, with the time each one left.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "HookedCalls.h"
#include "PoseSender.h"

namespace posepath {

using hooks::NowNs;

// Each datagram carries its sequence number as its elevation, so that the pose a cycle applied
// tells which datagram it came from, and so when that one was sent.
inline int PoseText(char* text, std::size_t size, long sequence) {
    return std::snprintf(text, size, "-10.5123 2.2543 270.5123 37.62901234 -122.39001234 %ld",
                         sequence);
}

class SendLog {
  public:
    explicit SendLog(std::size_t capacity) : times_(capacity) {}
    std::size_t capacity() const { return times_.size(); }
    void record(long sequence, std::int64_t ns) {
        times_[static_cast<std::size_t>(sequence)].store(ns, std::memory_order_release);
    }
    // 0 when that sequence number was never sent.
    std::int64_t sentAt(long sequence) const {
        if (sequence < 0 || static_cast<std::size_t>(sequence) >= times_.size()) {
            return 0;
        }
        return times_[static_cast<std::size_t>(sequence)].load(std::memory_order_acquire);
    }

  private:
    std::vector<std::atomic<std::int64_t>> times_;
};

// Numbered poses from 1 on, each send noted in `log` as it leaves; the sending ends when the
// log is full. For PoseSender, which sends them to the pose port.
inline PoseSender::Payload NumberedPoses(SendLog& log) {
    return [&log](std::uint64_t sequence, std::string& text) {
        const auto number = static_cast<long>(sequence) + 1;
        if (static_cast<std::size_t>(number) >= log.capacity()) {
            return false;
        }
        char pose[128];
        text.assign(pose, static_cast<std::size_t>(PoseText(pose, sizeof pose, number)));
        log.record(number, NowNs());
        return true;
    };
}

// At a fixed rate, on the sender's own schedule as an outside sender's, for at most
// `maxSeconds`.
inline PoseSender::Pace AtRate(double rate, double maxSeconds) {
    PoseSender::Pace pace;
    pace.interval = std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / rate));
    pace.steady = true;
    pace.limit = std::chrono::nanoseconds(static_cast<std::int64_t>(maxSeconds * 1e9));
    return pace;
}

}  // namespace posepath
