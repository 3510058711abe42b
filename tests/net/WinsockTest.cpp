// What only the Windows side of the socket layer does: start Winsock once, asking for version
// 2.0, clean it up, and report failures with Winsock's own error number, which the C library's
// errno knows nothing of.
#include <winsock2.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "DatagramSocket.h"
#include "ImportHook.h"
#include "NetTestSupport.h"
#include "SocketException.h"
#include "StreamSocket.h"

namespace {

using StartFunction = int(WSAAPI*)(WORD, LPWSADATA);

// Watches the program's WSAStartup calls while it lives, failing them on request.
class StartupWatch {
  public:
    StartupWatch() {
        calls = 0;
        requested = 0;
        failing = false;
        StartFunction replacement = Watched;
        void* address = nullptr;
        std::memcpy(&address, &replacement, sizeof address);
        void* const previous = ReplaceImport("WS2_32.dll", "WSAStartup", address);
        std::memcpy(&original, &previous, sizeof original);
    }
    ~StartupWatch() {
        void* address = nullptr;
        std::memcpy(&address, &original, sizeof address);
        ReplaceImport("WS2_32.dll", "WSAStartup", address);
    }
    StartupWatch(const StartupWatch&) = delete;
    StartupWatch& operator=(const StartupWatch&) = delete;

    static inline int calls = 0;
    static inline WORD requested = 0;
    static inline bool failing = false;

