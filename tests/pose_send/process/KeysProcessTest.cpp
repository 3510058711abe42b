// The replay's keys as a user presses them: pose-send in a pseudo-terminal that is its
// controlling terminal, keys written to it, the datagrams at a loopback listener, and the
// terminal's settings after each way of ending.
#include <sys/ioctl.h>
#include <termios.h>

#include "PoseSendProcess.h"

namespace posesend_process {
namespace {

// pose-send on a terminal of its own, as when started from a shell.
class TerminalChild {
  public:
    explicit TerminalChild(const std::vector<std::string>& arguments) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) < 0 || unlockpt(master_) < 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        std::string slaveName = ptsname(master_);
        std::vector<std::string> argv = {POSE_SEND_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> pointers;
        for (std::string& argument : argv) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // A session of its own, whose controlling terminal is the slave.
            setsid();
            int slave = open(slaveName.c_str(), O_RDWR);
            if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) < 0) {
                _exit(127);
            }
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
            close(slave);
            close(master_);
            execv(pointers[0], pointers.data());
            _exit(127);
        }
        if (pid_ < 0) {
            throw std::runtime_error("fork failed");
        }
        // The slave's settings as the shell left them, before pose-send changes them.
        for (int i = 0; i < 100 && !settled(); ++i) {
            usleep(10000);
        }
    }
    ~TerminalChild() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }
    TerminalChild(const TerminalChild&) = delete;
    TerminalChild& operator=(const TerminalChild&) = delete;

    void type(const std::string& keys) const {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void signal(int number) const { kill(pid_, number); }

    // Reads what the program wrote until it exits, then its status.
    int finish() {
        auto deadline = std::chrono::steady_clock::now() + kChildTimeout;
        for (;;) {
            drain();
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                drain();
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "pose-send did not end; it wrote: " << output_;
                return -1;
            }
            usleep(10000);
        }
    }

    // Keeps the terminal's buffer from filling while the test waits for datagrams.
    void drain() {
        pollfd readable{master_, POLLIN, 0};
        while (poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN) != 0) {
            char buffer[4096];
            ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) {
                return;
            }
            output_.append(buffer, static_cast<std::size_t>(count));
        }
    }

    const std::string& output() const { return output_; }

    // The terminal's line discipline, as the program left it.
    tcflag_t localModes() const {
        termios settings{};
        tcgetattr(master_, &settings);
        return settings.c_lflag;
    }

  private:
    bool settled() const { return (localModes() & ICANON) == 0; }

    int master_ = -1;
    pid_t pid_ = -1;
    std::string output_;
};

// Ten minutes of flight, one row a second, its elevation the recording's second: a datagram
// tells where the replay is.
std::string TenMinuteFlight(const std::string& directory) {
    std::string text = "time,lat,lon,elev\n";
    for (int second = 0; second <= 600; ++second) {
        text += std::to_string(second) + ",47.26,11.35," + std::to_string(second) + "\n";
    }
    return writeFile(directory, "ten-minutes.csv", text);
}

double InstantOf(const std::string& datagram) {
    return readDatagram(datagram)[5];
}

// The instant of the first datagram that `wanted` takes, or of the last one seen when none did
// within the bounded wait.
template <typename Wanted>
double InstantWhen(Receiver& receiver, TerminalChild& child, Wanted wanted) {
    double instant = -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        child.drain();
        std::optional<std::string> datagram = receiver.receive();
        if (!datagram) {
            break;
        }
        instant = InstantOf(*datagram);
        if (wanted(instant)) {
            break;
        }
    }
    return instant;
}

std::vector<std::string> ReplayArguments(const std::string& file, Receiver& receiver) {
    return {"--file", file, "--rate", "100", "--to", receiver.destination()};
}

