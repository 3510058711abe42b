// Poses numbered in their elevation, sent to the pose port at a fixed rate, with the time each
// one left; and the watchdog that frees a cycle no datagram comes to.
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
#include <thread>
#include <vector>

#include "HookedCalls.h"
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

// Sends numbered poses to the pose port at a fixed rate from a thread of its own, on its own
// schedule, as an outside sender does. Stops by itself after `maxSeconds` or when the log is
// full.
class RateSender {
  public:
    RateSender(double rate, double maxSeconds, SendLog& log, long firstSequence)
        : log_(log),
          periodNs_(static_cast<std::int64_t>(1e9 / rate)),
          maxNs_(static_cast<std::int64_t>(maxSeconds * 1e9)),
          next_(firstSequence),
          thread_([this] { run(); }) {}
    ~RateSender() { stop(); }
    RateSender(const RateSender&) = delete;
    RateSender& operator=(const RateSender&) = delete;

    void stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    long sent() const { return sent_.load(); }
    std::int64_t firstNs() const { return first_.load(); }
    std::int64_t lastNs() const { return last_.load(); }

  private:
    void run() {
        const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (descriptor < 0) {
            return;
        }
        const sockaddr_in target = PosePortOnLoopback();
        char text[128];
        const std::int64_t start = NowNs();
        std::int64_t due = start;
        while (!stopping_ && due - start < maxNs_ &&
               static_cast<std::size_t>(next_) < log_.capacity()) {
            timespec wake{static_cast<time_t>(due / 1000000000),
                          static_cast<long>(due % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
            }
            const int length = PoseText(text, sizeof text, next_);
            const std::int64_t now = NowNs();
            log_.record(next_, now);
            ::sendto(descriptor, text, static_cast<std::size_t>(length), 0,
                     reinterpret_cast<const sockaddr*>(&target), sizeof target);
            if (sent_ == 0) {
                first_ = now;
            }
            last_ = now;
            ++sent_;
            ++next_;
            due += periodNs_;
        }
        ::close(descriptor);
    }

    SendLog& log_;
    const std::int64_t periodNs_;
    const std::int64_t maxNs_;
    long next_;
    std::atomic<bool> stopping_{false};
    std::atomic<long> sent_{0};
    std::atomic<std::int64_t> first_{0};
    std::atomic<std::int64_t> last_{0};
    std::thread thread_;
};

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
