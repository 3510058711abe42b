// The one loopback sender of the tests and benchmarks: sends datagrams to a port on 127.0.0.1
// from a thread of its own, as a real sender does; the receive cycle takes whichever datagram
// arrives after its bind. One pose again and again, or a datagram made for each send (poses
// numbered in their elevation, say), after each send a pause or on a fixed rate.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "RawSocket.h"

class PoseSender {
  public:
    using Clock = std::chrono::steady_clock;

    // Makes the datagram of send `sequence`, counted from 0, into `text`; false ends the
    // sending.
    using Payload = std::function<bool(std::uint64_t sequence, std::string& text)>;

    struct Pace {
        // After each send; with `steady`, the time from one send's due time to the next.
        std::chrono::nanoseconds interval = std::chrono::microseconds(200);
        // Sends fall due at the start plus whole intervals, however long each one took: a
        // fixed rate, which a pause after each send is not.
        bool steady = false;
        std::chrono::milliseconds delay{0};             // before the first send
        std::optional<std::chrono::nanoseconds> limit;  // stops by itself after this long
    };

    // Starts sending `payload` to 127.0.0.1:`port` after `delay`, with `pause` between sends.
    PoseSender(std::string payload, std::uint16_t port,
               std::chrono::microseconds pause = std::chrono::microseconds(200),
               std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Starts sending what `payload` makes to 127.0.0.1:`port`, paced by `pace`.
    //
    // Both throw std::runtime_error when there is no socket to send from: a cycle would
    // otherwise wait for a datagram that never comes.
    PoseSender(Payload payload, std::uint16_t port, const Pace& pace);
    ~PoseSender();  // stops and joins
    PoseSender(const PoseSender&) = delete;
    PoseSender& operator=(const PoseSender&) = delete;

    // True once sending has begun. Set before the first datagram leaves, so that a receiver
    // that has it always sees true.
    bool started() const { return started_.load(); }
    long sent() const { return sent_.load(); }
    // The error number of the first send that failed, 0 while none has.
    int sendError() const { return sendError_.load(); }
    // When the first and the last datagram were sent; the epoch while none has been.
    Clock::time_point firstSend() const { return Clock::time_point(Clock::duration(first_)); }
    Clock::time_point lastSend() const { return Clock::time_point(Clock::duration(last_)); }
    void stop();

  private:
    void run();

    Payload payload_;
    std::uint16_t port_;
    Pace pace_;
    RawSocket descriptor_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> started_{false};
    std::atomic<long> sent_{0};
    std::atomic<int> sendError_{0};
    std::atomic<Clock::rep> first_{0};
    std::atomic<Clock::rep> last_{0};
    std::thread thread_;
};