  private:
    static int WSAAPI Watched(WORD version, LPWSADATA details) {
        ++calls;
        requested = version;
        return failing ? WSASYSNOTREADY : original(version, details);
    }
    static inline StartFunction original = nullptr;
};

// The flag that remembers a start-up lives as long as the process. ctest runs every test in a
// process of its own; run together with the others, a test that needs the first start-up skips.
#define SKIP_UNLESS_FIRST_START()                                                       \
    if (StartupWatch::calls == 0) {                                                     \
        GTEST_SKIP() << "networking was started earlier in this process (run the test " \
                        "alone, as ctest does)";                                        \
    }

TEST(WinsockStartup, FailureThrowsWithoutSystemTextAndTheNextSocketTriesAgain) {
    StartupWatch watch;
    StartupWatch::failing = true;
    const std::string message = ThrownMessage([] { DatagramSocket socket; });
    SKIP_UNLESS_FIRST_START();
    EXPECT_EQ(message, "Unable to load WinSock DLL");
    EXPECT_EQ(ThrownMessage([] { StreamSocket socket; }), "Unable to load WinSock DLL");
    EXPECT_EQ(StartupWatch::calls, 2) << "a failed start-up is not remembered";

    StartupWatch::failing = false;
    DatagramSocket socket(kLoopback, 0);
    EXPECT_EQ(socket.localAddress(), kLoopback);
    EXPECT_EQ(StartupWatch::calls, 3);
}

TEST(WinsockStartup, HappensOnceAtVersionTwoPointZero) {
    StartupWatch watch;
    {
        const DatagramSocket first;
        SKIP_UNLESS_FIRST_START();
    }
    EXPECT_EQ(StartupWatch::requested, MAKEWORD(2, 0));
    const DatagramSocket second(0);
    const StreamSocket third;
    EXPECT_EQ(StartupWatch::calls, 1);
}

// Winsock refuses even a name lookup until it is started; a program that resolves its
// destination before it makes a socket (pose-send does) must find the layer started for it.
// The socket at the end starts networking if the lookups did not, so that a skip means only
// that it was started earlier in the process.
TEST(WinsockStartup, ALookupBeforeAnySocketStartsIt) {
    StartupWatch watch;
    Ipv4AddressRecord named{};
    Ipv4AddressRecord dotted{};
    const std::string byName = ThrownMessage([&named] { makeIpv4Address("localhost", 9, named); });
    const std::string byNumbers =
        ThrownMessage([&dotted] { makeIpv4Address("127.0.0.1", 0, dotted); });
    { const DatagramSocket socket; }
    SKIP_UNLESS_FIRST_START();
    EXPECT_EQ(byName, "<no exception>");
    EXPECT_EQ(ntohl(named.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(ntohs(named.sin_port), 9);
    EXPECT_EQ(byNumbers, "<no exception>");
    EXPECT_EQ(ntohl(dotted.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(StartupWatch::calls, 1);
}

// Without networking there is no service database: the text is read as a number, and the next
// lookup tries the start-up again.
TEST(WinsockStartup, AServiceLookupBeforeAnySocketStartsIt) {
    StartupWatch watch;
    StartupWatch::failing = true;
    const std::uint16_t unread = NetSocket::servicePort("discard", "udp");
    const std::uint16_t number = NetSocket::servicePort("49003", "udp");
    StartupWatch::failing = false;
    const std::uint16_t read = NetSocket::servicePort("discard", "udp");
    { const DatagramSocket socket; }
    SKIP_UNLESS_FIRST_START();
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(number, 49003);
    EXPECT_EQ(read, 9) << "the service database was not read";
    EXPECT_EQ(StartupWatch::calls, 3);
}

// Winsock counts its start-ups; all of them are ended here, then given back.
TEST(WinsockCleanup, FailsWithoutSystemTextOnceWinsockIsNoLongerStarted) {
    { const DatagramSocket started; }
    int starts = 0;
    while (::WSACleanup() == 0) {
        ++starts;
    }
    const std::string cleanup = ThrownMessage([] { NetSocket::shutdownNetworking(); });
    const std::string creation = ThrownMessage([] { DatagramSocket socket; });
    for (int i = 0; i < starts; ++i) {
        WSADATA details;
        ::WSAStartup(MAKEWORD(2, 0), &details);
    }
    EXPECT_GE(starts, 1);
    EXPECT_EQ(cleanup, "WSACleanup() failed");
    // The layer started once and does not start again: its socket call finds Winsock stopped.
    EXPECT_EQ(creation, WithSystemText("Socket creation failed (socket())", WSANOTINITIALISED));
}

TEST(WinsockError, SystemTextIsWinsocksErrorAndNotTheCLibrarys) {
    errno = EACCES;
    ::WSASetLastError(WSAECONNREFUSED);
    const std::string message = SocketException("Connect failed (connect())", true).what();
    EXPECT_EQ(message, WithSystemText("Connect failed (connect())", WSAECONNREFUSED));
    EXPECT_EQ(message.find(std::strerror(EACCES)), std::string::npos) << message;
}

TEST(WinsockError, AFailedCallReportsWinsocksNumberThoughErrnoSaysNothing) {
    const DatagramSocket holder(kLoopback, 0);
    DatagramSocket socket;
    errno = 0;
    const std::string message =
        ThrownMessage([&] { socket.bindAddress(kLoopback, holder.localPort()); });
    const std::string expected = "Set of local address and port failed (bind()): Winsock error " +
                                 std::to_string(WSAEADDRINUSE);
    EXPECT_EQ(message.substr(0, expected.size()), expected);
    EXPECT_EQ(message,
              WithSystemText("Set of local address and port failed (bind())", WSAEADDRINUSE));
}

TEST(WinsockError, ANumberWithoutASystemMessageGivesTheNumberAlone) {
    EXPECT_STREQ(SocketException("Send failed (send())", ErrorNumber(123456789)).what(),
                 "Send failed (send()): Winsock error 123456789");
}

// "<user text>: Winsock error <n>", then ": " and the system's message on the same line when
// the system has one. Which numbers have a message, and its words, differ between systems.
TEST(WinsockError, TheTextIsTheNumberAndAtMostOneLineOfMessage) {
    for (const int number : {WSAEACCES, WSAEINVAL, WSAEADDRINUSE, WSAECONNREFUSED, WSAENOTSOCK,
                             WSAENOTCONN, WSAEMSGSIZE, WSANOTINITIALISED}) {
        const std::string message =
            SocketException("Accept failed (accept())", ErrorNumber(number)).what();
        const std::string prefix =
            "Accept failed (accept()): Winsock error " + std::to_string(number);
        ASSERT_EQ(message.substr(0, prefix.size()), prefix);
        const std::string rest = message.substr(prefix.size());
        EXPECT_TRUE(rest.empty() || (rest.size() > 2 && rest.substr(0, 2) == ": ")) << message;
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
        EXPECT_NE(message.back(), ' ') << message;
    }
}

}  // namespace
