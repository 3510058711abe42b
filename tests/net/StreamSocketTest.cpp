/*
 * Runs stream sockets against a real listener on loopback, from connecting and accepting to data
 * exchange, refusal and closing. Both ends live in one thread, which works because the system
 * completes a connection while it waits in the listen queue. Tests therefore connect first and
 * accept second, and wait for readiness before accepting or reading, so that a fault ends in a
 * failure and not in a hang.
 */
#include "StreamSocket.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ListenSocket.h"
#include "NetTestSupport.h"

namespace {

// Reads until length bytes have come or the stream ends, each read bounded.
std::string ReceiveText(PeerSocket& socket, int length) {
    std::string text;
    char chunk[64];
    // A stream keeps no message boundaries, so "hello" may arrive in several pieces and is
    // gathered until it is complete.
    while (static_cast<int>(text.size()) < length) {
        if (!WaitReadable(socket.nativeHandle())) {
            ADD_FAILURE() << "no data arrived";
            break;
        }
        const int received = socket.receiveBytes(chunk, sizeof chunk);
        // Zero bytes mean that the peer has closed its end, so the text collected so far is
        // returned and the caller's comparison shows what is missing.
        if (received == 0) {
            break;
        }
        // A read may bring more than length asks for. The surplus is kept, so unexpected extra
        // bytes also fail the comparison.
        text.append(chunk, static_cast<std::size_t>(received));
    }
    return text;
}

// A listener on loopback and a connection accepted from it.
class StreamConnection : public testing::Test {
  protected:
    // Returns null after recording a failure when no connection comes in time. The fatal ASSERT
    // macros work only in functions returning void, so each caller checks the pointer before using
    // it.
    std::unique_ptr<StreamSocket> Accept() {
        if (!WaitReadable(listener->nativeHandle())) {
            ADD_FAILURE() << "no connection arrived";
            return nullptr;
        }
        return listener->acceptPeer();
    }

