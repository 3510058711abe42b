/*
 * Receives UDP datagrams on one bound port and passes what each decodes to on to the sender's
 * mailbox. The constructor binds, so a port that cannot be had fails there and not later on the
 * thread. The receiver then loops on its own thread: wait for a datagram, decode it, deliver it,
 * report what is heard. A stop comes from another thread and ends the wait with an empty datagram.
 * Deliver and Seconds also serve the TCP and X-Plane inputs.
 */
#include "UdpLiveInput.h"

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "DatagramSocket.h"
#include "LiveSources.h"
#include "PoseDatagram.h"
#include "PoseSendError.h"
#include "SocketException.h"
#include "SocketFailures.h"

namespace posesend {

namespace {

// A function of its own so that the member initialiser of the socket can turn a socket error into
// the listen failure shown to the user.
DatagramSocket BoundSocket(const std::string& address, std::uint16_t port) {
    try {
        return DatagramSocket(address, port);
    } catch (const SocketException& error) {
        throw ListenFailure(address, port, error);
    }
}

LiveStreamSettings Named(LiveStreamSettings settings, const std::string& name) {
    settings.sourceName = name;
    return settings;
}

}  // namespace

// A datagram without poses leaves `restart` set, so the mark waits for the first pose that does
// come. False also leaves it set.
bool Deliver(const LiveDatagram& read, LiveMailbox& mailbox, bool& restart) {
    for (const std::string& warning : read.warnings) {
        mailbox.warn(warning);
    }
    for (const std::string& dropped : read.dropped) {
        mailbox.drop(dropped);
    }
    for (std::size_t i = 0; i < read.poses.size(); ++i) {
        // With three poses and read.restart set, post gets true, false, false: only the first may
        // restart the timing.
        if (!mailbox.post(read.poses[i], read.stamps[i], restart || (read.restart && i == 0))) {
            return false;
        }
        restart = false;
    }
    return true;
}

// The clock's zero is arbitrary, so a value means something only when compared with another from
// here.
double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class UdpLiveInput::Receiver : public LiveReceiver {
  public:
    Receiver(const std::string& address, std::uint16_t port, LiveStreamSettings settings)
        : address_(address),
          socket_(BoundSocket(address, port)),
          name_("udp:" + address + ":" + std::to_string(socket_.localPort())),
          reader_(Named(std::move(settings), name_)) {}

    std::uint16_t port() const { return socket_.localPort(); }

    void receive(LiveMailbox& mailbox, const LiveThread& thread) override {
        std::vector<std::uint8_t> buffer(kReceiveBufferSize);
        while (!thread.stopping()) {
            int received = 0;
            try {
                received = socket_.receiveDatagram(buffer.data(), kReceiveBufferSize);
            } catch (const SocketException& error) {
                throw PoseSendError(PoseSendError::Kind::failure,
                                    "receiving on " + name_ + " failed: " + error.what());
            }
            // Tested again after the wait, so that the datagram that woke the thread is not
            // decoded and counted as a drop.
            if (thread.stopping()) {
                break;
            }
            LiveDatagram read = reader_.read(
                PacketView(buffer.data(), static_cast<std::size_t>(received)), Seconds());
            // UDP has no connections, so only the reader's own restart mark can restart the timing
            // here.
            bool restart = false;
            if (!Deliver(read, mailbox, restart)) {
                break;
            }
            mailbox.setFollowing(reader_.heard());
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
    // Members are initialised in this order: the name needs the bound port, and the reader needs
    // the name.
    DatagramSocket socket_;
    std::string name_;  // with the port bound
    LiveDatagramReader reader_;
    std::optional<DatagramSocket> waker_;
};

UdpLiveInput::UdpLiveInput(const std::string& address, std::uint16_t port,
                           LiveStreamSettings settings)
    : UdpLiveInput(std::make_shared<Receiver>(address, port, std::move(settings))) {}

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
    LiveStreamSettings stream;
    stream.aircraft = settings.aircraft;
    stream.heights = settings.heights;
    return std::make_unique<UdpLiveInput>(settings.live.address, settings.live.port,
                                          std::move(stream));
}

}  // namespace udp_source

}  // namespace posesend
