// The shared sender and watchdog on a loopback port of the test's own: what the benchmark and
// the soak rely on beyond one pose sent again and again.
#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PoseSender.h"
#include "RawSocket.h"
#include "Watchdog.h"

namespace {

// A UDP socket on an ephemeral loopback port.
class Receiver {
  public:
    Receiver() : descriptor_(OpenRawSocket(SOCK_DGRAM)) {
        sockaddr_in address = LoopbackAddress(0);
        socklen_t length = sizeof address;
        if (descriptor_ == kNoRawSocket ||
            ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
            ::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
            throw std::runtime_error("no loopback socket to receive on");
        }
        port_ = ntohs(address.sin_port);
    }
    ~Receiver() { CloseRawSocket(descriptor_); }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    std::uint16_t port() const { return port_; }

    // The next datagram, or none within `timeoutMs`.
    std::optional<std::string> receive(int timeoutMs) {
        pollfd entry{descriptor_, POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) != 1) {
            return std::nullopt;
        }
        char buffer[256];
        const auto got = ::recv(descriptor_, buffer, sizeof buffer, 0);
        return got < 0
                   ? std::nullopt
                   : std::optional<std::string>(std::string(buffer, static_cast<std::size_t>(got)));
    }

  private:
    RawSocket descriptor_;
    std::uint16_t port_ = 0;
};

TEST(PoseSender, SendsWhatThePayloadMakesInOrderUntilItEnds) {
    Receiver receiver;
    PoseSender::Pace pace;
    pace.interval = std::chrono::milliseconds(1);
    pace.steady = true;
    PoseSender sender(
        [](std::uint64_t sequence, std::string& text) {
            text = "pose " + std::to_string(sequence);
            return sequence < 3;
        },
        receiver.port(), pace);
    std::vector<std::string> got;
    while (std::optional<std::string> datagram = receiver.receive(got.size() < 3 ? 5000 : 200)) {
        got.push_back(*datagram);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"pose 0", "pose 1", "pose 2"}))
        << "waited 5 s for each of the three, then 0.2 s for any more";
    sender.stop();
    EXPECT_EQ(sender.sent(), 3);
    EXPECT_GE(sender.lastSend() - sender.firstSend(), std::chrono::milliseconds(2))
        << "three sends 1 ms apart on a steady pace";
}

TEST(PoseSender, StopsByItselfAtItsLimit) {
    Receiver receiver;
    PoseSender::Pace pace;
    pace.interval = std::chrono::milliseconds(10);
    pace.steady = true;
    pace.limit = std::chrono::milliseconds(100);
    PoseSender limited(
        [](std::uint64_t, std::string& text) {
            text = "limited";
            return true;
        },
        receiver.port(), pace);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (limited.sent() < 10 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // for any send past the limit
    EXPECT_EQ(limited.sent(), 10) << "ten sends 10 ms apart within its 100 ms (waited up to 10 s)";
}

// A watchdog that rests sends nothing, however long; one that is beaten and then not is
// heard from once its limit has passed.
TEST(Watchdog, RestsBetweenCyclesAndRescuesAfterABeat) {
    Receiver receiver;
    Watchdog watchdog(receiver.port(), std::chrono::seconds(1));
    watchdog.rest();
    EXPECT_FALSE(receiver.receive(1500)) << "a resting watchdog sent something within 1.5 s";
    EXPECT_EQ(watchdog.rescues(), 0);

    watchdog.beat();
    EXPECT_EQ(receiver.receive(5000), std::optional<std::string>(""))
        << "no empty datagram within 5 s of a beat with a 1 s limit";
    EXPECT_EQ(watchdog.rescues(), 1);
    watchdog.rest();
}

}  // namespace
