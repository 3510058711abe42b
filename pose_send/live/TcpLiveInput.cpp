#include "TcpLiveInput.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "LivePlatform.h"
#include "LiveSources.h"
#include "NetSocket.h"
#include "ReconnectDelay.h"
#include "SocketException.h"
#include "SocketFailures.h"
#include "SocketPlatform.h"
#include "StreamSocket.h"
#include "TimeText.h"
#include "UdpLiveInput.h"

namespace posesend {

namespace {

constexpr double kUnresolvedWarningEvery = 60;  // seconds

}  // namespace

class TcpLiveInput::Receiver : public LiveTextReceiver {
  public:
    Receiver(std::string host, std::uint16_t port, LiveStreamSettings settings, Pause pause,
             TcpProtocol protocol)
        : LiveTextReceiver(protocol.maxLineLength),
          host_(std::move(host)),
          port_(port),
          where_(settings.sourceName + ": "),
          greeting_(std::move(protocol.greeting)),
          mavlink_(settings),
          reader_(std::move(settings)),
          pause_(std::move(pause)) {}

    void receive(LiveMailbox& mailbox, const LiveThread& thread) override {
        ReconnectDelay delay;
        while (!thread.stopping()) {
            mailbox.setCondition("connecting");
            std::string lost;
            try {
                if (!follow(mailbox, thread, delay, lost)) {
                    return;
                }
            } catch (const SocketException& error) {
                lost = Describe(error, mailbox);
            }
            if (thread.stopping()) {
                return;
            }
            double wait = delay.next();
            mailbox.setCondition(lost, wait);
            if (!(pause_ ? pause_(wait) : thread.pause(wait))) {
                return;
            }
        }
    }

    bool interrupt() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (connection_ != socket_platform::kInvalidHandle) {
            live_platform::ShutDownConnection(connection_);  // ends a receive that waits
        }
        return true;  // a connection being made ends in its own time
    }

  protected:
    // False once the mailbox is closed.
    bool takeLine(std::string_view line, LiveMailbox& mailbox) override {
        return post(reader_.read(line), mailbox);
    }

    void dropLongLine(LiveMailbox& mailbox) override {
        mailbox.drop(where_ + "dropped a line longer than " + std::to_string(maxLineLength()) +
                     " bytes");
    }

    // A chunk of the connection: MAVLink's frames when its first byte starts one (an
    // autopilot's binary stream), else lines of text. False once the mailbox is closed.
    bool take(std::string_view chunk, bool first, LiveMailbox& mailbox) {
        if (first) {
            auto start = static_cast<std::uint8_t>(chunk.front());
            binary_ = start == kMavlinkV1Start || start == kMavlinkV2Start;
        }
        if (!binary_) {
            return feed(chunk, mailbox);
        }
        LiveDatagram read = mavlink_.readMavlinkStream(
            PacketView(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()),
            Seconds());
        if (!Deliver(read, mailbox, first_)) {
            return false;
        }
        if (!read.poses.empty()) {
            firstPoseAt_ = firstPoseAt_.value_or(mailbox.now());
        }
        mailbox.setFollowing(mavlink_.heard());
        return true;
    }

  private:
    bool post(const LiveStreamLine& read, LiveMailbox& mailbox) {
        if (!read.dropped.empty()) {
            mailbox.drop(read.dropped);
        }
        for (std::size_t i = 0; i < read.poses.size(); ++i) {
            if (!mailbox.post(read.poses[i], read.stamps[i], first_)) {
                return false;
            }
            first_ = false;
            firstPoseAt_ = firstPoseAt_.value_or(mailbox.now());
        }
        mailbox.setFollowing(reader_.following());
        return true;
    }

    // A connection that has delivered poses for a while starts the back-off again; one that
    // brings a byte or a fix and closes does not.
    void noteSteady(LiveMailbox& mailbox, ReconnectDelay& delay) const {
        if (firstPoseAt_ && mailbox.now() - *firstPoseAt_ >= kSteadyConnection) {
            delay.reset();
        }
    }

