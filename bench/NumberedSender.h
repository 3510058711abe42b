// Poses numbered in their elevation, for a sender at a fixed rate, with the time each one left;
// and the watchdog that frees a cycle no datagram comes to.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "HookedCalls.h"
#include "PoseSender.h"
#include "ReceiveCycle.h"

namespace posepath {

using hooks::NowNs;

constexpr std::int64_t kStuckCycleNs = 2'000'000'000;

inline sockaddr_in PosePortOnLoopback() {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(kPosePort);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return target;
}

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

// A cycle blocks until a datagram comes. Should one not come (a fault in the benchmark), this
// sends one that carries no pose, so that the run goes on and the fault shows in the table.
class Watchdog {
  public:
    Watchdog() : thread_([this] { run(); }) {}
    ~Watchdog() {
        stopping_ = true;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void cycleStarted(std::int64_t ns) { cycleStart_.store(ns); }
    void cycleEnded() { cycleStart_.store(0); }
    long rescues() const { return rescues_.load(); }

  private:
    void run() {
        const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in target = PosePortOnLoopback();
        while (!stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::int64_t start = cycleStart_.load();
            if (start != 0 && NowNs() - start > kStuckCycleNs) {
                static const char kNoPose[] = "rescue";
                ::sendto(descriptor, kNoPose, sizeof kNoPose - 1, 0,
                         reinterpret_cast<const sockaddr*>(&target), sizeof target);
                ++rescues_;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        }
        ::close(descriptor);
    }

    std::atomic<bool> stopping_{false};
    std::atomic<std::int64_t> cycleStart_{0};
    std::atomic<long> rescues_{0};
    std::thread thread_;
};

}  // namespace posepath
