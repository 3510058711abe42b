#include "PoseSender.h"

#include <stdexcept>
#include <string>

namespace {

RawSocket OpenSenderSocket() {
    const RawSocket descriptor = OpenRawSocket(SOCK_DGRAM);
    if (descriptor == kNoRawSocket) {
        throw std::runtime_error("pose sender: no socket to send from (socket(): error " +
                                 std::to_string(RawSocketError()) + ")");
    }
    return descriptor;
}

}  // namespace

PoseSender::PoseSender(std::string payload, std::uint16_t port, std::chrono::microseconds pause,
                       std::chrono::milliseconds delay)
    : payload_(std::move(payload)), port_(port), descriptor_(OpenSenderSocket()) {
    try {
        thread_ = std::thread([this, pause, delay] { run(pause, delay); });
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
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PoseSender::run(std::chrono::microseconds pause, std::chrono::milliseconds delay) {
    const sockaddr_in target = LoopbackAddress(port_);
    const auto start = std::chrono::steady_clock::now() + delay;
    while (!stopping_ && std::chrono::steady_clock::now() < start) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!stopping_) {
        started_ = true;
    }
    while (!stopping_) {
        // A failed send is tried again: one that fails for good leaves the cycle to the
        // watchdog, and sendError() tells why.
        if (::sendto(descriptor_, payload_.data(), static_cast<int>(payload_.size()), 0,
                     reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
            int none = 0;
            sendError_.compare_exchange_strong(none, RawSocketError());
        } else {
            ++sent_;
        }
        if (pause.count() > 0) {
            std::this_thread::sleep_for(pause);
        }
    }
}