    // The host's address, looked up at every attempt (a name may come and go); none, with why
    // in `lost`, when it does not resolve, which is said at the first try and each minute.
    std::optional<std::string> resolve(LiveMailbox& mailbox, std::string& lost) {
        Ipv4AddressRecord record{};
        try {
            makeIpv4Address(host_, port_, record);
        } catch (const SocketException&) {
            lost = "cannot resolve " + Quoted(host_);
            double now = mailbox.now();
            std::string again =
                "; trying again every " + FormatSeconds(kLongestReconnectDelay) + " at most";
            if (!unresolvedSince_) {
                unresolvedSince_ = now;
                unresolvedSaid_ = now;
                mailbox.warn(lost + ": check the name, or give an IPv4 address" + again);
            } else if (now - unresolvedSaid_ >= kUnresolvedWarningEvery) {
                unresolvedSaid_ = now;
                mailbox.warn("still cannot resolve " + Quoted(host_) + " after " +
                             FormatSeconds(std::round(now - *unresolvedSince_)) + again);
            }
            return std::nullopt;
        }
        unresolvedSince_.reset();
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &record.sin_addr, dotted, sizeof dotted);
        return std::string(dotted);
    }

    // A failed connection in pose-send's words; the first one is said once as a warning, with
    // what to check, whether or not a terminal shows the status line.
    std::string Describe(const SocketException& error, LiveMailbox& mailbox) {
        ConnectionProblem problem = DescribeConnectionFailure(error);
        if (!warned_) {
            warned_ = true;
            mailbox.warn("cannot connect to " + host_ + ":" + std::to_string(port_) + ": " +
                         problem.words + (problem.hint.empty() ? "" : " (" + problem.hint + ")") +
                         "; trying again every " + FormatSeconds(kLongestReconnectDelay) +
                         " at most");
        }
        return problem.words;
    }

    // Connects and reads until the connection is lost (saying why in `lost`); false when the
    // input is to end (a stop, or the mailbox closed). Throws SocketException when connecting
    // or receiving fails.
    bool follow(LiveMailbox& mailbox, const LiveThread& thread, ReconnectDelay& delay,
                std::string& lost) {
        std::optional<std::string> address = resolve(mailbox, lost);
        if (!address) {
            return true;
        }
        StreamSocket socket(*address, port_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (thread.stopping()) {
                return false;
            }
            connection_ = socket.nativeHandle();
        }
        // Cleared before the socket closes, so that a stop never shuts a reused handle.
        struct Forget {
            Receiver& receiver;
            ~Forget() {
                std::lock_guard<std::mutex> lock(receiver.mutex_);
                receiver.connection_ = socket_platform::kInvalidHandle;
            }
        } forget{*this};
        if (!greeting_.empty()) {
            socket.sendBytes(greeting_.data(), static_cast<int>(greeting_.size()));
        }
        mailbox.setCondition("");
        reader_.restart();
        mavlink_.restartStream();
        restartText();
        first_ = true;  // the first pose of a connection maps the stamps again
        firstPoseAt_.reset();
        bool brought = false;  // its first bytes tell MAVLink from text
        char chunk[4096];
        while (true) {
            int got = socket.receiveBytes(chunk, sizeof chunk);
            if (got == 0) {
                lost = "connection closed";
                // Its last line and fix are played (and held) as any other.
                if (!binary_) {
                    finishText(mailbox);
                    if (!post(reader_.end(), mailbox)) {
                        return false;
                    }
                }
                noteSteady(mailbox, delay);
                return true;
            }
            if (!take(std::string_view(chunk, static_cast<std::size_t>(got)), !brought, mailbox)) {
                return false;  // the mailbox: the sender has stopped
            }
            brought = true;
            noteSteady(mailbox, delay);
        }
    }

    std::string host_;
    std::uint16_t port_;
    std::string where_;
    std::string greeting_;
    LiveDatagramReader mavlink_;
    bool binary_ = false;
    LiveStreamReader reader_;
    Pause pause_;
    bool first_ = true;
    std::optional<double> firstPoseAt_;  // on the sender's clock, on this connection
    bool warned_ = false;
    std::optional<double> unresolvedSince_;  // the first of the tries that did not resolve
    double unresolvedSaid_ = 0;
    std::mutex mutex_;  // over the connection, which a stop shuts from the sender's thread
    SocketHandle connection_ = socket_platform::kInvalidHandle;
};

TcpLiveInput::TcpLiveInput(std::string host, std::uint16_t port, LiveStreamSettings settings,
                           Pause pause, TcpProtocol protocol)
    : LiveInput(std::make_shared<Receiver>(std::move(host), port, std::move(settings),
                                           std::move(pause), std::move(protocol))) {}

namespace tcp_source {

void Parse(std::string_view text, std::string_view rest, LiveSettings& settings) {
    std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || rest.find(':') != colon ||
        rest.starts_with("[")) {
        LiveUsageError(Quoted(text) +
                       " names no host and port: give tcp:HOST:PORT, such as "
                       "tcp:127.0.0.1:30003 (IPv4 or a name)");
    }
    settings.address = std::string(rest.substr(0, colon));
    settings.port = ParseLivePort(rest.substr(colon + 1));
}

std::unique_ptr<LiveInput> Make(const LiveInputSettings& settings) {
    // A name that cannot be found is a mistake to say now, not a connection to retry.
    ResolvedAddress(settings.live.address, "--live " + LiveSourceName(settings.live));
    LiveStreamSettings stream;
    stream.sourceName = LiveSourceName(settings.live);
    stream.aircraft = settings.aircraft;
    stream.heights = settings.heights;
    return std::make_unique<TcpLiveInput>(settings.live.address, settings.live.port,
                                          std::move(stream));
}

}  // namespace tcp_source

}  // namespace posesend