TEST(PoseSendKeys, EachKeySteersTheReplayAndQFinishesWithTheSummary) {
    std::string directory = makeTempDirectory();
    std::string flight = TenMinuteFlight(directory);
    Receiver receiver;
    TerminalChild child(ReplayArguments(flight, receiver));
    double before = InstantWhen(receiver, child, [](double) { return true; });
    ASSERT_GE(before, 0);
    ASSERT_LT(before, 5);

    struct Step {
        const char* keys;
        double low;  // where the replay is after them, from where it was
        double high;
    };
    // Each range leaves room for the time the replay runs on at 1x until the key is read.
    for (const Step& step : {Step{"\x1b[C", 9.5, 12},
                             {"\x1b[A", 59.5, 62},
                             {"\x1b[D", -10.5, -8},
                             {"\x1b[6~", -60.5, -58}}) {
        child.type(step.keys);
        double after = InstantWhen(receiver, child, [&](double instant) {
            return instant - before >= step.low && instant - before <= step.high;
        });
        EXPECT_GE(after - before, step.low) << ::testing::PrintToString(std::string(step.keys));
        EXPECT_LE(after - before, step.high) << ::testing::PrintToString(std::string(step.keys));
        before = after;
    }
    // Paused, the same pose goes on being sent.
    child.type(" ");
    double last = -1;
    double paused = InstantWhen(
        receiver, child, [&](double instant) { return std::exchange(last, instant) == instant; });
    std::vector<std::string> held = receiver.receiveAll(20);
    for (const std::string& datagram : held) {
        EXPECT_EQ(InstantOf(datagram), paused);
    }
    // End: the last pose; Home: the start.
    child.type("\x1b[F");
    EXPECT_EQ(InstantWhen(receiver, child, [](double instant) { return instant == 600; }), 600);
    child.type("\x1bOH");
    EXPECT_EQ(InstantWhen(receiver, child, [](double instant) { return instant == 0; }), 0);
    child.type("]]");
    usleep(400000);
    child.type("?");
    usleep(400000);
    child.type("q");
    EXPECT_EQ(child.finish(), 0) << child.output();
    EXPECT_NE(child.output().find("4x paused"), std::string::npos) << child.output();
    EXPECT_NE(child.output().find(std::string("Space pause")), std::string::npos) << child.output();
    EXPECT_NE(child.output().find("replay at 0:00.0 of 10:00.0"), std::string::npos)
        << child.output();
    EXPECT_NE(child.output().find(" played"), std::string::npos) << child.output();
    EXPECT_EQ(child.localModes() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST(PoseSendKeys, TheTerminalIsGivenBackAfterEveryWayOfEnding) {
    std::string directory = makeTempDirectory();
    std::string flight = TenMinuteFlight(directory);
    struct Case {
        const char* how;
        std::vector<std::string> extra;
        int signal;        // sent to pose-send, or 0
        const char* keys;  // typed, or empty
        int exitStatus;
    };
    for (const Case& c : {Case{"Esc", {}, 0, "\x1b", 0},
                          {"Ctrl-C", {}, SIGINT, "", 0},
                          {"SIGTERM", {}, SIGTERM, "", 0},
                          {"SIGHUP", {}, SIGHUP, "", 0},
                          {"the end", {"--exit-at-end", "--start", "599.5"}, 0, "", 0},
                          {"--duration", {"--duration", "0.5"}, 0, "", 0}}) {
        SCOPED_TRACE(c.how);
        Receiver receiver;
        std::vector<std::string> arguments = ReplayArguments(flight, receiver);
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        TerminalChild child(arguments);
        ASSERT_TRUE(receiver.receive());
        EXPECT_EQ(child.localModes() & (ICANON | ECHO), 0u) << "keys are read while it plays";
        if (c.signal != 0) {
            child.signal(c.signal);
        }
        if (*c.keys != '\0') {
            child.type(c.keys);
        }
        EXPECT_EQ(child.finish(), c.exitStatus) << child.output();
        EXPECT_EQ(child.localModes() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    }
}

TEST(PoseSendKeys, NoKeysFromAPipeOrWithNoKeys) {
    std::string directory = makeTempDirectory();
    std::string flight = TenMinuteFlight(directory);
    // A pipe's or a file's bytes are no keys: q and the arrows change nothing.
    Receiver receiver;
    Launch launch;
    launch.stdinPath = writeFile(directory, "keys.txt", "q\x1b[C\x1b[A ");
    launch.arguments = ReplayArguments(flight, receiver);
    launch.arguments.insert(launch.arguments.end(), {"--duration", "0.5"});
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(finished.out.find(" played"), std::string::npos) << finished.out;
    std::vector<std::string> sent;
    while (std::optional<std::string> datagram = receiver.receive(200)) {
        sent.push_back(*datagram);
    }
    ASSERT_FALSE(sent.empty());
    EXPECT_LT(InstantOf(sent.back()), 2);

    // On a terminal, --no-keys leaves it as it is and reads nothing.
    Receiver quiet;
    std::vector<std::string> arguments = ReplayArguments(flight, quiet);
    arguments.insert(arguments.end(), {"--no-keys", "--duration", "1"});
    TerminalChild child(arguments);
    ASSERT_TRUE(quiet.receive());
    EXPECT_NE(child.localModes() & ICANON, 0u);
    child.type("q\n");
    EXPECT_EQ(child.finish(), 0);
    EXPECT_EQ(child.output().find(" played"), std::string::npos) << child.output();
    EXPECT_NE(child.output().find("sent "), std::string::npos) << child.output();
}

}  // namespace
}  // namespace posesend_process
