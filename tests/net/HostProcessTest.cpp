// The layer inside a host process: a host keeps SIGPIPE's default action and starts programs of
// its own, and neither may turn a socket of the layer into the end of the host or a port held
// after the layer closed it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "DatagramSocket.h"
#include "ListenSocket.h"
#include "NetTestSupport.h"
#include "StartedProgram.h"
#include "StreamSocket.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#endif

namespace {

// Whatever a case needs to keep alive while its socket is looked at.
struct Sockets {
    std::optional<DatagramSocket> datagram;
    std::optional<StreamSocket> stream;
    std::optional<ListenSocket> listener;
    std::unique_ptr<StreamSocket> accepted;
};

struct SocketKind {
    const char* name;
    std::function<SocketHandle(Sockets&)> make;
};

void PrintTo(const SocketKind& kind, std::ostream* out) {
    *out << kind.name;
}

std::string KindName(const testing::TestParamInfo<SocketKind>& info) {
    return info.param.name;
}

class CloseOnExec : public testing::TestWithParam<SocketKind> {};

TEST_P(CloseOnExec, NoProgramTheHostStartsGetsTheSocket) {
    Sockets sockets;
    const SocketHandle handle = GetParam().make(sockets);
    ASSERT_TRUE(IsDescriptorOpen(handle));
    EXPECT_FALSE(IsInheritable(handle));
}

INSTANTIATE_TEST_SUITE_P(
    EverySocket, CloseOnExec,
    testing::Values(
        SocketKind{"DatagramUnbound",
                   [](Sockets& s) { return s.datagram.emplace().nativeHandle(); }},
        SocketKind{"DatagramOnPort",
                   [](Sockets& s) { return s.datagram.emplace(std::uint16_t{0}).nativeHandle(); }},
        SocketKind{"DatagramOnAddress",
                   [](Sockets& s) { return s.datagram.emplace(kLoopback, 0).nativeHandle(); }},
        SocketKind{"StreamUnconnected",
                   [](Sockets& s) { return s.stream.emplace().nativeHandle(); }},
        SocketKind{"ListenerOnPort",
                   [](Sockets& s) { return s.listener.emplace(0, 1).nativeHandle(); }},
        SocketKind{"ListenerOnAddress",
                   [](Sockets& s) { return s.listener.emplace(kLoopback, 0, 1).nativeHandle(); }},
        SocketKind{"StreamConnected",
                   [](Sockets& s) {
                       const std::uint16_t port = s.listener.emplace(kLoopback, 0, 1).localPort();
                       return s.stream.emplace(kLoopback, port).nativeHandle();
                   }},
        SocketKind{"Accepted",
                   [](Sockets& s) {
                       const std::uint16_t port = s.listener.emplace(kLoopback, 0, 1).localPort();
                       s.stream.emplace(kLoopback, port);
                       if (!WaitReadable(s.listener->nativeHandle())) {
                           ADD_FAILURE() << "no connection arrived";
                           return socket_platform::kInvalidHandle;
                       }
                       s.accepted = s.listener->acceptPeer();
                       return s.accepted->nativeHandle();
                   }}),
    KindName);

#if !defined(_WIN32)

// Reads what the child wrote until it closes its end, each read bounded.
std::string ReadAll(int descriptor) {
    std::string text;
    char chunk[256];
    for (;;) {
        pollfd entry{descriptor, POLLIN, 0};
        if (::poll(&entry, 1, kWaitMilliseconds) != 1) {
            return text + "<the child wrote nothing more within the wait>";
        }
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count <= 0) {
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(count));
    }
}

// Waits for the child to end, and ends it when it does not within the wait.
int WaitForChild(pid_t child) {
    int status = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the child did not end within the wait";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// Which end of a loopback connection sends after the other has been closed.
enum class Sender { Client, Accepted };

class GonePeer : public testing::TestWithParam<Sender> {};

// In a forked child with SIGPIPE at its default action, as a host leaves it: the send to a
// closed peer comes back as the layer's message, and the child lives to report it.
TEST_P(GonePeer, SendFailsWithItsMessageInsteadOfEndingTheProcess) {
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        ::signal(SIGPIPE, SIG_DFL);
        std::string message = "<no send failed>";
        try {
            ListenSocket listener(kLoopback, 0, 1);
            auto client = std::make_unique<StreamSocket>(kLoopback, listener.localPort());
            std::unique_ptr<StreamSocket> accepted = listener.acceptPeer();
            if (GetParam() == Sender::Client) {
                accepted.reset();
            } else {
                client.reset();
            }
            PeerSocket& sender = GetParam() == Sender::Client ? *client : *accepted;
            // The first send still leaves; the peer answers it with a reset.
            message = ThrownMessage([&] {
                for (int i = 0; i < 1000; ++i) {
                    sender.sendBytes("x", 1);
                }
            });
        } catch (const std::exception& error) {
            message = std::string("<set-up failed: ") + error.what() + ">";
        }
        static_cast<void>(::write(report[1], message.data(), message.size()));
        ::_exit(0);
    }
    ::close(report[1]);
    const std::string message = ReadAll(report[0]);
    ::close(report[0]);
    const int status = WaitForChild(child);

    EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "ended by SIGPIPE";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(message, WithSystemText("Send failed (send())", EPIPE));
}

INSTANTIATE_TEST_SUITE_P(BothEnds, GonePeer, testing::Values(Sender::Client, Sender::Accepted),
                         [](const testing::TestParamInfo<Sender>& info) {
                             return info.param == Sender::Client ? "Client" : "Accepted";
                         });

#endif

struct HeldPortCase {
    const char* name;
    std::function<std::uint16_t(Sockets&)> hold;
    std::function<void(std::uint16_t)> holdAgain;
};

void PrintTo(const HeldPortCase& entry, std::ostream* out) {
    *out << entry.name;
}

class ProgramStartedWhilePortIsHeld : public testing::TestWithParam<HeldPortCase> {};

// The receive cycle's socket waits on its port nearly all the time, so that is when the host
// starts its programs. Once the layer has closed the socket, the port is free again.
TEST_P(ProgramStartedWhilePortIsHeld, DoesNotKeepThePort) {
    std::optional<Sockets> sockets(std::in_place);
    const std::uint16_t port = GetParam().hold(*sockets);
    const StartedProgram program;
    ASSERT_TRUE(program.running());
    sockets.reset();
    EXPECT_EQ(ThrownMessage([&] { GetParam().holdAgain(port); }), "<no exception>");
}

INSTANTIATE_TEST_SUITE_P(
    Ports, ProgramStartedWhilePortIsHeld,
    testing::Values(
        HeldPortCase{"Datagram",
                     [](Sockets& s) { return s.datagram.emplace(std::uint16_t{0}).localPort(); },
                     [](std::uint16_t port) { const DatagramSocket again(port); }},
        HeldPortCase{"Listener", [](Sockets& s) { return s.listener.emplace(0, 1).localPort(); },
                     [](std::uint16_t port) { const ListenSocket again(port, 1); }}),
    [](const testing::TestParamInfo<HeldPortCase>& info) { return info.param.name; });

}  // namespace
