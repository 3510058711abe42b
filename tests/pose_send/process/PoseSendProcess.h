// The support of the process tests: pose-send as a user runs it, the built program in a child
// process, sending to a real UDP socket on loopback, and the peers it meets.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Gzipped.h"
#include "PoseDatagram.h"
#include "SplitFields.h"
#include "Wgs84.h"

extern char** environ;

namespace posesend_process {

using namespace posesend::testing_wgs84;

// Every wait is bounded so that a broken program fails the test instead of hanging it.
constexpr auto kChildTimeout = std::chrono::seconds(30);
constexpr int kReceiveTimeoutMs = 10000;

// A UDP socket bound to an ephemeral port on 127.0.0.1.
class Receiver {
  public:
    Receiver() {
        descriptor_ = socket(AF_INET, SOCK_DGRAM, 0);
        if (descriptor_ < 0) {
            throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        }
        int bufferSize = 4 << 20;
        setsockopt(descriptor_, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
            getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
            throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
        }
        port_ = ntohs(address.sin_port);
    }
    ~Receiver() { close(descriptor_); }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    std::string destination() const { return "127.0.0.1:" + std::to_string(port_); }

    // The next datagram, or none when nothing comes within the timeout. Loopback delivers a
    // datagram before the sender's call returns, so after the sender has exited a timeout of
    // 0 tells whether it sent anything more.
    std::optional<std::string> receive(int timeoutMs = kReceiveTimeoutMs) {
        pollfd entry{descriptor_, POLLIN, 0};
        if (poll(&entry, 1, timeoutMs) <= 0) {
            return std::nullopt;
        }
        char buffer[65536];
        ssize_t got = recv(descriptor_, buffer, sizeof buffer, 0);
        if (got < 0) {
            return std::nullopt;
        }
        return std::string(buffer, static_cast<std::size_t>(got));
    }

    std::vector<std::string> receiveAll(std::size_t count) {
        std::vector<std::string> datagrams;
        while (datagrams.size() < count) {
            std::optional<std::string> datagram = receive();
            if (!datagram) {
                ADD_FAILURE() << "only " << datagrams.size() << " of " << count
                              << " datagrams arrived";
                break;
            }
            datagrams.push_back(*datagram);
        }
        return datagrams;
    }

