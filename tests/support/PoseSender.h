// Sends one datagram to a loopback port again and again from a thread of its own, as a real
// sender does: the receive cycle takes whichever datagram arrives after its bind.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "RawSocket.h"

class PoseSender {
  public:
    // Starts sending `payload` to 127.0.0.1:`port` after `delay`, with `pause` between sends.
    // Throws std::runtime_error when it has no socket to send from: a cycle would otherwise
    // wait for a datagram that never comes.
    PoseSender(std::string payload, std::uint16_t port,
               std::chrono::microseconds pause = std::chrono::microseconds(200),
               std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~PoseSender();  // stops and joins
    PoseSender(const PoseSender&) = delete;
    PoseSender& operator=(const PoseSender&) = delete;

    // True once sending has begun. Set before the first datagram leaves, so that a receiver
    // that has it always sees true.
    bool started() const { return started_.load(); }
    long sent() const { return sent_.load(); }
    // The error number of the first send that failed, 0 while none has.
    int sendError() const { return sendError_.load(); }
    void stop();

  private:
    void run(std::chrono::microseconds pause, std::chrono::milliseconds delay);

    std::string payload_;
    std::uint16_t port_;
    RawSocket descriptor_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> started_{false};
    std::atomic<long> sent_{0};
    std::atomic<int> sendError_{0};
    std::thread thread_;
};
