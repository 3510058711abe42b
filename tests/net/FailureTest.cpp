// How the layer fails: every operation's message, and constructors that fail after their
// descriptor exists.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "CloseInterposer.h"
#include "DatagramSocket.h"
#include "ListenSocket.h"
#include "NetTestSupport.h"
#include "OpenDescriptors.h"
#include "StreamSocket.h"

namespace {

// Drives datagram, listening and stream sockets into failing calls and compares the text of each
// thrown exception, letter for letter, with an expected one. Two tables pair an operation with its
// failure text; a parameterised test builds a good socket, puts a non-socket behind its handle,
// then runs the operation. Separate tests cover negative lengths and a sendto cut short on live
// loopback sockets. A third table runs constructors that must fail, against a port that a helper
// object keeps occupied meanwhile, and counts descriptors before and after. The operation tables
// and the length tests share the payload buffer and the sender variables at namespace scope.
template <typename Socket>
struct OperationCase {
    const char* name;
    // Takes the socket by reference because the test builds it and spoils its descriptor first;
    // the entry itself makes just the one call under test.
    std::function<void(Socket&)> operation;
    // The layer's own part of the message; the test adds the system text through WithSystemText.
    const char* failureText;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// a dump of the object's bytes.
template <typename Socket>
void PrintTo(const OperationCase<Socket>& entry, std::ostream* out) {
    *out << entry.name;
}

// GoogleTest appends the result to the test name, as in ".../BindPort", so names must be unique
// within a suite and hold just letters, digits and underscores.
template <typename Socket>
std::string CaseName(const testing::TestParamInfo<OperationCase<Socket>>& info) {
    return info.param.name;
}

// Each operation on a descriptor that is no socket: the call fails with ENOTSOCK, the message
// names the call and carries the system text, and the descriptor stays open.
class DatagramOperationFailureTest : public testing::TestWithParam<OperationCase<DatagramSocket>> {
};

#if defined(_WIN32)
// Wine looks at a one-byte multicast TTL before it looks at the handle and answers WSAEINVAL:
// there the test expects what the platform's own call answers.
int NonSocketError(const char* operation, SocketHandle descriptor) {
    // Compared as a std::string, since two const char pointers would compare by address. The
    // literal must match the table entry's name: after a rename there, this branch no longer
    // applies and ENOTSOCK is expected again.
    if (std::string(operation) != "SetMulticastHops") {
        return ENOTSOCK;
    }
    // One byte wide, with the same value 1 that the table passes to setMulticastHops, so that the
    // platform judges a like request.
    const unsigned char hops = 1;
    return ::setsockopt(descriptor, IPPROTO_IP, IP_MULTICAST_TTL,
                        reinterpret_cast<const char*>(&hops), sizeof hops) == 0
               ? 0
               : ::WSAGetLastError();
}
#else
int NonSocketError(const char*, SocketHandle) {
    return ENOTSOCK;
}
#endif

TEST_P(DatagramOperationFailureTest, NamesTheCallWithSystemTextAndKeepsTheDescriptor) {
    DatagramSocket socket;
    // Must come after construction, which needs a real socket, and before the operation, which is
    // meant to meet the non-socket.
    ReplaceWithNonSocket(socket.nativeHandle());
    EXPECT_EQ(ThrownMessage([&] { GetParam().operation(socket); }),
              WithSystemText(GetParam().failureText,
                             NonSocketError(GetParam().name, socket.nativeHandle())));
    // A failed operation must leave closing to the socket's owner.
    EXPECT_TRUE(IsDescriptorOpen(socket.nativeHandle()));
}

// Seven letters and the terminator fill the eight bytes, so a length of 7 covers the text alone.
// It is writable because the receive entries pass it as their target.
char buffer[8] = "payload";
// Output arguments for receiveDatagram. They stand at namespace scope because the table's lambdas
// capture nothing and can therefore reach no local variable.
std::string sourceAddress;
std::uint16_t sourcePort = 0;

// The texts are matched exactly, so entries on the same system call can still differ: ConnectTo
// and DropPeer both name connect() but open with different words.
INSTANTIATE_TEST_SUITE_P(
    Operations, DatagramOperationFailureTest,
    testing::Values(
        OperationCase<DatagramSocket>{"LocalAddress", [](auto& s) { s.localAddress(); },
                                      "Fetch of local address failed (getsockname())"},
        OperationCase<DatagramSocket>{"LocalPort", [](auto& s) { s.localPort(); },
                                      "Fetch of local port failed (getsockname())"},
        OperationCase<DatagramSocket>{"BindPort", [](auto& s) { s.bindPort(0); },
                                      "Set of local port failed (bind())"},
        OperationCase<DatagramSocket>{"BindAddress", [](auto& s) { s.bindAddress(kLoopback, 0); },
                                      "Set of local address and port failed (bind())"},
        OperationCase<DatagramSocket>{"ConnectTo", [](auto& s) { s.connectTo(kLoopback, 9); },
                                      "Connect failed (connect())"},
        OperationCase<DatagramSocket>{"SendBytes", [](auto& s) { s.sendBytes(buffer, 7); },
                                      "Send failed (send())"},
        OperationCase<DatagramSocket>{"ReceiveBytes", [](auto& s) { s.receiveBytes(buffer, 7); },
                                      "Received failed (recv())"},
        OperationCase<DatagramSocket>{"PeerAddress", [](auto& s) { s.peerAddress(); },
                                      "Fetch of foreign address failed (getpeername())"},
        OperationCase<DatagramSocket>{"PeerPort", [](auto& s) { s.peerPort(); },
                                      "Fetch of foreign port failed (getpeername())"},
        OperationCase<DatagramSocket>{"DropPeer", [](auto& s) { s.dropPeer(); },
                                      "Disconnect failed (connect())"},
        OperationCase<DatagramSocket>{"SendDatagram",
                                      [](auto& s) { s.sendDatagram(buffer, 7, kLoopback, 9); },
                                      "Send failed (sendto())"},
        OperationCase<DatagramSocket>{
            "ReceiveDatagram",
            [](auto& s) { s.receiveDatagram(buffer, 7, sourceAddress, sourcePort); },
            "Receive failed (recvfrom())"},
        OperationCase<DatagramSocket>{"ReceiveDatagramWithoutSender",
                                      [](auto& s) { s.receiveDatagram(buffer, 7); },
                                      "Receive failed (recvfrom())"},
        OperationCase<DatagramSocket>{"SetMulticastHops", [](auto& s) { s.setMulticastHops(1); },
                                      "Multicast TTL set failed (setsockopt())"},
        OperationCase<DatagramSocket>{"JoinMulticast",
                                      [](auto& s) { s.joinMulticast("224.0.0.1"); },
                                      "Multicast group join failed (setsockopt())"},
        OperationCase<DatagramSocket>{"LeaveMulticast",
                                      [](auto& s) { s.leaveMulticast("224.0.0.1"); },
                                      "Multicast group leave failed (setsockopt())"}),
    CaseName<DatagramSocket>);

class ListenOperationFailureTest : public testing::TestWithParam<OperationCase<ListenSocket>> {};

TEST_P(ListenOperationFailureTest, NamesTheCallWithSystemTextAndKeepsTheDescriptor) {
    // Port 0 lets the system pick a free port, so the set-up does not collide with a port already
    // in use.
    ListenSocket socket(kLoopback, 0, 1);
    ReplaceWithNonSocket(socket.nativeHandle());
    EXPECT_EQ(ThrownMessage([&] { GetParam().operation(socket); }),
              WithSystemText(GetParam().failureText, ENOTSOCK));
    EXPECT_TRUE(IsDescriptorOpen(socket.nativeHandle()));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ListenOperationFailureTest,
    testing::Values(OperationCase<ListenSocket>{"ListenQueue", [](auto& s) { s.listenQueue(4); },
                                                "Set listening socket failed (listen())"},
                    OperationCase<ListenSocket>{"AcceptPeer", [](auto& s) { s.acceptPeer(); },
                                                "Accept failed (accept())"}),
    CaseName<ListenSocket>);

// Buffer lengths below zero never reach the platform as huge sizes.
TEST(NegativeLength, IsRefusedAsAnInvalidArgumentOfTheCall) {
    DatagramSocket socket(kLoopback, 0);
    // Connected to its own port, the socket receives what it sends; one object thus serves both
    // the failing calls and the final round trip.
    socket.connectTo(kLoopback, socket.localPort());
    EXPECT_EQ(ThrownMessage([&] { socket.sendBytes(buffer, -1); }),
              WithSystemText("Send failed (send())", EINVAL));
    EXPECT_EQ(ThrownMessage([&] { socket.receiveBytes(buffer, -1); }),
              WithSystemText("Received failed (recv())", EINVAL));
    EXPECT_EQ(ThrownMessage([&] { socket.sendDatagram(buffer, -1, kLoopback, 9); }),
              WithSystemText("Send failed (sendto())", EINVAL));
    EXPECT_EQ(ThrownMessage([&] { socket.receiveDatagram(buffer, -1, sourceAddress, sourcePort); }),
              WithSystemText("Receive failed (recvfrom())", EINVAL));
    EXPECT_EQ(ThrownMessage([&] { socket.receiveDatagram(buffer, -1); }),
              WithSystemText("Receive failed (recvfrom())", EINVAL));

    // Nothing went out, and the socket still works: the first datagram to arrive is this one.
    socket.sendBytes("ok", 2);
    // Stops the test here when nothing arrives, because the receive below could otherwise block.
    ASSERT_TRUE(WaitReadable(socket.nativeHandle())) << "the datagram sent after the failures";
    // Zero-filled, so the two received bytes are followed by a terminator and can be compared as a
    // string.
    char received[8] = {};
    EXPECT_EQ(socket.receiveBytes(received, sizeof received), 2);
    EXPECT_STREQ(received, "ok");
}

// A sendto that sends less than the whole datagram without failing outright sets no error
// number of its own: the message carries the text of EMSGSIZE, not whatever was left before.
TEST(ShortSendto, ReportsTheTextOfAMessageTooLong) {
    // Supplies a real destination port; nothing is read from it.
    const DatagramSocket receiver(kLoopback, 0);
    DatagramSocket sender;
    // Of 7 bytes, 6 is one short and 0 is none at all. Neither is negative, so a check for a
    // negative result alone would miss both.
    for (const int keep : {6, 0}) {
        // Created anew in each pass and gone at its end, so the two cuts do not overlap.
        const SendtoCutsShort cut(keep);
        EXPECT_EQ(
            ThrownMessage([&] { sender.sendDatagram(buffer, 7, kLoopback, receiver.localPort()); }),
            WithSystemText("Send failed (sendto())", EMSGSIZE))
            << keep << " of 7 bytes sent";
    }
}

// What holds the port a failing constructor is given.
enum class PortHolder { UdpSocket, Listener, ClosedTcpPort, Nothing };

struct ConstructorCase {
    const char* name;
    PortHolder holder;
    // Receives the port that HeldPort occupies, or 0 when the holder is Nothing.
    std::function<void(std::uint16_t port)> construct;
    // The whole expected message when errorNumber is 0, as in the name resolution cases; otherwise
    // the part before the system text.
    const char* userText;
    int errorNumber;  // 0: no system text
};

void PrintTo(const ConstructorCase& entry, std::ostream* out) {
    *out << entry.name;
}

std::string ConstructorName(const testing::TestParamInfo<ConstructorCase>& info) {
    return info.param.name;
}

// Occupies a port for as long as the object lives. At most one of the optionals is filled, and its
// destruction releases the port.
struct HeldPort {
    // The member initialisers run before this body although they are written below it, so the port
    // assigned here is not reset to 0.
    explicit HeldPort(PortHolder holder) {
        switch (holder) {
            case PortHolder::UdpSocket:
                port = udp.emplace(0).localPort();
                break;
            case PortHolder::Listener:
                port = listener.emplace(0, 1).localPort();
                break;
            case PortHolder::ClosedTcpPort:
                // Bound but not listening: a connection to it is refused.
                tcp.emplace().bindAddress(kLoopback, 0);
                // Read after the bind, since the system picks the number for port 0 at that
                // moment.
                port = tcp->localPort();
                break;
            case PortHolder::Nothing:
                break;
        }
    }
    std::optional<DatagramSocket> udp;
    std::optional<ListenSocket> listener;
    std::optional<StreamSocket> tcp;
    std::uint16_t port = 0;
};

class ConstructorFailureTest : public testing::TestWithParam<ConstructorCase> {};

// The constructor closes its new descriptor while the exception leaves. The message still
// names the real cause, though the close overwrites the error number after the failed call.
TEST_P(ConstructorFailureTest, ClosesTheNewDescriptorAndReportsTheFirstError) {
    const ConstructorCase& entry = GetParam();
    const HeldPort held(entry.holder);
    // Taken once the holder exists, so its socket counts in both totals and the difference comes
    // from the constructor alone.
    const int openBefore = CountOpenDescriptors();

    std::string message;
    int closes = 0;
    {
        // Confined to this block, so the count of closes covers the failing construction and not
        // the holder's later clean-up. The result variables stand outside to outlive it.
        const CloseDisturbsErrno disturbance;
        message = ThrownMessage([&] { entry.construct(held.port); });
        closes = disturbance.closes();
    }

    EXPECT_EQ(message, entry.errorNumber == 0 ? std::string(entry.userText)
                                              : WithSystemText(entry.userText, entry.errorNumber));
    EXPECT_EQ(CountOpenDescriptors(), openBefore);
    // The equal totals above show a leak but could miss a second close, which fails and changes no
    // total; exactly one close rules out both.
    EXPECT_EQ(closes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Constructors, ConstructorFailureTest,
    testing::Values(
        ConstructorCase{"DatagramOnTakenPort", PortHolder::UdpSocket,
                        [](std::uint16_t port) { DatagramSocket socket(port); },
                        "Set of local port failed (bind())", EADDRINUSE},
        ConstructorCase{"DatagramOnTakenAddressAndPort", PortHolder::UdpSocket,
                        [](std::uint16_t port) { DatagramSocket socket(kLoopback, port); },
                        "Set of local address and port failed (bind())", EADDRINUSE},
        ConstructorCase{"DatagramOnUnresolvableAddress", PortHolder::Nothing,
                        [](std::uint16_t port) { DatagramSocket socket("256.1.1.1", port); },
                        "Failed to resolve name (gethostbyname())", 0},
        ConstructorCase{"ListenOnTakenPort", PortHolder::Listener,
                        [](std::uint16_t port) { ListenSocket socket(port, 1); },
                        "Set of local port failed (bind())", EADDRINUSE},
        ConstructorCase{"ListenOnTakenAddressAndPort", PortHolder::Listener,
                        [](std::uint16_t port) { ListenSocket socket(kLoopback, port, 1); },
                        "Set of local address and port failed (bind())", EADDRINUSE},
        ConstructorCase{"ListenOnUnresolvableAddress", PortHolder::Nothing,
                        [](std::uint16_t port) { ListenSocket socket("bad name!", port, 1); },
                        "Failed to resolve name (gethostbyname())", 0},
        ConstructorCase{"StreamToUnresolvableAddress", PortHolder::Nothing,
                        [](std::uint16_t) { StreamSocket socket("256.1.1.1", 1); },
                        "Failed to resolve name (gethostbyname())", 0},
        ConstructorCase{"StreamToUnresolvableName", PortHolder::Nothing,
                        [](std::uint16_t) { StreamSocket socket("bad name!", 1); },
                        "Failed to resolve name (gethostbyname())", 0},
        ConstructorCase{"StreamToRefusingPort", PortHolder::ClosedTcpPort,
                        [](std::uint16_t port) { StreamSocket socket(kLoopback, port); },
                        "Connect failed (connect())", ECONNREFUSED}),
    ConstructorName);

}  // namespace
