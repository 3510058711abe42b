#include "PoseSender.h"

#include <stdexcept>

#include "RawSocket.h"

namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

PoseSender::PoseSender(std::string payload, std::uint16_t port, std::chrono::microseconds pause,
                       std::chrono::milliseconds delay)
    : payload_(std::move(payload)),
      port_(port),
      thread_([this, pause, delay] { run(pause, delay); }) {}

PoseSender::~PoseSender() {
    stop();
}

void PoseSender::stop() {
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PoseSender::run(std::chrono::microseconds pause, std::chrono::milliseconds delay) {
    const RawSocket descriptor = OpenRawSocket(SOCK_DGRAM);
    if (descriptor == kNoRawSocket) {
        return;
    }
    const sockaddr_in target = Loopback(port_);
    const auto start = std::chrono::steady_clock::now() + delay;
    while (!stopping_ && std::chrono::steady_clock::now() < start) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!stopping_) {
        started_ = true;
    }
    while (!stopping_) {
        ::sendto(descriptor, payload_.data(), static_cast<int>(payload_.size()), 0,
                 reinterpret_cast<const sockaddr*>(&target), sizeof target);
        ++sent_;
        if (pause.count() > 0) {
            std::this_thread::sleep_for(pause);
        }
    }
    CloseRawSocket(descriptor);
}

void SendDatagramOnce(const std::string& payload, std::uint16_t port) {
    const RawSocket descriptor = OpenRawSocket(SOCK_DGRAM);
    if (descriptor == kNoRawSocket) {
        throw std::runtime_error("socket() failed");
    }
    const sockaddr_in target = Loopback(port);
    ::sendto(descriptor, payload.data(), static_cast<int>(payload.size()), 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target);
    CloseRawSocket(descriptor);
}
