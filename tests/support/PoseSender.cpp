/*
 * Sends UDP datagrams to a loopback port from a background thread until it is stopped, its time
 * limit passes or the payload function returns false. Both constructors end in the same one, which
 * opens the socket before starting the thread; the destructor joins the thread before closing the
 * socket, so the loop never uses a closed descriptor. Progress, send times and the first error
 * reach other threads through atomics.
 */
#include "PoseSender.h"

#include <stdexcept>
#include <utility>

namespace {

RawSocket OpenSenderSocket() {
    const RawSocket descriptor = OpenRawSocket(SOCK_DGRAM);
    if (descriptor == kNoRawSocket) {
        throw std::runtime_error("pose sender: no socket to send from (socket(): error " +
                                 std::to_string(RawSocketError()) + ")");
    }
    return descriptor;
}

PoseSender::Payload Fixed(std::string payload) {
    return [payload = std::move(payload)](std::uint64_t, std::string& text) {
        // run() passes the same string each time, so the payload is copied once and then reused.
        if (text.empty()) {
            text = payload;
        }
        return true;
    };
}

}  // namespace

PoseSender::PoseSender(std::string payload, std::uint16_t port, std::chrono::microseconds pause,
                       std::chrono::milliseconds delay)
    : PoseSender(Fixed(std::move(payload)), port, Pace{pause, false, delay, std::nullopt}) {}

PoseSender::PoseSender(Payload payload, std::uint16_t port, const Pace& pace)
    : payload_(std::move(payload)), port_(port), pace_(pace), descriptor_(OpenSenderSocket()) {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {
        CloseRawSocket(descriptor_);  // the destructor does not run for a failed constructor
        throw;
    }
}

PoseSender::~PoseSender() {
    stop();
    CloseRawSocket(descriptor_);
}

void PoseSender::stop() {
    stopping_ = true;
    // False after the first join, so the destructor may follow an explicit stop().
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PoseSender::run() {
    const sockaddr_in target = LoopbackAddress(port_);
    const Clock::time_point start = Clock::now() + pace_.delay;
    // Short naps let stop() cut a long delay short.
    while (!stopping_ && Clock::now() < start) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!stopping_) {
        started_ = true;
    }
    std::string text;
    Clock::time_point due = start;
    for (std::uint64_t sequence = 0; !stopping_; ++sequence) {
        // A steady limit counts due times, not the clock: 10 ms intervals with a 50 ms limit give
        // five sends, due at 0 to 40 ms, even when some run late.
        if (pace_.limit && (pace_.steady ? due : Clock::now()) - start >= *pace_.limit) {
            break;
        }
        if (pace_.steady) {
            std::this_thread::sleep_until(due);
            due += pace_.interval;
        }
        if (!payload_(sequence, text)) {
            break;
        }
        // A failed send is tried again: one that fails for good leaves the cycle to the
        // watchdog, and sendError() tells why.
        const auto length = static_cast<int>(text.size());
        if (::sendto(descriptor_, text.data(), length, 0,
                     reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
            int none = 0;
            // Replaces only a zero, so later errors do not overwrite the first.
            sendError_.compare_exchange_strong(none, RawSocketError());
        } else {
            const Clock::rep now = Clock::now().time_since_epoch().count();
            if (sent_ == 0) {
                first_ = now;
            }
            last_ = now;
            ++sent_;
        }
        if (!pace_.steady && pace_.interval.count() > 0) {
            std::this_thread::sleep_for(pace_.interval);
        }
    }
}
