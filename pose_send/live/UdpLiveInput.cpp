#include "UdpLiveInput.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "LiveText.h"
#include "PoseDatagram.h"
#include "PoseSendError.h"
#include "SocketException.h"
#include "SocketFailures.h"

namespace posesend {

namespace {

DatagramSocket BoundSocket(const std::string& address, std::uint16_t port) {
    try {
        return DatagramSocket(address, port);
    } catch (const SocketException& error) {
        throw ListenFailure(address, port, error);
    }
}

}  // namespace

UdpLiveInput::UdpLiveInput(const std::string& address, std::uint16_t port)
    : address_(address),
      socket_(BoundSocket(address, port)),
      name_("udp:" + address + ":" + std::to_string(socket_.localPort())) {}

UdpLiveInput::~UdpLiveInput() {
    stop();
}

void UdpLiveInput::start(std::shared_ptr<LiveMailbox> mailbox) {
    mailbox_ = std::move(mailbox);
    thread_ = std::thread([this] { run(*mailbox_); });
}

void UdpLiveInput::run(LiveMailbox& mailbox) {
    LeaveSignalsToTheSender();
    char buffer[kReceiveBufferSize + 1];
    while (!stopping_) {
        int received = 0;
        try {
            received = socket_.receiveDatagram(buffer, kReceiveBufferSize);
        } catch (const SocketException& error) {
            if (!stopping_) {
                mailbox.fail(PoseSendError(PoseSendError::Kind::failure,
                                           "receiving on " + name_ + " failed: " + error.what()));
            }
            break;
        }
        if (stopping_) {
            break;
        }
        std::string text(buffer, static_cast<std::size_t>(received));
        std::optional<PoseValues> values = ParsePoseText(buffer, received);
        // Beyond pose-send's bound on elevations, two poses could interpolate to no number.
        if (values && std::abs(values->elevation) > kMaxElevation) {
            values.reset();
        }
        if (!values) {
            mailbox.drop(name_ + ": dropped a datagram that is not a pose the plug-in takes: " +
                         ShownText(text));
            continue;
        }
        Pose pose{values->roll,     values->pitch,     values->heading,
                  values->latitude, values->longitude, values->elevation};
        if (!mailbox.post(pose)) {
            break;
        }
    }
    finished_ = true;
}

void UdpLiveInput::stop() {
    if (!thread_.joinable()) {
        return;
    }
    stopping_ = true;
    mailbox_->close();
    // The receive waits for a datagram: empty ones to the port end it, sent again until the
    // thread has seen one, as a full receive buffer may lose the first.
    std::string wakeAddress = address_ == "0.0.0.0" ? "127.0.0.1" : address_;
    try {
        DatagramSocket waker;
        while (!finished_) {
            waker.sendDatagram("", 0, wakeAddress, socket_.localPort());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } catch (const SocketException&) {
        // Nothing can wake the thread: leave it waiting until the process ends.
        thread_.detach();
        return;
    }
    thread_.join();
}

}  // namespace posesend