  private:
    int descriptor_ = -1;
    std::uint16_t port_ = 0;
};

struct Finished {
    int exitStatus = -1;  // 128 + signal number when killed by a signal
    std::string out;
    std::string err;  // empty on a terminal, where both go to `out`
};

struct Launch {
    std::string program = POSE_SEND_PATH;
    std::vector<std::string> arguments;
    std::string stdinPath = "/dev/null";
    std::string stdoutPath;  // a file for standard output instead of the pipe to `out`
    std::vector<std::string> environment;  // NAME=value, added to or replacing the parent's
    bool terminal = false;                 // stdout and stderr on a pseudo-terminal
    unsigned short terminalColumns = 0;    // its width, when set (a new one tells none)
    std::vector<int> closed;               // standard descriptors the child starts without
};

// A child process with its output captured through pipes or a pseudo-terminal.
class Child {
  public:
    explicit Child(const Launch& launch) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, launch.stdinPath.c_str(), O_RDONLY,
                                         0);
        int childEnds[2] = {-1, -1};
        if (launch.terminal) {
            int master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || grantpt(master) < 0 || unlockpt(master) < 0) {
                throw std::runtime_error("no pseudo-terminal");
            }
            int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
            if (launch.terminalColumns > 0) {
                winsize size{};
                size.ws_row = 24;
                size.ws_col = launch.terminalColumns;
                ioctl(master, TIOCSWINSZ, &size);
            }
            reads_ = {master};
            childEnds[0] = childEnds[1] = slave;
            posix_spawn_file_actions_adddup2(&actions, slave, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
        } else {
            int out[2];
            int err[2];
            if (pipe(out) < 0 || pipe(err) < 0) {
                throw std::runtime_error("no pipe");
            }
            reads_ = {out[0], err[0]};
            childEnds[0] = out[1];
            childEnds[1] = err[1];
            if (launch.stdoutPath.empty()) {
                posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
            } else {
                posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, launch.stdoutPath.c_str(),
                                                 O_WRONLY, 0);
            }
            posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        }
        for (int fd : reads_) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }
        for (int fd : launch.closed) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }

        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string text = *entry;
            bool replaced = false;
            for (const std::string& extra : launch.environment) {
                replaced =
                    replaced || text.substr(0, text.find('=')) == extra.substr(0, extra.find('='));
            }
            if (!replaced) {
                environment.push_back(text);
            }
        }
        environment.insert(environment.end(), launch.environment.begin(), launch.environment.end());

        std::vector<std::string> argv = {launch.program};
        argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
        std::vector<char*> argvPointers = pointers(argv);
        std::vector<char*> envPointers = pointers(environment);
        int error = posix_spawn(&pid_, launch.program.c_str(), &actions, nullptr,
                                argvPointers.data(), envPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        close(childEnds[0]);
        if (childEnds[1] != childEnds[0]) {
            close(childEnds[1]);
        }
        if (error != 0) {
            throw std::runtime_error("cannot start " + launch.program + ": " +
                                     std::strerror(error));
        }
        deadline_ = std::chrono::steady_clock::now() + kChildTimeout;
    }

    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : reads_) {
            close(fd);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void signal(int number) { kill(pid_, number); }

    // Reads all output until the child closes it, then reaps the child. A child still running
    // at the deadline is killed and the test fails.
    Finished finish() {
        Finished finished;
        std::vector<std::string*> sinks = {&finished.out, &finished.err};
        std::vector<bool> open(reads_.size(), true);
        for (;;) {
            std::vector<pollfd> entries;
            std::vector<std::size_t> which;
            for (std::size_t i = 0; i < reads_.size(); ++i) {
                if (open[i]) {
                    entries.push_back({reads_[i], POLLIN, 0});
                    which.push_back(i);
                }
            }
            if (entries.empty()) {
                break;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ADD_FAILURE() << "pose-send did not finish in time; killed";
                break;
            }
            poll(entries.data(), entries.size(), static_cast<int>(left.count()));
            for (std::size_t k = 0; k < entries.size(); ++k) {
                if (entries[k].revents == 0) {
                    continue;
                }
                char buffer[4096];
                ssize_t got = read(entries[k].fd, buffer, sizeof buffer);
                if (got <= 0) {  // end of file, or EIO once a terminal's last user is gone
                    open[which[k]] = false;
                } else {
                    sinks[which[k]]->append(buffer, static_cast<std::size_t>(got));
                }
            }
        }
        int status = 0;
        // A child without its outputs (or one that closed them) is waited for as long.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline_) {
                ADD_FAILURE() << "pose-send did not exit in time; killed";
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        finished.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return finished;
    }

  private:
    static std::vector<char*> pointers(std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (std::string& text : texts) {
            result.push_back(text.data());
        }
        result.push_back(nullptr);
        return result;
    }

    pid_t pid_ = -1;
    std::vector<int> reads_;
    std::chrono::steady_clock::time_point deadline_;
};

inline Finished run(const Launch& launch) {
    return Child(launch).finish();
}

inline Finished runPoseSend(std::vector<std::string> arguments) {
    Launch launch;
    launch.arguments = std::move(arguments);
    return run(launch);
}

