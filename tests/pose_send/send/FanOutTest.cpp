// Several destinations at once on loopback: four listeners, one of them closed, get every
// datagram in the order sent; the closed one is counted as it refuses, said once, and holds no
// one up.
#include "FanOut.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RawSocket.h"

namespace posesend {
namespace {

// Opens a UDP socket on a loopback port the system picks, so parallel runs do not collide. The
// test sends to several of these through one FanOut, lets the datagrams queue in the sockets, then
// reads them back in order. Closing a listener early frees its port but keeps the number, which
// gives the test a destination that refuses.
class Listener {
  public:
    Listener() {
        socket_ = OpenRawSocket(SOCK_DGRAM);
        sockaddr_in address = LoopbackAddress(0);
        EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Binding to port 0 lets the system choose, so the real port can only be read back after
        // the bind.
        socklen_t length = sizeof address;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
#if defined(_WIN32)
        // SO_RCVTIMEO takes milliseconds on Windows and a timeval elsewhere; both are 5 s here, so
        // a lost datagram fails the test instead of hanging it.
        DWORD timeout = 5000;
#else
        timeval timeout{5, 0};
#endif
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof timeout);
    }
    ~Listener() {
        close();
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::uint16_t port() const {
        return port_;
    }
    // Resetting the handle makes a second call harmless: the destructor calls this again after the
    // test has closed a listener itself.
    void close() {
        if (socket_ != kNoRawSocket) {
            CloseRawSocket(socket_);
            socket_ = kNoRawSocket;
        }
    }
    // Empty on a timeout or error; a datagram of zero length still gives an empty string.
    std::optional<std::string> receive() {
        char buffer[512];
        int count = static_cast<int>(recv(socket_, buffer, sizeof buffer, 0));
        if (count < 0) {
            return std::nullopt;
        }
        return std::string(buffer, static_cast<std::size_t>(count));
    }

  private:
    RawSocket socket_ = kNoRawSocket;
    std::uint16_t port_ = 0;
};

TEST(FanOut, EveryDestinationGetsEveryDatagramAndAClosedOneIsCountedAsItRefuses) {
    Listener first;
    Listener closed;
    Listener third;
    Listener fourth;
    closed.close();
    std::vector<FanOutDestination> destinations;
    // The order here fixes the indices used below: 1 is the closed one.
    for (const Listener* listener : {&first, &closed, &third, &fourth}) {
        destinations.push_back(
            {"127.0.0.1:" + std::to_string(listener->port()), "127.0.0.1", listener->port()});
    }
    std::vector<std::string> warnings;
    FanOut fanOut(destinations, [&warnings](const std::string& text) { warnings.push_back(text); });
    constexpr int kDatagrams = 50;
    for (int i = 0; i < kDatagrams; ++i) {
        fanOut.send("0 0 0 47 11 " + std::to_string(i));
        // An ICMP answer of the closed port takes a moment to come back.
        if (i == 0) {
            // Waiting for datagram 0 at the open listeners gives the refusal time to arrive before
            // the other 49 sends, which can then report it.
            for (Listener* open : {&first, &third, &fourth}) {
                EXPECT_EQ(open->receive(), "0 0 0 47 11 0");
            }
        }
    }
    for (Listener* open : {&first, &third, &fourth}) {
        for (int i = 1; i < kDatagrams; ++i) {
            EXPECT_EQ(open->receive(), "0 0 0 47 11 " + std::to_string(i)) << open->port();
        }
    }
    EXPECT_EQ(fanOut.counts(0).refused, 0u);
    // Only a lower bound, because how many sends see a refusal depends on timing.
    EXPECT_GE(fanOut.counts(1).refused, 1u);
    EXPECT_EQ(fanOut.counts(1).failed, 0u);
    EXPECT_EQ(fanOut.counts(2).refused + fanOut.counts(3).refused, 0u);
    ASSERT_EQ(warnings.size(), 1u) << "one warning for the closed one, at its first refusal";
    EXPECT_EQ(warnings[0].rfind(destinations[1].name + " refused a datagram", 0), 0u)
        << warnings[0];
    std::string names = fanOut.names();
    // The refusal count varies, so the text is checked on either side of the number.
    EXPECT_EQ(names.rfind(destinations[0].name + ", " + destinations[1].name + " (", 0), 0u)
        << names;
    EXPECT_NE(names.find(" refused), " + destinations[2].name + ", " + destinations[3].name),
              std::string::npos)
        << names;
}

}  // namespace
}  // namespace posesend
