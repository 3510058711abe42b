#include "UdpLiveInput.h"

#include <cmath>
#include <optional>
#include <utility>

#include "DatagramSocket.h"
#include "LiveSources.h"
#include "LiveText.h"
#include "PoseDatagram.h"
#include "PoseSendError.h"
#include "SocketException.h"

namespace posesend {

namespace {

DatagramSocket BoundSocket(const std::string& address, std::uint16_t port) {
    try {
        return DatagramSocket(address, port);
    } catch (const SocketException& error) {
        throw PoseSendError(
            PoseSendError::Kind::failure,
            "cannot listen on udp:" + address + ":" + std::to_string(port) + ": " + error.what());
    }
}

}  // namespace

class UdpLiveInput::Receiver : public LiveReceiver {
  public:
    Receiver(const std::string& address, std::uint16_t port)
        : address_(address),
          socket_(BoundSocket(address, port)),
          name_("udp:" + address + ":" + std::to_string(socket_.localPort())) {}

    std::uint16_t port() const { return socket_.localPort(); }

    void receive(LiveMailbox& mailbox, const LiveThread& thread) override {
        char buffer[kReceiveBufferSize + 1];
        while (!thread.stopping()) {
            int received = 0;
            try {
                received = socket_.receiveDatagram(buffer, kReceiveBufferSize);
            } catch (const SocketException& error) {
                throw PoseSendError(PoseSendError::Kind::failure,
                                    "receiving on " + name_ + " failed: " + error.what());
            }
            if (thread.stopping()) {
                break;
            }
            std::optional<PoseValues> values = ParsePoseText(buffer, received);
            // Beyond pose-send's bound on elevations, two poses could interpolate to no number.
            if (values && std::abs(values->elevation) > kMaxElevation) {
                values.reset();
            }
            if (!values) {
                mailbox.drop(
                    name_ + ": dropped a datagram that is not a pose the plug-in takes: " +
                    ShownText(std::string_view(buffer, static_cast<std::size_t>(received))));
                continue;
            }
            Pose pose{values->roll,     values->pitch,     values->heading,
                      values->latitude, values->longitude, values->elevation};
            if (!mailbox.post(pose)) {
                break;
            }
        }
    }

    // The receive waits for a datagram: an empty one to the port ends it, sent again until the
    // thread has seen one, as a full receive buffer may lose the first.
    bool interrupt() override {
        try {
            if (!waker_) {
                waker_.emplace();
            }
            waker_->sendDatagram("", 0, address_ == "0.0.0.0" ? "127.0.0.1" : address_, port());
            return true;
        } catch (const SocketException&) {
            return false;  // nothing can wake the thread
        }
    }

  private:
    std::string address_;
    DatagramSocket socket_;
    std::string name_;  // with the port bound
    std::optional<DatagramSocket> waker_;
};

UdpLiveInput::UdpLiveInput(const std::string& address, std::uint16_t port)
    : UdpLiveInput(std::make_shared<Receiver>(address, port)) {}

UdpLiveInput::UdpLiveInput(const std::shared_ptr<Receiver>& receiver)
    : LiveInput(receiver), port_(receiver->port()) {}

namespace udp_source {

void Parse(std::string_view text, std::string_view rest, LiveSettings& settings) {
    std::size_t colon = rest.rfind(':');
    std::string_view portText = rest;
    if (colon != std::string_view::npos) {
        settings.address = std::string(rest.substr(0, colon));
        portText = rest.substr(colon + 1);
        if (settings.address.empty() || settings.address.find(':') != std::string::npos ||
            settings.address.starts_with("[")) {
            LiveUsageError(Quoted(text) + " has no IPv4 address before the port: give " +
                           LiveSourceForms());
        }
    }
    settings.port = ParseLivePort(portText);
}

std::unique_ptr<LiveInput> Make(const LiveInputSettings& settings) {
    return std::make_unique<UdpLiveInput>(settings.live.address, settings.live.port);
}

}  // namespace udp_source

}  // namespace posesend
