// The live inputs on real descriptors: datagrams on loopback, lines through a pipe. Every wait
// is bounded so that a broken input fails the test instead of hanging it.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LiveMailbox.h"
#include "RawSocket.h"
#include "StdinLiveInput.h"
#include "UdpLiveInput.h"

namespace posesend {
namespace {

constexpr auto kPatience = std::chrono::seconds(10);

std::shared_ptr<LiveMailbox> MakeMailbox() {
    auto start = std::chrono::steady_clock::now();
    return std::make_shared<LiveMailbox>([start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
}

// Takes poses until `count` have come, or until the input has ended and nothing is left.
std::vector<LiveArrival> TakeUntil(LiveMailbox& mailbox, std::size_t count,
                                   std::uint64_t dropped = 0) {
    std::vector<LiveArrival> taken;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while ((taken.size() < count || mailbox.dropped() < dropped) &&
           std::chrono::steady_clock::now() < deadline) {
        std::vector<LiveArrival> more = mailbox.take(1000);
        taken.insert(taken.end(), more.begin(), more.end());
        if (more.empty()) {
            if (mailbox.ended() && taken.size() >= count) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return taken;
}

void SendTo(std::uint16_t port, const std::string& datagram) {
    RawSocket socket = OpenRawSocket(SOCK_DGRAM);
    ASSERT_NE(socket, kNoRawSocket);
    sockaddr_in address = LoopbackAddress(port);
    auto sent = sendto(socket, datagram.data(), static_cast<int>(datagram.size()), 0,
                       reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ASSERT_EQ(static_cast<long>(sent), static_cast<long>(datagram.size()));
    CloseRawSocket(socket);
}

// The plug-in's rules decide what is a pose; the numbers relayed are those the source wrote,
// not the plug-in's floats. A field the plug-in reads another way keeps the plug-in's value.
TEST(UdpLiveInput, RelaysTheAnglesAsTheSourceWroteThem) {
    UdpLiveInput input("127.0.0.1", 0);
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    struct Case {
        std::string datagram;
        Pose pose;
    };
    const Case cases[] = {
        {"18.072 -3.1 359.99 47.123456789 11.35 600.25",
         {18.072, -3.1, 359.99, 47.123456789, 11.35, 600.25}},
        {"  +1.1   2.2\t 3.3 1 2 3\r\n", {1.1, 2.2, 3.3, 1, 2, 3}},
        {"0.1 1e-2 -0 0 0 0 extra", {0.1, 0.01, -0.0, 0, 0, 0}},
#if !defined(_WIN32)
        // Hexadecimal, as the plug-in reads it where the C library does.
        {"0x1.8p1 0 0 0 0 0", {3, 0, 0, 0, 0, 0}},
#endif
    };
    for (const Case& c : cases) {
        SendTo(input.port(), c.datagram);
        std::vector<LiveArrival> taken = TakeUntil(*mailbox, 1);
        ASSERT_EQ(taken.size(), 1u) << c.datagram;
        EXPECT_EQ(taken[0].pose, c.pose) << c.datagram;
    }
    EXPECT_EQ(mailbox->dropped(), 0u);
    input.stop();
}

TEST(UdpLiveInput, TakesWhatThePluginTakesAndCountsTheRest) {
    UdpLiveInput input("127.0.0.1", 0);
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    const std::string bad[] = {
        "", "a b c d e f", "1 2 3", "0 0 0 91 11 600", "0 0 0 nan 1 1", "1,5 0 0 47 11 600",
        "\x1b[2J",
        // The plug-in takes it; pose-send keeps elevations within its bound, so that no two
        // poses interpolate to a number too large for a double.
        "0 0 0 47 11 1.5e308"};
    SendTo(input.port(), "0 0 298 37.6188 -122.375 4");
    for (const std::string& datagram : bad) {
        SendTo(input.port(), datagram);
    }
    // Line ends, a second line and text after the sixth field are harmless, as to the plug-in.
    SendTo(input.port(), "-12.5 2 90 47.26 11.35 1200\r\nsecond line");
    std::vector<LiveArrival> taken = TakeUntil(*mailbox, 2, std::size(bad));
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].pose, (Pose{0, 0, 298, 37.6188, -122.375, 4}));
    EXPECT_EQ(taken[1].pose.elevation, 1200);
    EXPECT_FLOAT_EQ(static_cast<float>(taken[1].pose.roll), -12.5F);
    EXPECT_FALSE(taken[0].stamp);
    EXPECT_LE(taken[0].arrival, taken[1].arrival);
    EXPECT_EQ(mailbox->dropped(), std::size(bad));
    // One warning, at the first, with the datagram shown escaped.
    std::vector<std::string> warnings = mailbox->takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "udp:127.0.0.1:" + std::to_string(input.port()) +
                               ": dropped a datagram that is not a pose the plug-in takes: "
                               "\"\"; further ones are dropped without a word and counted in "
                               "the status");
    input.stop();  // returns although no datagram comes
    EXPECT_FALSE(mailbox->ended());
}

// In the user's words, with the option that chooses another port, not the socket layer's.
TEST(UdpLiveInput, APortInUseIsRefusedWithItsName) {
    UdpLiveInput first("127.0.0.1", 0);
    try {
        UdpLiveInput second("127.0.0.1", first.port());
        FAIL() << "bound twice";
    } catch (const PoseSendError& error) {
        EXPECT_EQ(error.kind(), PoseSendError::Kind::failure);
        EXPECT_EQ(std::string(error.what()),
                  "port " + std::to_string(first.port()) +
                      " is in use by another program: choose another with --live udp:PORT");
    }
}

// A pipe the test writes into as a program writes into pose-send's standard input.
class Pipe {
  public:
    Pipe() {
#if defined(_WIN32)
        int made = _pipe(ends_, 1 << 20, _O_BINARY);
#else
        int made = pipe(ends_);
#endif
        if (made != 0) {
            throw std::runtime_error("no pipe");
        }
    }
    ~Pipe() {
        closeWrite();
        Close(ends_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int readEnd() const {
        return ends_[0];
    }
    void write(const std::string& text) {
#if defined(_WIN32)
        long written = _write(ends_[1], text.data(), static_cast<unsigned>(text.size()));
#else
        long written = static_cast<long>(::write(ends_[1], text.data(), text.size()));
#endif
        ASSERT_EQ(written, static_cast<long>(text.size()));
    }
    void closeWrite() {
        if (ends_[1] >= 0) {
            Close(ends_[1]);
            ends_[1] = -1;
        }
    }

  private:
    static void Close(int descriptor) {
#if defined(_WIN32)
        _close(descriptor);
#else
        close(descriptor);
#endif
    }

    int ends_[2] = {-1, -1};
};

TEST(StdinLiveInput, UsesEachLineAsItComesAndEndsWithTheInput) {
    Pipe pipe;
    StdinLiveInput input(pipe.readEnd());
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    pipe.write("0 0 298 37.6188 -122.375 4\n");
    // The first line is there before the next is written: nothing waits for more input.
    std::vector<LiveArrival> taken = TakeUntil(*mailbox, 1);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].pose.elevation, 4);
    // A line in two writes, a bad line, a line too long, and a last line without its end.
    pipe.write("0 0 298 37.6188 -12");
    pipe.write("2.375 5\r\n0 0 abc 1 1 1\n" +
               std::string(StdinLiveInput::kMaxLineLength + 10, '7') +
               "\n0 0 298 37.6188 -122.375 6");
    pipe.closeWrite();
    taken = TakeUntil(*mailbox, 2, 2);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].pose.elevation, 5);
    EXPECT_EQ(taken[1].pose.elevation, 6);
    EXPECT_EQ(mailbox->dropped(), 2u);
    EXPECT_TRUE(mailbox->ended());
    EXPECT_FALSE(mailbox->failure());
    std::vector<std::string> warnings = mailbox->takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "stdin:3: field 3 (heading): \"abc\" is not a number; further ones "
              "are dropped without a word and counted in the status");
    input.stop();
}

TEST(StdinLiveInput, AHeaderItCannotReadFailsTheInput) {
    Pipe pipe;
    StdinLiveInput input(pipe.readEnd());
    auto mailbox = MakeMailbox();
    input.start(mailbox);
    pipe.write("time,lat,lon\n0,47,11\n1,47,11\n");
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!mailbox->failure() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(mailbox->failure());
    EXPECT_EQ(mailbox->failure()->kind(), PoseSendError::Kind::input);
    EXPECT_STREQ(mailbox->failure()->what(), "stdin:1: the header names no elevation column");
    input.stop();
}

}  // namespace
}  // namespace posesend
