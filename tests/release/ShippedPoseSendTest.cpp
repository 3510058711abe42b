// pose-send on the system it is shipped for. POSE_SEND_ROOT names a system root (the Debian 11
// one) to run the program in with chroot, and POSE_SEND_PROGRAM its path in there; without them
// the pose-send of this build runs on this machine. Either way it sends to a UDP socket on this
// machine's loopback, which a root shares, and its files are written where it can read them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Generous: the machine may be busy, and a hung program fails the test instead of hanging it.
constexpr auto kRunLimit = std::chrono::seconds(30);

struct Where {
    std::string root;     // empty: this machine
    std::string program;  // the path the program is run by, inside the root if there is one
};

Where FromEnvironment() {
    const char* root = std::getenv("POSE_SEND_ROOT");
    const char* program = std::getenv("POSE_SEND_PROGRAM");
    if (root != nullptr && *root != '\0') {
        if (program == nullptr || *program == '\0') {
            throw std::runtime_error("POSE_SEND_ROOT is set but POSE_SEND_PROGRAM is not");
        }
        return {root, program};
    }
    return {"", POSE_SEND_PATH};
}

// A folder for a test's files, made where the program can read them: its path here and its
// path as the program sees it.
struct Folder {
    std::string here;
    std::string seen;
};

Folder MakeFolder(const Where& where) {
    std::string pattern = (where.root.empty() ? ::testing::TempDir() : where.root + "/tmp/") +
                          "pose-send-shipped-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    }
    return {pattern, pattern.substr(where.root.size())};
}

