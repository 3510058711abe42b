/*
 * Tests DatagramSocket over real loopback sockets. Most tests use the DatagramPair fixture: one
 * socket sends to the other's port, a bounded wait confirms that a datagram is there, and the
 * received bytes are compared. Error tests compare the thrown message with the text for the
 * expected error number. The multicast tests first put the same request to a raw socket and expect
 * the same outcome from the class. The last tests count allocations, first checking the counter
 * itself and then the path that must not allocate.
 */
#include "DatagramSocket.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "AllocationCount.h"
#include "NetTestSupport.h"
#include "RawSocket.h"

namespace {

// Two sockets bound to loopback on ephemeral ports.
class DatagramPair : public testing::Test {
  protected:
    // Receives one datagram into received, waiting a bounded time for it.
    int ReceiveOne(DatagramSocket& socket, int length) {
        // The wait comes first because a receive with nothing queued would block and hang the
        // test.
        if (!WaitReadable(socket.nativeHandle())) {
            // ADD_FAILURE and not an ASSERT, which can only be used in functions returning void.
            // The -1 differs from every real length, including the 0 of an empty datagram.
            ADD_FAILURE() << "no datagram arrived";
            return -1;
        }
        return socket.receiveDatagram(received, length, source, sourcePort);
    }

    // Port 0 lets the system choose a free port, so tests ask localPort() where to send.
    DatagramSocket receiver{kLoopback, 0};
    DatagramSocket sender{kLoopback, 0};
    char received[64] = {};
    std::string source;
    std::uint16_t sourcePort = 0;
};

TEST_F(DatagramPair, RoundTripCarriesTheDataAndTheSendersAddressAndPort) {
    // 13 is the length of the text without its terminating zero, which is not sent.
    sender.sendDatagram("0.5 -1.25 270", 13, kLoopback, receiver.localPort());

    ASSERT_EQ(ReceiveOne(receiver, sizeof received), 13);
    EXPECT_EQ(std::string(received, 13), "0.5 -1.25 270");
    EXPECT_EQ(source, kLoopback);
    EXPECT_EQ(sourcePort, sender.localPort());
}

TEST_F(DatagramPair, SendToAnAddressMadeOnceCarriesTheSameDatagramEachTime) {
    Ipv4AddressRecord destination{};
    makeIpv4Address(kLoopback, receiver.localPort(), destination);
    // The second text is shorter than the first, and the same address record serves both sends.
    for (const char* text : {"0.5 -1.25 270", "x"}) {
        sender.sendDatagram(text, static_cast<int>(std::strlen(text)), destination);
        ASSERT_EQ(ReceiveOne(receiver, sizeof received), static_cast<int>(std::strlen(text)));
        EXPECT_EQ(std::string(received, std::strlen(text)), text);
        EXPECT_EQ(sourcePort, sender.localPort());
    }
}

TEST_F(DatagramPair, ReceiveReplacesTheSourceAddressText) {
    // Longer than any address that can replace it, so a receive that only overwrote the start
    // would leave a visible tail.
    source = "junk text longer than any dotted address 999.999.999.999";
    sourcePort = 1;
    sender.sendDatagram("x", 1, kLoopback, receiver.localPort());

    ASSERT_EQ(ReceiveOne(receiver, sizeof received), 1);
    EXPECT_EQ(source, kLoopback);
    EXPECT_EQ(sourcePort, sender.localPort());
}

TEST_F(DatagramPair, ReceiveWithoutTheSenderTakesTheSameBytesAndCutsAlike) {
    std::memset(received, '#', sizeof received);
    // All three are queued before the first receive, so each receive below must take exactly one
    // datagram, in the order sent.
    sender.sendDatagram("0.5 -1.25 270", 13, kLoopback, receiver.localPort());
    sender.sendDatagram("0123456789", 10, kLoopback, receiver.localPort());
    sender.sendDatagram("", 0, kLoopback, receiver.localPort());

    ASSERT_TRUE(WaitReadable(receiver.nativeHandle())) << "the first datagram";
    ASSERT_EQ(receiver.receiveDatagram(received, sizeof received), 13);
    // The 14th character is the filler, which shows that nothing was written past the 13 received.
    EXPECT_EQ(std::string(received, 14), std::string("0.5 -1.25 270#"));
    // Filled again because the first datagram left a '-' at index 4, where the check after the cut
    // expects '#'.
    std::memset(received, '#', sizeof received);
    ASSERT_TRUE(WaitReadable(receiver.nativeHandle())) << "the second datagram";
#if defined(_WIN32)
    EXPECT_EQ(ThrownMessage([&] { receiver.receiveDatagram(received, 4); }),
              WithSystemText("Receive failed (recvfrom())", EMSGSIZE));
#else
    // Takes "0123"; the other six bytes are dropped with their datagram, so the next receive gets
    // the empty one.
    ASSERT_EQ(receiver.receiveDatagram(received, 4), 4);
#endif
    EXPECT_EQ(std::string(received, 5), "0123#");
    ASSERT_TRUE(WaitReadable(receiver.nativeHandle())) << "the empty datagram";
    EXPECT_EQ(receiver.receiveDatagram(received, sizeof received), 0);
}

TEST_F(DatagramPair, ZeroLengthDatagramIsSentAndReceived) {
    ASSERT_NO_THROW(sender.sendDatagram("", 0, kLoopback, receiver.localPort()));

    EXPECT_EQ(ReceiveOne(receiver, sizeof received), 0);
    EXPECT_EQ(source, kLoopback);
    EXPECT_EQ(sourcePort, sender.localPort());
}

TEST_F(DatagramPair, LongerDatagramIsCutToTheBufferLengthAndNothingBeyondIsWritten) {
    std::memset(received, '#', sizeof received);
    sender.sendDatagram("0123456789", 10, kLoopback, receiver.localPort());

#if defined(_WIN32)
    // Winsock fills the buffer with the start of the datagram, as POSIX does, but reports the
    // receive as failed.
    EXPECT_EQ(ThrownMessage([&] { ReceiveOne(receiver, 4); }),
              WithSystemText("Receive failed (recvfrom())", EMSGSIZE));
#else
    ASSERT_EQ(ReceiveOne(receiver, 4), 4);
#endif
    // Holds on both platforms: four bytes of data, then the untouched filler at index 4.
    EXPECT_EQ(std::string(received, 5), "0123#");
}

// The failed lookup must leave the socket as it was, which the send after the loop proves.
TEST_F(DatagramPair, SendToUnresolvableNameThrowsAndTheSocketStaysUsable) {
    for (const char* name : kUnresolvableNames) {
        EXPECT_EQ(ThrownMessage([&] { sender.sendDatagram("x", 1, name, receiver.localPort()); }),
                  "Failed to resolve name (gethostbyname())")
            << name;
    }
    sender.sendDatagram("after", 5, kLoopback, receiver.localPort());
    ASSERT_EQ(ReceiveOne(receiver, sizeof received), 5);
    EXPECT_EQ(std::string(received, 5), "after");
}

TEST_F(DatagramPair, ConnectedSocketsSendAndReceiveAndReportTheirPeers) {
    // Connecting a datagram socket sends nothing; it fixes the destination and filters what is
    // received. Both are already bound, so each can name the other's port.
    sender.connectTo(kLoopback, receiver.localPort());
    receiver.connectTo(kLoopback, sender.localPort());
    EXPECT_EQ(sender.peerAddress(), kLoopback);
    EXPECT_EQ(sender.peerPort(), receiver.localPort());
    EXPECT_EQ(receiver.peerPort(), sender.localPort());

    sender.sendBytes("ping", 4);
    ASSERT_TRUE(WaitReadable(receiver.nativeHandle())) << "the ping";
    ASSERT_EQ(receiver.receiveBytes(received, sizeof received), 4);
    EXPECT_EQ(std::string(received, 4), "ping");

    receiver.sendBytes("pong", 4);
    ASSERT_TRUE(WaitReadable(sender.nativeHandle())) << "the pong";
    ASSERT_EQ(sender.receiveBytes(received, sizeof received), 4);
    EXPECT_EQ(std::string(received, 4), "pong");
}

TEST_F(DatagramPair, DropPeerDissolvesThePeerAndTheSocketStaysUsable) {
    sender.connectTo(kLoopback, receiver.localPort());
    sender.dropPeer();

#if defined(_WIN32)
    // Which number a send without a peer gives differs between Windows versions and Wine.
    const std::string kNoPeer = "Send failed (send()): Winsock error ";
    // Only the start of the message is compared, up to the error number.
    EXPECT_EQ(ThrownMessage([&] { sender.sendBytes("x", 1); }).substr(0, kNoPeer.size()), kNoPeer);
#else
    EXPECT_EQ(ThrownMessage([&] { sender.sendBytes("x", 1); }),
              WithSystemText("Send failed (send())", EDESTADDRREQ));
#endif
    // Both getters must fail with the error for an unconnected socket, not return the peer that
    // was dropped.
    EXPECT_EQ(ThrownMessage([&] { sender.peerPort(); }),
              WithSystemText("Fetch of foreign port failed (getpeername())", ENOTCONN));
    EXPECT_EQ(ThrownMessage([&] { sender.peerAddress(); }),
              WithSystemText("Fetch of foreign address failed (getpeername())", ENOTCONN));

    // A send that names its destination must still work after the peer is gone.
    sender.sendDatagram("still", 5, kLoopback, receiver.localPort());
    ASSERT_EQ(ReceiveOne(receiver, sizeof received), 5);
    EXPECT_EQ(std::string(received, 5), "still");
}

TEST(DatagramSocket, DropPeerWithoutAPeerSucceeds) {
    DatagramSocket socket;
    EXPECT_NO_THROW(socket.dropPeer());
}

TEST(DatagramSocket, PortConstructorBindsAnyAddressAndAddressConstructorThatAddress) {
    const DatagramSocket onPort(0);
    EXPECT_EQ(onPort.localAddress(), "0.0.0.0");
    EXPECT_NE(onPort.localPort(), 0);

    const DatagramSocket onAddress(kLoopback, 0);
    EXPECT_EQ(onAddress.localAddress(), kLoopback);
    EXPECT_NE(onAddress.localPort(), 0);
}

// Reads the option back from the system. The -1 of a failed read differs from both off (0) and on.
int BroadcastOption(SocketHandle descriptor) {
    int value = -1;
    socklen_t length = sizeof value;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&value),
                     &length) != 0) {
        return -1;
    }
    return value;
}