// A fresh directory for a test's files.
inline std::string makeTempDirectory() {
    std::string pattern = ::testing::TempDir() + "pose-send-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

inline std::string writeFile(const std::string& directory, const std::string& name,
                             const std::string& text) {
    std::string path = directory + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The six numbers of a datagram, checked to be written as the plug-in reads them: single
// spaces between fields, nothing else around them, every number finite and fully read.
inline std::vector<double> readDatagram(const std::string& datagram) {
    std::vector<std::string> fields = splitOnSingleSpaces(datagram);
    EXPECT_EQ(fields.size(), 6u) << datagram;
    std::vector<double> values;
    for (const std::string& field : fields) {
        char* end = nullptr;
        double value = std::strtod(field.c_str(), &end);
        EXPECT_TRUE(!field.empty() && *end == '\0' && std::isfinite(value))
            << "field \"" << field << "\" of \"" << datagram << "\"";
        values.push_back(value);
    }
    values.resize(6);
    return values;
}

struct Arrival {
    std::chrono::steady_clock::time_point when;
    std::string datagram;
};

// Collects what a running pose-send sends, with the time each datagram arrived, until it
// sends nothing for a while (it has exited).
inline std::vector<Arrival> collectWhileRunning(Receiver& receiver) {
    std::vector<Arrival> arrivals;
    while (std::optional<std::string> datagram = receiver.receive(arrivals.empty() ? 10000 : 500)) {
        arrivals.push_back({std::chrono::steady_clock::now(), *datagram});
        if (arrivals.size() > 100000) {
            ADD_FAILURE() << "far more datagrams than the duration allows";
            break;
        }
    }
    return arrivals;
}

inline double secondsBetween(std::chrono::steady_clock::time_point a,
                             std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

inline std::string fixtureBytes(const std::string& name) {
    std::ifstream file(std::string(POSE_FLIGHTS_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << "no fixture " << name;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// --live: a program's poses relayed. The relay's own port is one the test found free.
inline std::uint16_t FreeUdpPort() {
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

inline void SendDatagram(std::uint16_t port, const std::string& text) {
    int sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(sender, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address),
           sizeof address);
    close(sender);
}

// Sends `pose` to the relay until the receiver has a datagram with it, and returns whether
// one came within the bound.
inline bool RelayedUntilSeen(std::uint16_t port, const std::string& pose, Receiver& receiver) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        SendDatagram(port, pose);
        for (std::optional<std::string> got = receiver.receive(20); got;
             got = receiver.receive(0)) {
            if (*got == pose) {
                return true;
            }
        }
    }
    return false;
}

// A pipe the test writes into as a program would: a FIFO opened for reading and writing
// first, so that neither end waits for the other to open.
class Fifo {
  public:
    Fifo() : path_(makeTempDirectory() + "/poses") {
        if (mkfifo(path_.c_str(), 0600) != 0) {
            throw std::runtime_error("mkfifo failed");
        }
        descriptor_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);  // the child gets no writer
    }
    ~Fifo() { closeWrite(); }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;
    const std::string& path() const { return path_; }
    void write(const std::string& text) {
        ASSERT_EQ(::write(descriptor_, text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
    }
    void closeWrite() {
        if (descriptor_ >= 0) {
            close(descriptor_);
            descriptor_ = -1;
        }
    }

  private:
    std::string path_;
    int descriptor_ = -1;
};

inline std::optional<std::string> ReceiveUntil(Receiver& receiver, const std::string& wanted,
                                               std::vector<std::string>& seen) {
    for (std::optional<std::string> got = receiver.receive(); got; got = receiver.receive()) {
        seen.push_back(*got);
        if (*got == wanted) {
            return got;
        }
    }
    return std::nullopt;
}

// A TCP server on an ephemeral port of 127.0.0.1 that serves one connection at a time, as a
// phone's NMEA app or an ADS-B decoder's port 30003 does.
class StreamServer {
  public:
    StreamServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) < 0 ||
            listen(listener_, 4) < 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
            throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
        }
        port_ = ntohs(address.sin_port);
    }
    ~StreamServer() {
        drop();
        close(listener_);
    }
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    std::string source() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

    // Waits for pose-send to connect; false when it does not within the timeout.
    bool accept() {
        pollfd entry{listener_, POLLIN, 0};
        if (poll(&entry, 1, kReceiveTimeoutMs) <= 0) {
            return false;
        }
        peer_ = ::accept(listener_, nullptr, nullptr);
        return peer_ >= 0;
    }
    void send(const std::string& text) {
        ASSERT_EQ(::send(peer_, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    // All that pose-send wrote to the connection, until it closes it.
    std::string receiveAll() {
        std::string received;
        char buffer[4096];
        pollfd entry{peer_, POLLIN, 0};
        while (poll(&entry, 1, kReceiveTimeoutMs) > 0) {
            ssize_t got = recv(peer_, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            received.append(buffer, static_cast<std::size_t>(got));
        }
        return received;
    }
    void drop() {
        if (peer_ >= 0) {
            close(peer_);
            peer_ = -1;
        }
    }

  private:
    int listener_ = -1;
    int peer_ = -1;
    std::uint16_t port_ = 0;
};

// "MSG,3,...": an airborne position of `hex` at `feet`.
inline std::string AirbornePosition(const std::string& hex, const std::string& time,
                                    double latitude, int feet) {
    return "MSG,3,1,1," + hex + ",1,2024/05/01," + time + ",2024/05/01," + time + ",," +
           std::to_string(feet) + ",,," + std::to_string(latitude) + ",-6.2,,,0,0,0,0\r\n";
}

// Reads datagrams until one at `elevation` comes; every elevation read is kept in `seen`.
inline bool ElevationArrives(Receiver& receiver, double elevation, std::vector<double>& seen) {
    for (int i = 0; i < 20000; ++i) {
        std::optional<std::string> datagram = receiver.receive();
        if (!datagram) {
            return false;
        }
        std::istringstream numbers(*datagram);
        double values[6] = {};
        for (double& value : values) {
            numbers >> value;
        }
        seen.push_back(values[5]);
        if (std::abs(values[5] - elevation) < 0.01) {
            return true;
        }
    }
    return false;
}

}  // namespace posesend_process