    // Held by pointer so that a test can destroy the listener before its connections. GoogleTest
    // makes a new fixture for each test, and port 0 gives each listener a port of its own.
    std::unique_ptr<ListenSocket> listener = std::make_unique<ListenSocket>(kLoopback, 0, 4);
};

TEST_F(StreamConnection, ConnectAcceptAndExchangeDataBothWays) {
    StreamSocket client(kLoopback, listener->localPort());
    const std::unique_ptr<StreamSocket> server = Accept();
    ASSERT_NE(server, nullptr);

    client.sendBytes("hello", 5);
    EXPECT_EQ(ReceiveText(*server, 5), "hello");
    server->sendBytes("world!", 6);
    EXPECT_EQ(ReceiveText(client, 6), "world!");
}

TEST_F(StreamConnection, BothEndsReportTheirLocalAndPeerAddresses) {
    const StreamSocket client(kLoopback, listener->localPort());
    const std::unique_ptr<StreamSocket> server = Accept();
    ASSERT_NE(server, nullptr);

    EXPECT_EQ(client.peerAddress(), kLoopback);
    EXPECT_EQ(client.peerPort(), listener->localPort());
    EXPECT_EQ(client.localAddress(), kLoopback);
    EXPECT_EQ(server->localAddress(), kLoopback);
    EXPECT_EQ(server->localPort(), listener->localPort());
    EXPECT_EQ(server->peerAddress(), kLoopback);
    // The system chose the client's port during the connect, so the two ends can only be checked
    // against each other.
    EXPECT_EQ(server->peerPort(), client.localPort());
}

TEST_F(StreamConnection, AcceptedConnectionOutlivesItsListener) {
    StreamSocket client(kLoopback, listener->localPort());
    const std::unique_ptr<StreamSocket> server = Accept();
    ASSERT_NE(server, nullptr);

    // Closes the listening socket only. The accepted connection has a descriptor of its own, and
    // the exchange below shows that it still carries data both ways.
    listener.reset();
    ASSERT_TRUE(IsDescriptorOpen(server->nativeHandle()));
    client.sendBytes("after", 5);
    EXPECT_EQ(ReceiveText(*server, 5), "after");
    server->sendBytes("still here", 10);
    EXPECT_EQ(ReceiveText(client, 10), "still here");
}

TEST_F(StreamConnection, DestroyingTheAcceptedSocketClosesTheConnection) {
    StreamSocket client(kLoopback, listener->localPort());
    std::unique_ptr<StreamSocket> server = Accept();
    ASSERT_NE(server, nullptr);
    const SocketHandle descriptor = server->nativeHandle();

    server.reset();
    EXPECT_FALSE(IsDescriptorOpen(descriptor));
    // The end of a stream also counts as readable, and the read that follows returns 0 bytes
    // without blocking.
    ASSERT_TRUE(WaitReadable(client.nativeHandle())) << "the end of the stream";
    char byte = 0;
    EXPECT_EQ(client.receiveBytes(&byte, 1), 0);
}

TEST_F(StreamConnection, UnconnectedSocketConnectsLater) {
    StreamSocket client;
    // Asking for the peer before connecting must fail with ENOTCONN and still leave the socket fit
    // for the connect below.
    EXPECT_EQ(ThrownMessage([&] { client.peerPort(); }),
              WithSystemText("Fetch of foreign port failed (getpeername())", ENOTCONN));

    client.connectTo(kLoopback, listener->localPort());
    const std::unique_ptr<StreamSocket> server = Accept();
    ASSERT_NE(server, nullptr);
    client.sendBytes("late", 4);
    EXPECT_EQ(ReceiveText(*server, 4), "late");
}

TEST_F(StreamConnection, RefusedConnectionLeavesTheSocketUsable) {
    // This socket must stay alive through the attempt: it holds the port, so no other program can
    // start listening there and accept the connection.
    StreamSocket closedPort;
    closedPort.bindAddress(kLoopback, 0);  // bound, not listening: connections are refused

    StreamSocket client;
    EXPECT_EQ(ThrownMessage([&] { client.connectTo(kLoopback, closedPort.localPort()); }),
              WithSystemText("Connect failed (connect())", ECONNREFUSED));
    // The port belongs to the live listener, so the bad name is the only thing that can make this
    // attempt fail.
    EXPECT_EQ(ThrownMessage([&] { client.connectTo("256.1.1.1", listener->localPort()); }),
              "Failed to resolve name (gethostbyname())");
    ASSERT_TRUE(IsDescriptorOpen(client.nativeHandle()));
#if defined(_WIN32)
    // What went before still counts: a failure there fails the test, skipped or not.
    GTEST_SKIP() << "Winsock does not connect a stream socket again once an attempt has failed: "
                    "the socket stays open, but only a new one connects";
#endif

    // The same socket is used for a third attempt, after one refused connection and one failed
    // lookup.
    client.connectTo(kLoopback, listener->localPort());
    const std::unique_ptr<StreamSocket> server = Accept();
    ASSERT_NE(server, nullptr);
    client.sendBytes("retry", 5);
    EXPECT_EQ(ReceiveText(*server, 5), "retry");
}

TEST(ListenSocket, PortConstructorListensOnAnyAddress) {
    // The arguments are the port, chosen by the system, and the queue length.
    ListenSocket listener(0, 1);
    EXPECT_EQ(listener.localAddress(), "0.0.0.0");

    const StreamSocket client(kLoopback, listener.localPort());
    ASSERT_TRUE(WaitReadable(listener.nativeHandle())) << "the connection";
    const std::unique_ptr<StreamSocket> server = listener.acceptPeer();
    EXPECT_EQ(server->peerPort(), client.localPort());
}

TEST(ListenSocket, ListenQueueCanBeSetAgain) {
    ListenSocket listener(kLoopback, 0, 1);
    // Calls listen again on a socket that already listens; the connection below shows that it
    // still accepts.
    EXPECT_NO_THROW(listener.listenQueue(16));
    const StreamSocket client(kLoopback, listener.localPort());
    ASSERT_TRUE(WaitReadable(listener.nativeHandle())) << "the connection";
    EXPECT_NE(listener.acceptPeer(), nullptr);
}

TEST(StreamSocket, TakesOverAnOpenDescriptorAndClosesItWhenDestroyed) {
    SocketHandle pair[2];
    ASSERT_TRUE(MakeStreamPair(pair));
    {
        // From here the two objects own the descriptors and close them at the end of the block, so
        // the test must not close them itself.
        StreamSocket first(pair[0]);
        StreamSocket second(pair[1]);
        EXPECT_EQ(first.nativeHandle(), pair[0]);
        first.sendBytes("over", 4);
        EXPECT_EQ(ReceiveText(second, 4), "over");
    }
    EXPECT_FALSE(IsDescriptorOpen(pair[0]));
    EXPECT_FALSE(IsDescriptorOpen(pair[1]));
}

}  // namespace
