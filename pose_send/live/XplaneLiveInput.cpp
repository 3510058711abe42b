/*
 * Asks an X-Plane for its position over UDP and reads the answers on the same socket, so that they
 * come back to the port the request left from. Two threads share that socket: one receives and
 * delivers, the other repeats the request when nothing has come for a while. They meet in the time
 * of the last datagram, which is atomic, and in a done flag under a mutex. At the end the asking
 * thread is joined before X-Plane is told to stop.
 */
#include "XplaneLiveInput.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "DatagramSocket.h"
#include "LiveDatagramReader.h"
#include "LiveSources.h"
#include "PoseDatagram.h"
#include "PoseSendError.h"
#include "SocketException.h"
#include "UdpLiveInput.h"
#include "XplanePacket.h"

namespace posesend {

namespace {

// X-Plane's address as dotted text: only its datagrams are read.
std::string DottedAddress(const std::string& host, std::uint16_t port) {
    // The result is compared as text with the source of each datagram, so a host name has to
    // become dotted form first.
    DatagramSocket probe;
    probe.connectTo(host, port);  // a UDP connect looks up and sends nothing
    return probe.peerAddress();
}

}  // namespace

class XplaneLiveInput::Receiver : public LiveReceiver {
  public:
    Receiver(const std::string& host, std::uint16_t port, LiveStreamSettings settings)
        : where_(settings.sourceName + ": "), port_(port), reader_(std::move(settings)) {
        // Done in the body, not in the initialisers, so that the message can use the name; the
        // socket is optional for this reason and is filled from here on.
        try {
            address_ = DottedAddress(host, port);
            // Port 0 lets the system choose a free port, which localPort() then tells.
            socket_.emplace("0.0.0.0", 0);
        } catch (const SocketException& error) {
            throw PoseSendError(PoseSendError::Kind::failure,
                                where_ + "cannot ask X-Plane for poses: " + error.what());
        }
    }

    std::uint16_t localPort() const { return socket_->localPort(); }

    void receive(LiveMailbox& mailbox, const LiveThread& thread) override {
        mailbox.setCondition("asking X-Plane at " + address_ + ":" + std::to_string(port_) +
                             " for its position");
        std::thread asker([&] { ask(mailbox); });
        // A destructor, so that it runs when listen returns and when it throws; a thread still
        // joinable at its destruction would end the process. The flag must be set before the join,
        // which would otherwise wait forever, and the stop request must follow the join, or a late
        // request from the asker could start X-Plane again.
        struct Finish {
            Receiver& receiver;
            std::thread& asker;
            ~Finish() {
                receiver.stopAsking();
                asker.join();
                receiver.request(0);  // X-Plane sends until told to stop
            }
        } finish{*this, asker};
        listen(mailbox, thread);
    }

    // The receive waits for a datagram: an empty one to the port ends it.
    bool interrupt() override {
        try {
            if (!waker_) {
                waker_.emplace();
            }
            waker_->sendDatagram("", 0, "127.0.0.1", localPort());
            return true;
        } catch (const SocketException&) {
            return false;
        }
    }

  private:
    void listen(LiveMailbox& mailbox, const LiveThread& thread) {
        std::vector<std::uint8_t> buffer(kReceiveBufferSize);
        while (!thread.stopping()) {
            std::string source;
            std::uint16_t sourcePort = 0;
            int received = 0;
            try {
                received =
                    socket_->receiveDatagram(buffer.data(), kReceiveBufferSize, source, sourcePort);
            } catch (const SocketException& error) {
                throw PoseSendError(PoseSendError::Kind::failure,
                                    where_ + "receiving failed: " + error.what());
            }
            if (thread.stopping()) {
                return;
            }
            // Only the address is compared; a datagram from another port of the same host is read.
            if (source != address_) {
                mailbox.drop(where_ + "dropped a datagram from " + source + ":" +
                             std::to_string(sourcePort) + ", not from X-Plane at " + address_);
                continue;
            }
            // Set before decoding, so even a datagram the reader drops counts as a sign of life
            // and holds back the next request.
            heard_ = Seconds();
            mailbox.setCondition("");
            LiveDatagram read =
                reader_.read(PacketView(buffer.data(), static_cast<std::size_t>(received)), heard_);
            bool restart = false;
            if (!Deliver(read, mailbox, restart)) {
                return;
            }
            mailbox.setFollowing(reader_.heard());
        }
    }

