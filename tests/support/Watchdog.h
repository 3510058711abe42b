// Bounds the wait of a listening receive cycle, which waits for its datagram without a
// time-out: should the sender fail, a test fails and says why instead of standing until
// ctest's limit.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

class Watchdog {
  public:
    // When `limit` passes without a beat, sends an empty datagram, which carries no pose, to
    // 127.0.0.1:`port` to free a cycle waiting there, and counts the rescue. When a second
    // `limit` passes with still no beat, the wait is somewhere else: it says so on standard
    // error and ends the process.
    Watchdog(std::uint16_t port, std::chrono::seconds limit);
    ~Watchdog();  // stops and joins
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Call after each cycle, or before one that follows a rest.
    void beat() {
        resting_ = false;
        ++beats_;
    }
    // Call after a cycle that the next does not follow at once, as in a benchmark that measures
    // other things between its cycles: nothing is watched until the next beat.
    void rest() {
        resting_ = true;
        ++beats_;
    }
    long rescues() const { return rescues_.load(); }

  private:
    void run();

    std::uint16_t port_;
    std::chrono::seconds limit_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> resting_{false};
    std::atomic<long> beats_{0};
    std::atomic<long> rescues_{0};
    std::thread thread_;
};