// Holds a function and not a socket, so each socket is made inside the test that checks it.
struct ConstructorCase {
    const char* name;
    std::function<std::unique_ptr<DatagramSocket>()> construct;
};

// GoogleTest finds this by argument type and uses it to print the parameter, which it would
// otherwise show as raw bytes.
void PrintTo(const ConstructorCase& entry, std::ostream* out) {
    *out << entry.name;
}

// Runs one check over each constructor, so that none can leave out the broadcast option.
class DatagramConstructorTest : public testing::TestWithParam<ConstructorCase> {};

TEST_P(DatagramConstructorTest, EndsWithBroadcastEnabled) {
    const std::unique_ptr<DatagramSocket> socket = GetParam().construct();
    EXPECT_EQ(BroadcastOption(socket->nativeHandle()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Constructors, DatagramConstructorTest,
    testing::Values(ConstructorCase{"Unbound", [] { return std::make_unique<DatagramSocket>(); }},
                    ConstructorCase{"OnPort", [] { return std::make_unique<DatagramSocket>(0); }},
                    ConstructorCase{"OnAddress",
                                    [] { return std::make_unique<DatagramSocket>(kLoopback, 0); }}),
    [](const testing::TestParamInfo<ConstructorCase>& info) { return info.param.name; });

int MulticastHops(SocketHandle descriptor) {
    int value = -1;
    socklen_t length = sizeof value;
    if (::getsockopt(descriptor, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<char*>(&value),
                     &length) != 0) {
        return -1;
    }
    return value;
}

class MulticastHopsTest : public testing::TestWithParam<int> {};

TEST_P(MulticastHopsTest, SetsTheMulticastTimeToLive) {
    DatagramSocket socket;
    socket.setMulticastHops(static_cast<std::uint8_t>(GetParam()));
    EXPECT_EQ(MulticastHops(socket.nativeHandle()), GetParam());
}

// The two ends of the one-byte range and two values between, so the cast to std::uint8_t in the
// test loses nothing.
INSTANTIATE_TEST_SUITE_P(Values, MulticastHopsTest, testing::Values(0, 1, 32, 255));

// What the platform answers to the same membership requests on a socket of its own: 0 for
// success or the error number of the last request. Whether a join is accepted depends on the
// machine (a sandbox may have no multicast route), so each test expects what the platform does.
int PlatformMembershipOutcome(std::initializer_list<int> options, const char* group) {
    const RawSocket descriptor = OpenRawSocket(SOCK_DGRAM);
    ip_mreq request{};
    request.imr_multiaddr.s_addr = ::inet_addr(group);
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    int outcome = 0;
    // Each request overwrites the outcome of the one before, so a join followed by a leave reports
    // the leave.
    for (const int option : options) {
        outcome = ::setsockopt(descriptor, IPPROTO_IP, option,
                               reinterpret_cast<const char*>(&request), sizeof request) == 0
                      ? 0
                      : RawSocketError();
    }
    // The error number is already saved in outcome, so closing cannot disturb it.
    CloseRawSocket(descriptor);
    return outcome;
}

// Turns a platform outcome into an expectation: 0 means that the operation must not throw, any
// other number that it must throw failureText with the system's text for that number.
void ExpectOutcome(const std::function<void()>& operation, int platformOutcome,
                   const char* failureText) {
    if (platformOutcome == 0) {
        EXPECT_NO_THROW(operation());
    } else {
        EXPECT_EQ(ThrownMessage(operation), WithSystemText(failureText, platformOutcome));
    }
}

// The all-hosts group: every multicast-capable interface is already in it, so joining and
// leaving it sends no membership report onto any network.
constexpr const char* kAllHostsGroup = "224.0.0.1";
constexpr const char* kJoinFailure = "Multicast group join failed (setsockopt())";
constexpr const char* kLeaveFailure = "Multicast group leave failed (setsockopt())";

TEST(DatagramSocket, JoinAndLeaveMulticastGroupAsThePlatformAllows) {
    DatagramSocket socket(0);
    const int joined = PlatformMembershipOutcome({IP_ADD_MEMBERSHIP}, kAllHostsGroup);
    ExpectOutcome([&] { socket.joinMulticast(kAllHostsGroup); }, joined, kJoinFailure);
    // Leaving is tried only where the join was accepted. The raw socket has to join again before
    // it leaves, because membership belongs to a socket and the earlier one is closed.
    if (joined == 0) {
        const int left =
            PlatformMembershipOutcome({IP_ADD_MEMBERSHIP, IP_DROP_MEMBERSHIP}, kAllHostsGroup);
        ExpectOutcome([&] { socket.leaveMulticast(kAllHostsGroup); }, left, kLeaveFailure);
    }
}

TEST(DatagramSocket, LeavingAGroupNeverJoinedFails) {
    DatagramSocket socket(0);
    const int left = PlatformMembershipOutcome({IP_DROP_MEMBERSHIP}, kAllHostsGroup);
    // Were the platform to accept this, ExpectOutcome would merely check that nothing is thrown,
    // and the test would no longer show a failure.
    ASSERT_NE(left, 0);
    ExpectOutcome([&] { socket.leaveMulticast(kAllHostsGroup); }, left, kLeaveFailure);
}

// Text that is no dotted address becomes the all-ones address, which is no multicast group.
TEST(DatagramSocket, JoinWithAGroupTextThatIsNoAddressFailsAndTheSocketStaysUsable) {
    // Bound to loopback so that it can send a datagram to itself at the end.
    DatagramSocket socket(kLoopback, 0);
    const int joined = PlatformMembershipOutcome({IP_ADD_MEMBERSHIP}, "not a group");
    ASSERT_NE(joined, 0);
    ExpectOutcome([&] { socket.joinMulticast("not a group"); }, joined, kJoinFailure);
    // inet_addr gives the same all-ones value for this valid text as for one it cannot read, so
    // both joins must fail alike.
    ExpectOutcome([&] { socket.joinMulticast("255.255.255.255"); }, joined, kJoinFailure);

    socket.sendDatagram("x", 1, kLoopback, socket.localPort());
    ASSERT_TRUE(WaitReadable(socket.nativeHandle())) << "the datagram to itself";
    char received[4];
    std::string source;
    std::uint16_t sourcePort = 0;
    EXPECT_EQ(socket.receiveDatagram(received, sizeof received, source, sourcePort), 1);
}

// Without this, the zero below could come from a counter that counts nothing.
TEST(AllocationCount, CountsTheThreadsAllocationsWhileItCounts) {
    AllocationCount outer;
    {
        AllocationCount count;
        // Of the three allocations, block and array fall to the inner count and make 2; unseen is
        // made during the pause.
        auto block = std::make_unique<int>(1);
        count.pause();
        auto unseen = std::make_unique<int>(2);
        count.resume();
        auto array = std::make_unique<char[]>(100);
        EXPECT_EQ(count.allocations(), 2);
        EXPECT_EQ(count.operatorNewCalls(), 2);
        // 1 + 2 + 0: make_unique sets the array's elements to zero. Reading the blocks also keeps
        // the allocations in use.
        EXPECT_EQ(*block + *unseen + array[99], 3);
    }
    EXPECT_EQ(outer.allocations(), 1) << "the paused count's allocation goes to the one before";
}

// The receive cycle's path: a socket bound to a port, one receive (with the sender's address
// into a string the caller reuses, or without it), then destruction, every 0.05 s on the
// simulator's thread.
TEST(DatagramSocket, ReceiveCyclePathAllocatesNothing) {
    // Made outside the cycle, so that its own set-up is not counted as part of the path.
    DatagramSocket sender(kLoopback, 0);
    // Each cycle binds this same port again, which works because the previous cycle's socket is
    // destroyed when the lambda returns.
    const std::uint16_t port = FreeUdpPort();
    char buffer[512];
    std::string source;
    std::uint16_t sourcePort = 0;
    // Starts at a value that cannot pass the final check, so a count that was never read shows up.
    long allocations = -1;
    bool withSender = true;
    // Runs one cycle, counted if count is given. Construction, receive and destruction are
    // counted; sending and waiting are the test's own work and fall in the pause. The socket is
    // destroyed on return, after counting has resumed.
    const auto cycle = [&](AllocationCount* count) {
        DatagramSocket socket(port);
        if (count != nullptr) {
            count->pause();
        }
        sender.sendDatagram("1 2 3 4 5 6", 11, kLoopback, port);
        const bool arrived = WaitReadable(socket.nativeHandle());
        if (count != nullptr) {
            count->resume();
        }
        if (!arrived) {
            ADD_FAILURE() << "the cycle's datagram did not arrive";
            return false;  // a receive now would wait for ever
        }
        const int length = withSender
                               ? socket.receiveDatagram(buffer, sizeof buffer, source, sourcePort)
                               : socket.receiveDatagram(buffer, sizeof buffer);
        // 11 is the length of "1 2 3 4 5 6": six digits and five spaces.
        return length == 11;
    };

    // An uncounted first run, so that allocations made once, such as source growing to hold an
    // address, do not count against the later cycles.
    ASSERT_TRUE(cycle(nullptr));
    {
        AllocationCount count;
        const bool first = cycle(&count);
        const bool second = cycle(&count);
        // The lambda captures by reference, so this change takes effect in the third cycle.
        withSender = false;  // the receive the plug-in's cycle uses
        const bool third = cycle(&count);
        // Read before the assertion below, so that nothing the assertion allocates can enter the
        // total.
        allocations = count.allocations();
        ASSERT_TRUE(first && second && third);
    }
    EXPECT_EQ(allocations, 0);
    // These come from the cycles that asked for the sender; the third leaves both variables alone.
    EXPECT_EQ(source, kLoopback);
    EXPECT_EQ(sourcePort, sender.localPort());
}

}  // namespace