    // On a thread of its own: asks at once, then again after each kXplaneAskAgain seconds in
    // which nothing came.
    void ask(LiveMailbox& mailbox) {
        request(kXplaneRposRate);
        std::unique_lock<std::mutex> lock(mutex_);
        auto wait = std::chrono::duration<double>(kXplaneAskAgain);
        // wait_for gives false when the time runs out with the flag unset, which runs the body,
        // and true once the flag is set, which ends the loop. A spurious wake-up does neither.
        while (!changed_.wait_for(lock, wait, [this] { return done_; })) {
            double quiet = Seconds() - heard_.load();
            // The checks keep their own rhythm: with the last datagram at 10 s and checks at 12.5
            // s and 15.5 s, the first finds 2.5 s of quiet and does nothing, and the second finds
            // 5.5 s and asks. Silence can so last almost two intervals before a request.
            if (quiet >= kXplaneAskAgain) {
                // Zero means nothing has ever come, and the condition that says X-Plane is being
                // asked then stays.
                if (heard_ > 0) {
                    mailbox.setCondition("X-Plane at " + address_ + " fell silent; asking again");
                }
                request(kXplaneRposRate);
            }
        }
    }

    void stopAsking() {
        // The flag changes under the mutex, so the asker cannot test it, miss the notification and
        // then sleep a whole interval.
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }

    // Asks for RPOS at `rate` a second (0 stops it); a failed send is tried again later.
    void request(int rate) {
        // The text holds zero bytes, so its length is sent from size(). No socket error may leave
        // this method: it runs on the asker's thread and in a destructor, and in either place an
        // escaping exception would end the process.
        std::string text = XplaneRposRequest(rate);
        try {
            socket_->sendDatagram(text.data(), static_cast<int>(text.size()), address_, port_);
        } catch (const SocketException&) {
            // No route yet (a network not up): the next request may find one.
        }
    }

    std::string where_;
    std::string address_;
    std::uint16_t port_;
    std::optional<DatagramSocket> socket_;
    LiveDatagramReader reader_;
    std::optional<DatagramSocket> waker_;
    std::atomic<double> heard_{0};  // when X-Plane's last datagram came, on Seconds()
    std::mutex mutex_;
    std::condition_variable changed_;
    // Never set back to false, so a receiver serves one run of receive().
    bool done_ = false;
};

XplaneLiveInput::XplaneLiveInput(const std::string& host, std::uint16_t port,
                                 LiveStreamSettings settings)
    : XplaneLiveInput(std::make_shared<Receiver>(host, port, std::move(settings))) {}

XplaneLiveInput::XplaneLiveInput(const std::shared_ptr<Receiver>& receiver)
    : LiveInput(receiver), localPort_(receiver->localPort()) {}

namespace xplane_source {

void Parse(std::string_view text, std::string_view rest, LiveSettings& settings) {
    // "sim" gives the default port, "sim:49001" its own, and "a:b:c" is refused for its second
    // colon. Without a colon, substr up to npos takes the whole text.
    std::size_t colon = rest.find(':');
    settings.address = std::string(rest.substr(0, colon));
    if (settings.address.empty() || rest.starts_with("[") ||
        (colon != std::string_view::npos && rest.find(':', colon + 1) != std::string_view::npos)) {
        LiveUsageError(Quoted(text) +
                       " names no host: give xplane:HOST[:PORT], such as xplane:192.168.1.20 "
                       "(IPv4 or a name; X-Plane's port is 49000 unless PORT says otherwise)");
    }
    settings.port =
        colon == std::string_view::npos ? kXplanePort : ParseLivePort(rest.substr(colon + 1));
}

std::unique_ptr<LiveInput> Make(const LiveInputSettings& settings) {
    LiveStreamSettings stream;
    stream.sourceName = LiveSourceName(settings.live);
    return std::make_unique<XplaneLiveInput>(settings.live.address, settings.live.port,
                                             std::move(stream));
}

}  // namespace xplane_source

}  // namespace posesend
