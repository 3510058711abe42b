#include "UdpLiveInput.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "DatagramSocket.h"
#include "LiveSources.h"
#include "LiveText.h"
#include "NumberText.h"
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

// The angle a datagram's field gives, in double as the source wrote it, where the plug-in's
// parse keeps only a float: relayed as it came, "18.072" stays 18.072 instead of becoming
// 18.07200050354004. A field the plug-in reads otherwise (hexadecimal, say) keeps its value.
double AngleAsWritten(std::string_view field, float parsed) {
    std::size_t start = field.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos) {
        return parsed;
    }
    field.remove_prefix(start);
    if (field.starts_with('+')) {
        field.remove_prefix(1);
    }
    field = field.substr(0, field.find_first_of(" \t\n\v\f\r"));
    double value = 0;
    auto [end, error] = ReadNumber(field.data(), field.data() + field.size(), value);
    bool whole = error == std::errc() && end == field.data() + field.size();
    return whole && static_cast<float>(value) == parsed ? value : static_cast<double>(parsed);
}

// The pose of a datagram the plug-in takes (`values`, its reading), its angles as written. Only
// the space separates fields, and a run of them counts as one, as for the plug-in.
Pose PoseAsWritten(std::string_view text, const PoseValues& values) {
    std::string_view fields[3];
    std::size_t found = 0;
    std::size_t at = 0;
    while (found < 3 && at < text.size()) {
        std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            break;
        }
        std::size_t end = std::min(text.find(' ', start), text.size());
        fields[found++] = text.substr(start, end - start);
        at = end;
    }
    return {AngleAsWritten(fields[0], values.roll),
            AngleAsWritten(fields[1], values.pitch),
            AngleAsWritten(fields[2], values.heading),
            values.latitude,
            values.longitude,
            values.elevation};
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
            std::string_view text(buffer, static_cast<std::size_t>(received));
            if (!mailbox.post(PoseAsWritten(text, *values))) {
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