// A UDP socket bound to an ephemeral port on 127.0.0.1.
class Receiver {
  public:
    Receiver() {
        descriptor_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int bufferSize = 4 << 20;
        setsockopt(descriptor_, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
        if (descriptor_ < 0 ||
            bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
            getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
            throw std::runtime_error(std::string("receiving socket: ") + std::strerror(errno));
        }
        port_ = ntohs(address.sin_port);
    }
    ~Receiver() { close(descriptor_); }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    std::uint16_t port() const { return port_; }

    // A datagram arriving within `timeoutMs`, if one does.
    bool receive(int timeoutMs, std::string& datagram) {
        pollfd entry{descriptor_, POLLIN, 0};
        if (poll(&entry, 1, timeoutMs) <= 0) {
            return false;
        }
        char buffer[65536];
        ssize_t got = recv(descriptor_, buffer, sizeof buffer, 0);
        if (got < 0) {
            return false;
        }
        datagram.assign(buffer, static_cast<std::size_t>(got));
        return true;
    }

  private:
    int descriptor_ = -1;
    std::uint16_t port_ = 0;
};

struct Arrival {
    Clock::time_point when;
    std::string datagram;
};

struct Finished {
    int exitStatus = -1;  // 128 + signal number when killed by a signal
    std::string output;   // standard output and error
    std::vector<Arrival> arrivals;
};

// Runs the program with `arguments` and takes each datagram it sends to `receiver`, with the
// time it came, until the program has exited and nothing more is waiting.
Finished RunPoseSend(const Where& where, const Folder& folder, Receiver& receiver,
                     const std::vector<std::string>& arguments) {
    std::vector<std::string> argv;
    if (!where.root.empty()) {
        argv = {"chroot", where.root};
    }
    argv.push_back(where.program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    const std::string outputPath = folder.here + "/output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = -1;
    int error = posix_spawnp(&child, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    }

    Finished run;
    const Clock::time_point deadline = Clock::now() + kRunLimit;
    int status = 0;
    bool exited = false;
    for (;;) {
        std::string datagram;
        if (receiver.receive(exited ? 0 : 20, datagram)) {
            run.arrivals.push_back({Clock::now(), datagram});
            continue;
        }
        if (exited) {
            break;
        }
        exited = waitpid(child, &status, WNOHANG) == child;
        if (!exited && Clock::now() > deadline) {
            ADD_FAILURE() << "pose-send did not finish within " << kRunLimit.count()
                          << " s; killed";
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            exited = true;
        }
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream output(outputPath);
    std::ostringstream text;
    text << output.rdbuf();
    run.output = text.str();
    return run;
}

double SecondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The elevation, the last of a datagram's six numbers.
double Elevation(const std::string& datagram) {
    return std::strtod(datagram.substr(datagram.rfind(' ') + 1).c_str(), nullptr);
}

class ShippedPoseSend : public ::testing::Test {
  protected:
    void TearDown() override { std::filesystem::remove_all(folder.here); }

    std::string destination(const char* host = "127.0.0.1") const {
        return std::string(host) + ":" + std::to_string(receiver.port());
    }

    Where where = FromEnvironment();
    Folder folder = MakeFolder(where);
    Receiver receiver;
};

// Three fixes two seconds apart, climbing from 0 to 100 m.
TEST_F(ShippedPoseSend, ReplaysAGpxTrackAtTheRecordingsSpeed) {
    std::ofstream(folder.here + "/climb.gpx")
        << "<?xml version=\"1.0\"?>\n"
           "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
           "<trkpt lat=\"47.26\" lon=\"11.35\"><ele>0</ele><time>2024-05-01T12:00:00Z</time>"
           "</trkpt>\n"
           "<trkpt lat=\"47.26\" lon=\"11.3504\"><ele>50</ele><time>2024-05-01T12:00:01Z</time>"
           "</trkpt>\n"
           "<trkpt lat=\"47.26\" lon=\"11.3508\"><ele>100</ele><time>2024-05-01T12:00:02Z</time>"
           "</trkpt>\n</trkseg></trk></gpx>\n";
    Finished run = RunPoseSend(
        where, folder, receiver,
        {"--to", destination(), "--file", folder.seen + "/climb.gpx", "--exit-at-end", "--quiet"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output, "");
    ASSERT_GT(run.arrivals.size(), 200u) << "far below the default 1000 datagrams a second";

    double previous = -1;
    for (const Arrival& arrival : run.arrivals) {
        double elevation = Elevation(arrival.datagram);
        ASSERT_GE(elevation, previous) << arrival.datagram;
        previous = elevation;
    }
    EXPECT_LT(Elevation(run.arrivals.front().datagram), 10);
    EXPECT_EQ(Elevation(run.arrivals.back().datagram), 100) << run.arrivals.back().datagram;
    double playing = SecondsBetween(run.arrivals.front().when, run.arrivals.back().when);
    EXPECT_GT(playing, 1.8) << "faster than the recording";
    EXPECT_LT(playing, 6.0) << "far slower than the recording";
}

TEST_F(ShippedPoseSend, PacesCountDatagramsAtTheRate) {
    Finished run = RunPoseSend(where, folder, receiver,
                               {"--to", destination(), "--count", "20", "--rate", "20", "--quiet",
                                "0", "0", "298", "37.6188", "-122.375", "4"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_EQ(run.arrivals.size(), 20u);
    for (const Arrival& arrival : run.arrivals) {
        EXPECT_EQ(arrival.datagram, "0 0 298 37.6188 -122.375 4");
    }
    // Nineteen gaps of 50 ms.
    double sending = SecondsBetween(run.arrivals.front().when, run.arrivals.back().when);
    EXPECT_GT(sending, 0.85) << "sent faster than 20 a second";
    EXPECT_LT(sending, 3.0) << "sent far slower than 20 a second";
}

// A name that only an NSS module knows: in the root the hosts line is "files myhostname",
// which resolves every name under localhost.
TEST_F(ShippedPoseSend, ResolvesANameThroughAnNssModule) {
    if (where.root.empty()) {
        GTEST_SKIP() << "needs POSE_SEND_ROOT: this machine's hosts line is its own";
    }
    Finished run = RunPoseSend(where, folder, receiver,
                               {"--to", destination("sim.localhost"), "--count", "3", "0", "0",
                                "298", "37.6188", "-122.375", "4"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.arrivals.size(), 3u);
    EXPECT_NE(run.output.find("sent 3 poses to sim.localhost:"), std::string::npos) << run.output;
}

}  // namespace
