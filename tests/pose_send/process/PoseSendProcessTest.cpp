// pose-send as a user runs it: the built program in a child process, sending to a real UDP
// socket on loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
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
#include <vector>

#include "Gzipped.h"
#include "PoseDatagram.h"
#include "SplitFields.h"
#include "Wgs84.h"

// Runs the built pose-send as a child process and judges it by what a user can see: exit status,
// output, and the datagrams that reach a loopback UDP socket. A test fills a Launch, Child starts
// it and finish() turns it into a Finished; Fifo, StreamServer and SendDatagram() play the
// programs that feed the live modes. A Receiver has to exist before the child starts, because its
// port goes into --to. Where timing or a signal matters, the test holds the Child and reads the
// socket during the run; otherwise run() waits for the exit and the datagrams are read from the
// socket's buffer afterwards.
extern char** environ;

namespace {

using namespace posesend::testing_wgs84;

// Every wait is bounded so that a broken program fails the test instead of hanging it.
constexpr auto kChildTimeout = std::chrono::seconds(30);
constexpr int kReceiveTimeoutMs = 10000;

// A UDP socket bound to an ephemeral port on 127.0.0.1.
class Receiver {
  public:
    // The address is zeroed and its port left at 0, which makes bind() pick a free port;
    // getsockname() then reads the number back. Test runs side by side therefore do not compete
    // for one fixed port.
    Receiver() {
        descriptor_ = socket(AF_INET, SOCK_DGRAM, 0);
        if (descriptor_ < 0) {
            throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        }
        // Asks for 4 MiB (4194304 bytes) because many tests read nothing until the child has
        // exited, so a whole run has to fit in the socket's queue. The result is not checked: the
        // kernel may grant less, and the socket works all the same.
        int bufferSize = 4 << 20;
        setsockopt(descriptor_, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The order matters: the port exists only once bind() has succeeded, and || stops before
        // getsockname() when it has not.
        if (bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
            getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
            throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
        }
        port_ = ntohs(address.sin_port);
    }
    ~Receiver() { close(descriptor_); }
    // The object owns its descriptor, and a copy would close the same number a second time.
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    std::string destination() const { return "127.0.0.1:" + std::to_string(port_); }

    // The next datagram, or none when nothing comes within the timeout. Loopback delivers a
    // datagram before the sender's call returns, so after the sender has exited a timeout of
    // 0 tells whether it sent anything more.
    std::optional<std::string> receive(int timeoutMs = kReceiveTimeoutMs) {
        pollfd entry{descriptor_, POLLIN, 0};
        // A timeout (0) and a failed poll (-1) both come back as "none"; callers do not tell them
        // apart.
        if (poll(&entry, 1, timeoutMs) <= 0) {
            return std::nullopt;
        }
        // Larger than the biggest UDP payload over IPv4 (65507 bytes), so recv() cannot cut a
        // datagram short.
        char buffer[65536];
        ssize_t got = recv(descriptor_, buffer, sizeof buffer, 0);
        if (got < 0) {
            return std::nullopt;
        }
        // The length is passed explicitly, so NUL bytes inside a datagram are kept and an empty
        // datagram becomes an empty string, which is different from none.
        return std::string(buffer, static_cast<std::size_t>(got));
    }

    // The timeout applies to each datagram, not to the whole series. When one fails to come, the
    // failure is recorded and the shorter list is returned, so a caller's comparison with the
    // expected list fails as well instead of hanging.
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

// What is left of a child once Child::finish() has reaped it: how it ended and what it printed.
struct Finished {
    int exitStatus = -1;  // 128 + signal number when killed by a signal
    std::string out;
    std::string err;  // empty on a terminal, where both go to `out`
};

// Describes one child to start. The defaults run pose-send itself with an empty standard input and
// its two outputs captured apart, so a test sets just what differs.
struct Launch {
    std::string program = POSE_SEND_PATH;
    std::vector<std::string> arguments;
    std::string stdinPath = "/dev/null";
    std::string stdoutPath;  // a file for standard output instead of the pipe to `out`
    std::vector<std::string> environment;  // NAME=value, added to or replacing the parent's
    bool terminal = false;                 // stdout and stderr on a pseudo-terminal
};

// A child process with its output captured through pipes or a pseudo-terminal.
class Child {
  public:
    // Queues the redirections as spawn actions, merges the environment, starts the program and
    // then lets go of the child's ends of the pipes or terminal. A failure is thrown, so a
    // constructed Child has a running process and a deadline.
    explicit Child(const Launch& launch) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, launch.stdinPath.c_str(), O_RDONLY,
                                         0);
        // The writing ends as the parent holds them. They are needed until the spawn and must be
        // closed right after it, or finish() would wait for an end of file that cannot come.
        int childEnds[2] = {-1, -1};
        if (launch.terminal) {
            // O_NOCTTY keeps the new terminal from becoming the test program's own controlling
            // terminal, here and where the other side is opened.
            int master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || grantpt(master) < 0 || unlockpt(master) < 0) {
                throw std::runtime_error("no pseudo-terminal");
            }
            int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
            reads_ = {master};
            // Standard output and standard error share the one terminal, so there is one
            // descriptor to read and the same number stands in both places.
            childEnds[0] = childEnds[1] = slave;
            posix_spawn_file_actions_adddup2(&actions, slave, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
        } else {
            int out[2];
            int err[2];
            if (pipe(out) < 0 || pipe(err) < 0) {
                throw std::runtime_error("no pipe");
            }
            // Output first, errors second: finish() pairs these by index with its sinks.
            reads_ = {out[0], err[0]};
            childEnds[0] = out[1];
            childEnds[1] = err[1];
            // With a stdoutPath nothing is written to the output pipe, so Finished::out stays
            // empty, but the pipe still reports its end and finish() needs no special case.
            if (launch.stdoutPath.empty()) {
                posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
            } else {
                posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, launch.stdoutPath.c_str(),
                                                 O_WRONLY, 0);
            }
            posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        }
        // The child must not inherit the reading ends: they belong to the test, and a pipe whose
        // reader is gone can be noticed by the writer only if the writer does not hold a reader
        // itself.
        for (int fd : reads_) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }

        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string text = *entry;
            bool replaced = false;
            // Compares the names before the "=". With LC_ALL=C inherited and LC_ALL=de_DE.UTF-8 in
            // the launch, the inherited entry is left out; keeping both would leave it to the
            // child's library which one it finds.
            for (const std::string& extra : launch.environment) {
                replaced =
                    replaced || text.substr(0, text.find('=')) == extra.substr(0, extra.find('='));
            }
            if (!replaced) {
                environment.push_back(text);
            }
        }
        environment.insert(environment.end(), launch.environment.begin(), launch.environment.end());

        // By convention the first argument is the program itself, so the launch's own arguments
        // start at index 1.
        std::vector<std::string> argv = {launch.program};
        argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
        // These arrays point into argv and environment, so neither vector may change or go out of
        // scope before posix_spawn() has returned.
        std::vector<char*> argvPointers = pointers(argv);
        std::vector<char*> envPointers = pointers(environment);
        // posix_spawn() returns the error number itself, so errno is not consulted below. It takes
        // the program as a path and does not search PATH.
        int error = posix_spawn(&pid_, launch.program.c_str(), &actions, nullptr,
                                argvPointers.data(), envPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        // While the parent keeps a writing end open, the reading end never reports the end of
        // file, even after the child has exited.
        close(childEnds[0]);
        // On a terminal both entries are the same descriptor, and closing it twice could hit a
        // number that has been handed out again.
        if (childEnds[1] != childEnds[0]) {
            close(childEnds[1]);
        }
        if (error != 0) {
            throw std::runtime_error("cannot start " + launch.program + ": " +
                                     std::strerror(error));
        }
        // One deadline for the child's whole life, counted from its start: time a test spends on
        // the socket before it calls finish() is taken from the same 30 seconds.
        deadline_ = std::chrono::steady_clock::now() + kChildTimeout;
    }

    // Covers the tests that leave early through an ASSERT: a child that finish() has not reaped is
    // killed and waited for, so neither a running program nor a zombie stays behind.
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

    // To be called before finish(), which sets pid_ to -1; kill() takes -1 as every process the
    // caller may signal.
    void signal(int number) { kill(pid_, number); }

    // Reads all output until the child closes it, then reaps the child. A child still running
    // at the deadline is killed and the test fails.
    Finished finish() {
        Finished finished;
        // Same order as reads_. On a terminal reads_ has one entry, so everything lands in out and
        // err stays empty.
        std::vector<std::string*> sinks = {&finished.out, &finished.err};
        std::vector<bool> open(reads_.size(), true);
        for (;;) {
            // Rebuilt on each round from the descriptors still open, with "which" leading from a
            // poll entry back to its sink: once standard output has ended, entries[0] is standard
            // error and which[0] is 1.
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
            // Also keeps a negative number from poll(), which would take it as "wait without end".
            if (left.count() <= 0) {
                ADD_FAILURE() << "pose-send did not finish in time; killed";
                break;
            }
            // The result is not looked at: after a timeout the entries show no events, the loop
            // comes round, and the check of the deadline above ends it.
            poll(entries.data(), entries.size(), static_cast<int>(left.count()));
            for (std::size_t k = 0; k < entries.size(); ++k) {
                // Any event leads to a read, a hang-up included, since that is how a closed pipe
                // with nothing left in it shows itself.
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
        kill(pid_, SIGKILL);  // no effect on a child that has exited
        int status = 0;
        waitpid(pid_, &status, 0);
        // Tells the destructor that the child is reaped; its number may belong to another process
        // by now.
        pid_ = -1;
        // The shell's convention, so a test can compare one number: a child ended by SIGTERM (15)
        // gives 143, one that returned 2 gives 2.
        finished.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return finished;
    }

  private:
    // Builds the null-terminated array that posix_spawn() expects. The strings come by non-const
    // reference because the array holds writable pointers into them; it is valid only while they
    // stay as they are.
    static std::vector<char*> pointers(std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (std::string& text : texts) {
            result.push_back(text.data());
        }
        result.push_back(nullptr);
        return result;
    }

    pid_t pid_ = -1;
    // The test's ends: output and errors in that order, or the one terminal.
    std::vector<int> reads_;
    std::chrono::steady_clock::time_point deadline_;
};

// The temporary Child lives until the end of this statement, so finish() has reaped the process
// before the destructor closes the descriptors.
Finished run(const Launch& launch) {
    return Child(launch).finish();
}

Finished runPoseSend(std::vector<std::string> arguments) {
    Launch launch;
    launch.arguments = std::move(arguments);
    return run(launch);
}

// A fresh directory for a test's files.
std::string makeTempDirectory() {
    // mkdtemp() replaces the six X in place, so the string it was given is afterwards the name of
    // the directory.
    std::string pattern = ::testing::TempDir() + "pose-send-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

// Binary mode keeps the \r\n and the compressed bytes of the fixtures as they are. The stream is a
// temporary, closed at the end of its statement, so the file is complete before its path is
// returned to be passed to a child.
std::string writeFile(const std::string& directory, const std::string& name,
                      const std::string& text) {
    std::string path = directory + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The six numbers of a datagram, checked to be written as the plug-in reads them: single
// spaces between fields, nothing else around them, every number finite and fully read.
std::vector<double> readDatagram(const std::string& datagram) {
    std::vector<std::string> fields = splitOnSingleSpaces(datagram);
    EXPECT_EQ(fields.size(), 6u) << datagram;
    std::vector<double> values;
    for (const std::string& field : fields) {
        char* end = nullptr;
        double value = std::strtod(field.c_str(), &end);
        // strtod() stops at the first character it cannot use, so anything other than the end of
        // the string there means trailing text, as in "4x". The check for an empty field is needed
        // because strtod() reads one as 0 and also stops at its end.
        EXPECT_TRUE(!field.empty() && *end == '\0' && std::isfinite(value))
            << "field \"" << field << "\" of \"" << datagram << "\"";
        values.push_back(value);
    }
    // Callers index 0 to 5 without asking. After a wrong field count the failure is already
    // recorded, and missing values read as 0 instead of lying outside the vector.
    values.resize(6);
    return values;
}

// Both spellings have to exit with 0 and print to standard output alone. The list holds fragments,
// not the whole text, so the help may be reworded around them, but an option, default or formula
// named here cannot drop out unnoticed.
TEST(PoseSendCli, HelpExplainsFormatModesAndTheDefaultRate) {
    for (const char* option : {"--help", "-h"}) {
        Finished finished = runPoseSend({option});
        EXPECT_EQ(finished.exitStatus, 0);
        EXPECT_EQ(finished.err, "");
        for (const char* part : {"Usage: pose-send [options] ROLL PITCH HEADING LAT LON ELEV",
                                 "--file FILE|-",
                                 "--orbit LAT LON",
                                 "0 0 298 37.6188 -122.375 4",
                                 "roll pitch heading latitude",
                                 "default 127.0.0.1:49003",
                                 "default 1000",
                                 "Why the default rate is high",
                                 "pose-send -2.5 1 270 47.26 11.35 600",
                                 "clockwise",
                                 "Exit status",
                                 "GPX",
                                 "IGC",
                                 "NMEA 0183",
                                 "Flightradar24 CSV",
                                 "ForeFlight CSV",
                                 "Garmin logs",
                                 "X-Plane Data.txt",
                                 "alt (ft)",
                                 "--time-scale X",
                                 "--start S",
                                 "--exit-at-end",
                                 "--sample-rate HZ",
                                 "over 4 s centred",
                                 "atan(w / v)",
                                 "atan(v * turn rate / 9.80665)",
                                 "Below 1 m/s",
                                 "--heights sea|ellipsoid",
                                 "--qnh HPA",
                                 "(1013.25 / QNH)^0.190263",
                                 "--ground-elevation M",
                                 "--elevation-offset M",
                                 "EGM96",
                                 "--live udp:[ADDR:]PORT|stdin",
                                 "--delay S",
                                 "--live-timeout S",
                                 "1.5 times the median interval of the last 20 arrivals",
                                 "readsb trace",
                                 "OpenSky",
                                 "SBS-1",
                                 "--aircraft ID",
                                 "--live tcp:HOST:PORT [--aircraft ID]",
                                 "lag the position by 2 s",
                                 "0.5 s, then 1, 2, 4, 8 and every 10 s"}) {
            EXPECT_NE(finished.out.find(part), std::string::npos) << part;
        }
        // Figures measured on one machine belong in bench/RESULTS.md, not here.
        std::smatch figure;
        // Matches a number with at most one space before ms or µs, such as "35 µs"; durations in
        // seconds, such as "0.5 s", pass.
        EXPECT_FALSE(std::regex_search(finished.out, figure, std::regex("[0-9.]+ ?(ms|µs)\\b")))
            << figure.str();
        EXPECT_EQ(finished.out.find("Measured"), std::string::npos);
    }
}

TEST(PoseSendCli, VersionIsTheProjectVersion) {
    Finished finished = runPoseSend({"--version"});
    EXPECT_EQ(finished.exitStatus, 0);
    EXPECT_EQ(finished.out, "pose-send " POSE_PROJECT_VERSION "\n");
}

// The parsers' tests name every mistake; here, how the program reports one of each kind: the
// message after "pose-send: ", the pointer to --help for a usage error only, the exit status,
// and nothing sent.
TEST(PoseSendCli, ErrorsExitWithTheirStatusAndSendNothing) {
    std::string directory = makeTempDirectory();
    const std::string good = "0 0 298 37.6188 -122.375 4\n";
    std::string goodFile = writeFile(directory, "good.csv", good);
    // The mistake is on the third line, in the third field, after two good rows, which is what the
    // expected ":3: field 3 (heading)" refers to. Because --loop is given and nothing may be sent,
    // the whole file has to be checked before the first datagram.
    std::string badFile = writeFile(directory, "bad.csv", good + good + "0 0 abc 47 11 600\n");
    std::string piped = writeFile(directory, "piped.csv", good + "1 2 3\n");
    // One SBS-1 position row. Just the address and the time vary, so the aircraft in the file
    // differ by nothing else.
    auto position = [](const char* address, const char* time) {
        return std::string("MSG,3,1,1,") + address + ",1,2024/05/01," + time +
               ",,,,1000,,,48,11,,,,,,0\n";
    };
    // Two rows of one aircraft around one of another. The expected table shows them with
    // lower-case addresses and with 2 and 1 positions.
    std::string twoAircraft =
        writeFile(directory, "two.sbs",
                  position("4CA2D1", "12:00:00") + position("406B3C", "12:00:00") +
                      position("4CA2D1", "12:00:01"));
    const std::string help = "Try 'pose-send --help' for more information.\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string stdinPath;
        int exitStatus;
        std::string err;
    };
    // Status 2 stands for mistakes in the command line or in the input's contents, status 1 for
    // what the system refuses, such as a missing file or a host that does not resolve. Just the
    // first kind of message, about the command line, ends with the pointer to --help.
    const Case cases[] = {
        {{},
         "/dev/null",
         2,
         "pose-send: nothing to send: give six pose numbers, --file FILE or --orbit LAT LON\n" +
             help},
        // Found once the file is read, and still the command line's mistake.
        {{"--file", goodFile, "--start", "10"},
         "/dev/null",
         2,
         "pose-send: --start: 0:10.0 is past the end of the recording at 0:00.0\n" + help},
        {{"--file", badFile, "--loop"},
         "/dev/null",
         2,
         "pose-send: " + badFile + ":3: field 3 (heading): \"abc\" is not a number\n"},
        // From standard input the file is called stdin.
        {{"--file", "-"},
         piped,
         2,
         "pose-send: stdin:2: expected 6 fields (roll pitch heading latitude longitude "
         "elevation), found 3\n"},
        // Several aircraft and no --aircraft: they are listed, and nothing is sent.
        {{"--file", twoAircraft},
         "/dev/null",
         2,
         "pose-send: " + twoAircraft +
             ": 2 aircraft in the file: choose one with --aircraft ADDRESS or --aircraft "
             "CALLSIGN\n  address  callsign  positions\n  4ca2d1   -                 2\n"
             "  406b3c   -                 1\n"},
        {{"--file", directory + "/missing.csv"},
         "/dev/null",
         1,
         "pose-send: cannot open \"" + directory + "/missing.csv\": No such file or directory\n"},
        // An empty label fails in the resolver before any query leaves the machine.
        {{"--to", "no..such..host", "0", "0", "298", "37.6188", "-122.375", "4"},
         "/dev/null",
         1,
         "pose-send: cannot resolve \"no..such..host\"\n"},
    };
    for (const Case& c : cases) {
        std::string commandLine;
        for (const std::string& argument : c.arguments) {
            commandLine += " " + argument;
        }
        SCOPED_TRACE("pose-send" + commandLine);
        Receiver receiver;
        Launch launch;
        launch.stdinPath = c.stdinPath;
        launch.arguments = c.arguments;
        // Unless the row tests --to itself, the program is pointed at the receiver, so that the
        // last check below can see a datagram sent by mistake. The first row thus runs with --to
        // alone and still has nothing to send.
        if (std::find(launch.arguments.begin(), launch.arguments.end(), "--to") ==
            launch.arguments.end()) {
            launch.arguments.insert(launch.arguments.begin(), {"--to", receiver.destination()});
        }
        Finished finished = run(launch);
        EXPECT_EQ(finished.exitStatus, c.exitStatus);
        EXPECT_EQ(finished.err, c.err);
        // An error must not print a summary either.
        EXPECT_EQ(finished.out, "");
        EXPECT_FALSE(receiver.receive(0)) << "sent despite the error";
    }
}

// Input that never ends, or that is not text, ends at once with a message instead of filling
// the memory: the binary at its first bytes, an endless text at the limit of what is read.
TEST(PoseSendCli, EndlessOrBinaryInputIsRefusedAtOnce) {
    std::string directory = makeTempDirectory();
    struct Case {
        std::string command;  // run by the shell, pose-send as "$0"
        int exitStatus;
        std::string errPattern;
    };
    // The patterns are regular expressions matched against the whole error text. Random bytes do
    // not say in advance which of two messages comes, nor on which line, so that row allows both
    // and any line number.
    const Case cases[] = {
        {"\"$0\" --to \"$1\" --file /dev/zero", 2,
         "pose-send: /dev/zero:1: not a text file: a NUL byte at its start\n"},
        {"\"$0\" --to \"$1\" --file /dev/urandom", 2,
         "pose-send: /dev/urandom:[0-9]+: not a text file: (a NUL byte with text after it|its "
         "first 1024 bytes are mostly control characters)\n"},
        {"yes '0 0 0 1 1 1' | \"$0\" --to \"$1\" --file -", 2,
         "pose-send: stdin: more than 1 GiB of text \\(the most pose-send reads\\); for a "
         "stream that goes on, use --live stdin\n"},
        {"\"$0\" --to \"$1\" --file " + directory, 1,
         "pose-send: cannot read \"" + directory + "\": Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Receiver receiver;
        Launch launch;
        launch.program = "/bin/sh";
        // sh -c takes the next argument as $0 and the one after it as $1, so the program's path
        // and the destination reach the command without being quoted into it. In the row with a
        // pipe the shell returns the status of the last command, which is pose-send.
        launch.arguments = {"-c", c.command, POSE_SEND_PATH, receiver.destination()};
        Finished finished = run(launch);
        EXPECT_EQ(finished.exitStatus, c.exitStatus);
        // regex_match() has to cover the whole text, so a second message after the expected one
        // fails the test.
        EXPECT_TRUE(std::regex_match(finished.err, std::regex(c.errPattern))) << finished.err;
        EXPECT_EQ(finished.out, "");
        EXPECT_FALSE(receiver.receive(0)) << "sent despite the error";
    }
}

// Gives the pose in words a user might type and compares the datagram twice: as text with the
// expected line, and as numbers with what the plug-in's parser makes of it.
TEST(PoseSendCli, SendsOnePoseAgainAndAgainAsThePluginReadsIt) {
    struct Case {
        std::vector<std::string> pose;
        std::string datagram;
    };
    // A leading plus and trailing zeros go (+1.50 becomes 1.5), but the minus of -0.0 stays, and a
    // longitude with eight decimals keeps them all.
    const Case cases[] = {
        {{"-2.5", "1", "270", "47.26", "11.35", "600"}, "-2.5 1 270 47.26 11.35 600"},
        {{"+1.50", "-0.0", "2.98e2", "47.123456789012345", "-122.00000001", "1E3"},
         "1.5 -0 298 47.123456789012344 -122.00000001 1000"},
    };
    for (const Case& c : cases) {
        Receiver receiver;
        std::vector<std::string> arguments = {"--to", receiver.destination(), "--count", "5",
                                              "--quiet"};
        arguments.insert(arguments.end(), c.pose.begin(), c.pose.end());
        Finished finished = runPoseSend(arguments);
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        // --quiet leaves nothing at all to print in a run without problems; joining the two texts
        // checks both at once.
        EXPECT_EQ(finished.out + finished.err, "");
        for (const std::string& datagram : receiver.receiveAll(5)) {
            EXPECT_EQ(datagram, c.datagram);

            // The plug-in's own parser reads the same values.
            char buffer[kReceiveBufferSize + 1];
            // The parser takes a character buffer and a length. The copy is not terminated here,
            // so the length passed below marks its end.
            std::memcpy(buffer, datagram.data(), datagram.size());
            std::optional<PoseValues> values =
                ParsePoseText(buffer, static_cast<int>(datagram.size()));
            // Stops the test here, because the lines below look inside the optional.
            ASSERT_TRUE(values);
            std::vector<double> sent = readDatagram(datagram);
            // Roll, pitch and heading are floats in the plug-in's structure, so the same narrowing
            // has to be applied to the sent value before an exact comparison; the other three stay
            // doubles.
            EXPECT_EQ(values->roll, static_cast<float>(sent[0]));
            EXPECT_EQ(values->pitch, static_cast<float>(sent[1]));
            EXPECT_EQ(values->heading, static_cast<float>(sent[2]));
            EXPECT_EQ(values->latitude, sent[3]);
            EXPECT_EQ(values->longitude, sent[4]);
            EXPECT_EQ(values->elevation, sent[5]);
        }
        EXPECT_FALSE(receiver.receive(0)) << "more than --count datagrams";
    }
}

TEST(PoseSendCli, PlaysAFlightFileOnceOrInALoop) {
    std::string directory = makeTempDirectory();
    // Mixes what a hand-written file may contain: a comment line, a header, a blank line, a
    // comment after a row, commas with and without spaces, tabs, and Windows line ends. Three
    // poses are left once all that is taken away.
    std::string path = writeFile(directory, "flight.csv",
                                 "# a short hop\r\n"
                                 "roll,pitch,heading,lat,lon,elev\r\n"
                                 "0, 0, 298, 37.6188, -122.375, 4\r\n"
                                 "\r\n"
                                 "-1.5,2.25,297.5,37.6190,-122.3755,12.5   # rotating\r\n"
                                 "  -3\t4   297\t37.62   -122.376   40\r\n");
    // The numbers as pose-send writes them, not as the file has them: 37.6190 goes out as 37.619
    // and the separators become single spaces.
    const std::vector<std::string> lines = {"0 0 298 37.6188 -122.375 4",
                                            "-1.5 2.25 297.5 37.619 -122.3755 12.5",
                                            "-3 4 297 37.62 -122.376 40"};

    Receiver once;
    // --exit-at-end is needed because a file is otherwise held on its last pose. Without times in
    // the file, each row is one datagram.
    Finished finished = runPoseSend({"--to", once.destination(), "--file", path, "--exit-at-end"});
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(finished.out.rfind("sent 3 poses to " + once.destination() + " in ", 0), 0u)
        << finished.out;
    EXPECT_EQ(once.receiveAll(3), lines);
    EXPECT_FALSE(once.receive(0)) << "sent past the end of the file";

    // Looped, from standard input.
    Receiver looped;
    Launch launch;
    launch.stdinPath = path;
    launch.arguments = {"--file", "-",       "--loop", "--count",
                        "7",      "--quiet", "--to",   looped.destination()};
    finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    // Seven datagrams from three rows are two full rounds and the first row again. Standard input
    // is read once, so the later rounds have to come from memory.
    EXPECT_EQ(looped.receiveAll(7),
              (std::vector<std::string>{lines[0], lines[1], lines[2], lines[0], lines[1], lines[2],
                                        lines[0]}));
    EXPECT_FALSE(looped.receive(0));
}

// Pairs a datagram with the moment the test read it, which is close to its arrival only while the
// test reads during the run.
struct Arrival {
    std::chrono::steady_clock::time_point when;
    std::string datagram;
};

// Collects what a running pose-send sends, with the time each datagram arrived, until it
// sends nothing for a while (it has exited).
std::vector<Arrival> collectWhileRunning(Receiver& receiver) {
    std::vector<Arrival> arrivals;
    // The first wait is long because the child may still be starting; after that, half a second of
    // silence counts as the end. A program that pauses longer than 500 ms would be taken for
    // finished.
    while (std::optional<std::string> datagram = receiver.receive(arrivals.empty() ? 10000 : 500)) {
        arrivals.push_back({std::chrono::steady_clock::now(), *datagram});
        // A bound on memory and time: a run of 1.8 s at the default 1000 a second makes about 1800
        // datagrams, so 100000 means that the program does not stop.
        if (arrivals.size() > 100000) {
            ADD_FAILURE() << "far more datagrams than the duration allows";
            break;
        }
    }
    return arrivals;
}

// Positive when b is later than a.
double secondsBetween(std::chrono::steady_clock::time_point a,
                      std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

std::string fixtureBytes(const std::string& name) {
    std::ifstream file(std::string(POSE_FLIGHTS_DIR) + "/" + name, std::ios::binary);
    // A missing fixture is recorded as a failure here and yields an empty string, so the message
    // names the file before the test fails over its contents.
    EXPECT_TRUE(file) << "no fixture " << name;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Each recording climbs 100 m (within a metre, in feet) in one second of playback, then ends.
TEST(PoseSendReplay, TimedFilesPlayAtTheirOwnSpeedInterpolatedAndHoldTheEnd) {
    std::string directory = makeTempDirectory();
    struct Case {
        const char* name;
        std::string file;
        std::string text;
        std::vector<std::string> options;
        double pitch;  // the flight-path angle of the track
    };
    // East at 0.0002 degrees of longitude a half second is 30.2 m/s; in the IGC log 0.01
    // minutes a second is 12.6 m/s. Both climb 100 m a second of playback.
    const double eastward = 0.0004 * 111319.49 * std::cos(47.26 * kDegree);
    // The angle depends on climb over ground covered, not on the time taken: 100 m up over 30.2 m
    // east is 73.2 degrees. That is why recordings played at ten times their speed share this
    // value.
    const double csvPitch = std::atan(100 / eastward) / kDegree;
    // The IGC log climbs 50 m in a second of its own time while moving 0.01 / 60 degrees, about
    // 12.6 m, which makes 75.9 degrees. The playback speed does not enter.
    const double igcPitch = std::atan(50 / (eastward * (0.01 / 60) / 0.0004)) / kDegree;
    // Builds one KML fix. Date, latitude and icon heading are fixed, so a row of the table shows
    // just what changes: time, longitude and height.
    auto placemark = [](const char* time, const char* longitude, const char* height) {
        return std::string("<Placemark><TimeStamp><when>2024-05-01T") + time +
               "Z</when></TimeStamp><Style><IconStyle><heading>90</heading></IconStyle></Style>"
               "<Point><altitudeMode>absolute</altitudeMode><coordinates>" +
               longitude + ",47.26," + height + "</coordinates></Point></Placemark>\n";
    };
    // The TCX counterpart of placemark, with the same three things changing.
    auto trackpoint = [](const char* time, const char* longitude, const char* height) {
        return std::string("<Trackpoint><Time>2024-05-01T") + time +
               "Z</Time><Position><LatitudeDegrees>47.26</LatitudeDegrees><LongitudeDegrees>" +
               longitude + "</LongitudeDegrees></Position><AltitudeMeters>" + height +
               "</AltitudeMeters></Trackpoint>\n";
    };
    // The same short flight in many formats. Options make up for what a format cannot express: a
    // time scale where fixes are whole seconds or more apart, so that playback still lasts one
    // second, and a ground speed or sample rate where there are no times. Files that carry a pitch
    // of their own expect that pitch instead of the one derived from the track.
    const Case cases[] = {
        {"timed CSV",
         "flight.csv",
         "time,lat,lon,alt\n"
         "100.0,47.26,11.35,0\n100.5,47.26,11.3502,50\n101.0,47.26,11.3504,100\n",
         {},
         csvPitch},
        {"GPX",
         "track.gpx",
         "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
         "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
         "<trkpt lat=\"47.26\" lon=\"11.35\"><ele>0</ele><time>2024-05-01T12:00:00Z</time>"
         "</trkpt>\n"
         "<trkpt lat=\"47.26\" lon=\"11.3502\"><ele>50</ele><time>2024-05-01T12:00:00.5Z</time>"
         "</trkpt>\n"
         "<trkpt lat=\"47.26\" lon=\"11.3504\"><ele>100</ele><time>2024-05-01T12:00:01Z</time>"
         "</trkpt>\n</trkseg></trk></gpx>\n",
         {},
         csvPitch},
        // IGC fixes are a second apart: two seconds of log at twice the speed, its GPS
        // altitude above sea level as the header says.
        {"IGC at twice the speed",
         "log.igc",
         "AXXXTST\r\nHFDTE010524\r\nHFALGALTGPS:GEO\r\n"
         "B1200004715600N01121000EA0000000000\r\n"
         "B1200014715600N01121010EA0005000050\r\n"
         "B1200024715600N01121020EA0010000100\r\n",
         {"--time-scale", "2"},
         igcPitch},
        // Flightradar24 fixes are 5 s apart, in feet (25 ft steps): ten times the speed.
        {"Flightradar24 CSV at ten times the speed",
         "fr24.csv",
         "Timestamp,UTC,Callsign,Position,Altitude,Speed,Direction\r\n"
         "1714564800,2024-05-01T12:00:00Z,TST1,\"47.260000,11.350000\",0,117,90\r\n"
         "1714564805,2024-05-01T12:00:05Z,TST1,\"47.260000,11.350200\",175,117,90\r\n"
         "1714564810,2024-05-01T12:00:10Z,TST1,\"47.260000,11.350400\",325,117,90\r\n",
         // Its 0 ft is "on the ground": the airfield's elevation places that fix.
         {"--time-scale", "10", "--ground-elevation", "0"},
         csvPitch},
        {"ForeFlight CSV",
         "track.csv",
         "Pilot,Tail Number,Device Model Detailed\nA. Pilot,OE-KLT,\"iPad8,6\"\n"
         "Timestamp,Latitude,Longitude,Altitude,Course,Speed,Bank,Pitch,Horizontal Error,"
         "Vertical Error\n"
         "1730384822.5,47.26,11.35,0,90,117,0,5,4,6\n"
         "1730384823.0,47.26,11.3502,164.041995,90,117,0,5,4,6\n"
         "1730384823.5,47.26,11.3504,328.08399,90,117,0,5,4,6\n",
         {},
         5},
        // HDG 93.2 with a west variation of 3.2 is due east; one row a second.
        {"Garmin log at twice the speed",
         "log_240501_120000_LOWI.csv",
         "#airframe_info, log_version=\"1.03\", airframe_name=\"Cessna 172S\"\r\n"
         "#yyy-mm-dd, hh:mm:ss, hh:mm, degrees, degrees, ft msl, deg, deg, deg, deg\r\n"
         "  Lcl Date, Lcl Time, UTCOfst,   Latitude,  Longitude,     AltMSL, Pitch, Roll,   HDG, "
         "MagVar\r\n"
         "2024-05-01, 14:00:00,  +02:00, 47.2600000, 11.3500000,        0.0,   5.0,  0.0,  93.2,"
         "  -3.2\r\n"
         "2024-05-01, 14:00:01,  +02:00, 47.2600000, 11.3502000,   164.0420,   5.0,  0.0,  93.2,"
         "  -3.2\r\n"
         "2024-05-01, 14:00:02,  +02:00, 47.2600000, 11.3504000,   328.0840,   5.0,  0.0,  93.2,"
         "  -3.2\r\n",
         {"--time-scale", "2"},
         5},
        {"X-Plane Data.txt",
         "Data.txt",
         "\r\n  _totl,_time |   pitch,__deg |   hding,_true |   __lat,__deg |   __lon,__deg | "
         "  __alt,ftmsl | \r\n"
         "     10.00000 |       5.00000 |      90.00000 |      47.26000 |      11.35000 | "
         "      0.00000 | \r\n"
         "     10.50000 |       5.00000 |      90.00000 |      47.26000 |      11.35020 | "
         "    164.04199 | \r\n"
         "     11.00000 |       5.00000 |      90.00000 |      47.26000 |      11.35040 | "
         "    328.08399 | \r\n",
         {},
         5},
        {"NMEA log",
         "gps.nmea",
         "$GPRMC,120000.00,A,4715.6000,N,01121.0000,E,58.7,90.0,010524,,,A*5E\r\n"
         "$GPGGA,120000.00,4715.6000,N,01121.0000,E,1,09,0.8,0.0,M,47.0,M,,*6F\r\n"
         "$GPRMC,120000.50,A,4715.6000,N,01121.0120,E,58.7,90.0,010524,,,A*58\r\n"
         "$GPGGA,120000.50,4715.6000,N,01121.0120,E,1,09,0.8,50.0,M,47.0,M,,*5C\r\n"
         "$GPRMC,120001.00,A,4715.6000,N,01121.0240,E,58.7,90.0,010524,,,A*59\r\n"
         "$GPGGA,120001.00,4715.6000,N,01121.0240,E,1,09,0.8,100.0,M,47.0,M,,*69\r\n",
         {},
         csvPitch},
        // Flightradar24's fixes: a Placemark each, the track in the icon's heading.
        {"KML",
         "flight.kml",
         "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Folder>\n"
         "<Placemark><LineString><coordinates>11.35,47.26,0 11.3502,47.26,0</coordinates>"
         "</LineString></Placemark>\n" +
             placemark("12:00:00", "11.35", "0") + placemark("12:00:00.5", "11.3502", "50") +
             placemark("12:00:01", "11.3504", "100") + "</Folder></kml>\n",
         {},
         csvPitch},
        // A gx:Track with its own angles: nose 20 degrees up, whatever the track says.
        {"KMZ", "flight.kmz", fixtureBytes("kmz-climb-east.kmz"), {}, 20},
        {"TCX",
         "activity.tcx",
         "<TrainingCenterDatabase "
         "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">"
         "<Activities><Activity><Lap><Track>\n" +
             trackpoint("12:00:00", "11.35", "0") + trackpoint("12:00:00.5", "11.3502", "50") +
             trackpoint("12:00:01", "11.3504", "100") +
             "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n",
         {},
         csvPitch},
        // A path drawn without times, flown at the ground speed of the other recordings.
        {"KML LineString at a ground speed",
         "route.kml",
         "<kml><Placemark><LineString><altitudeMode>absolute</altitudeMode><coordinates>"
         "11.35,47.26,0 11.3502,47.26,50 11.3504,47.26,100</coordinates></LineString>"
         "</Placemark></kml>\n",
         {"--ground-speed", std::to_string(eastward / (1852.0 / 3600))},
         csvPitch},
        // Rows without times, recorded at 2 a second, with the attitude written in them.
        {"six numbers at --sample-rate 2",
         "rows.txt",
         "0 73.2 90 47.26 11.35 0\n0 73.2 90 47.26 11.3502 50\n0 73.2 90 47.26 11.3504 100\n",
         {"--sample-rate", "2"},
         73.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeFile(directory, c.file, c.text);
        Receiver receiver;
        Launch launch;
        // One second of playback and 0.8 s of holding the last pose, so that both parts are long
        // enough to measure.
        launch.arguments = {"--to",   receiver.destination(), "--file", path, "--duration", "1.8",
                            "--quiet"};
        launch.arguments.insert(launch.arguments.end(), c.options.begin(), c.options.end());
        // Child is used directly, not run(), because the arrival times mean something only when
        // the datagrams are read while the program sends. Waiting for the exit first would give
        // them all nearly the same time.
        Child child(launch);
        std::vector<Arrival> arrivals = collectWhileRunning(receiver);
        Finished finished = child.finish();
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_EQ(finished.out + finished.err, "");
        // An ASSERT, since front() and back() below need at least one element.
        ASSERT_GT(arrivals.size(), 100u);

        // Many interpolated poses climbing steadily, not three rows; files in feet end a few
        // centimetres or decimetres off 100 m.
        double top = readDatagram(arrivals.back().datagram)[5];
        EXPECT_NEAR(top, 100, 1);
        // The size stands for "not found yet"; the loop puts the index of the first pose at the
        // top here and then leaves it alone.
        std::size_t end = arrivals.size();
        // Below the first elevation of 0 m, so that the first pose passes the comparison and
        // counts as a rise.
        double previous = -1;
        std::size_t distinct = 0;
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            double elevation = readDatagram(arrivals[i].datagram)[5];
            EXPECT_GE(elevation, previous) << arrivals[i].datagram;
            // Counts the poses that are higher than the one before. Sending the three rows as they
            // stand would give 3; interpolation gives a new height with nearly every datagram
            // during the climb.
            distinct += elevation > previous ? 1 : 0;
            previous = elevation;
            if (elevation == top && end == arrivals.size()) {
                end = i;
            }
        }
        // The climb is 100 m a second, so a first pose below 20 m means that the replay began
        // within its first 0.2 s.
        EXPECT_LT(readDatagram(arrivals.front().datagram)[5], 20);
        EXPECT_GT(distinct, 100u);
        ASSERT_LT(end, arrivals.size()) << "the end of the recording was never sent";

        // The recording's own speed: about a second from the first pose to the last.
        double playing = secondsBetween(arrivals.front().when, arrivals[end].when);
        // Playback should take 1 s. The margins allow for a loaded machine, yet a time scale that
        // was ignored falls outside: the IGC log would take 2 s and the Flightradar24 one 10 s.
        EXPECT_GT(playing, 0.7);
        EXPECT_LT(playing, 1.6);
        double sending = secondsBetween(arrivals.front().when, arrivals.back().when);
        // Arrivals less one is the number of gaps between them, which is what the time from first
        // to last spans.
        EXPECT_GT(static_cast<double>(arrivals.size() - 1) / sending, 300)
            << "far below the default 1000 datagrams a second";

        // After the end, the last pose again and again until --duration.
        EXPECT_GT(arrivals.size() - end, 100u);
        // The held pose must be repeated as the same text, not recomputed with small differences.
        for (std::size_t i = end; i < arrivals.size(); ++i) {
            EXPECT_EQ(arrivals[i].datagram, arrivals[end].datagram);
        }
        std::vector<double> last = readDatagram(arrivals[end].datagram);
        EXPECT_NEAR(last[3], 47.26, 1e-9);
        EXPECT_NEAR(last[2], 90, 1);  // flying east, heading from the track
        // Two degrees of tolerance, because derived attitudes depend on smoothing and on altitudes
        // rounded to feet. The six files that state a pitch pass through the same check.
        EXPECT_NEAR(last[1], c.pitch, 2);
    }
}

// At 47.25° N 11.25° E, a point of the EGM96 grid, sea level lies 48.5676 m above the
// ellipsoid. Each log's first fix is 1000 m on its GPS altitude and 990 m on its pressure
// altitude.
TEST(PoseSendReplay, HeightsReachTheSimulatorAboveSeaLevel) {
    constexpr double kGeoid = 48.5676155090332;
    // The factor that takes a pressure altitude to height above sea level at a QNH of 1023.25 hPa:
    // (1013.25 / 1023.25)^0.190263 is about 0.99813.
    const double k = std::pow(1013.25 / 1023.25, 0.190263);
    // 990 m becomes 0.99813 * 990 + 44330.8 * 0.00187, about 1070.9 m: a QNH 10 hPa above standard
    // raises the height by roughly 81 m.
    const double atQnh = k * 990 + 44330.8 * (1 - k);
    std::string directory = makeTempDirectory();
    // In an IGC B record 4715000N is 47° 15.000', which is 47.25°. After the A come five digits of
    // pressure altitude (00990) and five of GPS altitude (01000), so the elevation sent tells
    // which of the two was used.
    const std::string fixes =
        "B1200004715000N01115000EA0099001000\r\n"
        "B1200014715000N01115000EA0099001000\r\n";
    // Puts a header line between the date and the fixes, or none for an empty string. The logs are
    // otherwise identical, so a different result comes from the header or the options.
    auto igc = [&](const std::string& header) {
        return "AXXXTST\r\nHFDTE010524\r\n" + header + fixes;
    };
    const std::string gpx =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
        "<trkpt lat=\"47.25\" lon=\"11.25\"><ele>1000</ele><time>2024-05-01T12:00:00Z</time>"
        "</trkpt>\n</trkseg></trk></gpx>\n";
    struct Case {
        const char* file;
        std::string text;
        std::vector<std::string> options;
        double elevation;
        std::string summary;
    };
    // Without a header the GPS altitude counts as ellipsoidal and loses the geoid: 1000 - 48.57 =
    // 951.43 m. GEO keeps the 1000 m, NIL falls back to the pressure altitude, and --heights
    // overrides what the file implies. --elevation-offset is added last, after the conversion.
    const Case cases[] = {
        {"log.igc", igc(""), {}, 1000 - kGeoid, "heights: ellipsoidal, to sea level with EGM96"},
        {"log.igc", igc("HFALGALTGPS:GEO\r\n"), {}, 1000, "heights: above sea level, as written"},
        {"log.igc",
         igc(""),
         {"--heights", "sea"},
         1000,
         "heights: above sea level (--heights), as written"},
        {"log.igc",
         igc("HFALGALTGPS:NIL\r\n"),
         {},
         990,
         "heights: pressure altitude, as written (no --qnh)"},
        {"log.igc",
         igc("HFALGALTGPS:NIL\r\n"),
         {"--qnh", "1023.25", "--elevation-offset", "-10"},
         atQnh - 10,
         "heights: pressure altitude, to sea level with QNH 1023.25 hPa, -10 m added"},
        {"log.igc",
         igc("HFALG:ELL\r\n"),
         {"--elevation-offset", "2.5"},
         1000 - kGeoid + 2.5,
         "heights: ellipsoidal, to sea level with EGM96, 2.5 m added"},
        {"phone.gpx",
         gpx,
         {"--heights", "ellipsoid"},
         1000 - kGeoid,
         "heights: ellipsoidal (--heights), to sea level with EGM96"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        std::string path = writeFile(directory, c.file, c.text);
        Receiver receiver;
        // One datagram is enough, because the first fix carries the height to be checked.
        std::vector<std::string> arguments = {
            "--to", receiver.destination(), "--file", path, "--count", "1"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        Finished finished = runPoseSend(arguments);
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_EQ(finished.err, "");
        std::size_t end = finished.out.find('\n');
        // Takes what follows the last "; " before the first line end and runs to the end of the
        // output. Comparing it with the summary and one newline therefore proves both the text and
        // that nothing was printed after it.
        EXPECT_EQ(finished.out.substr(finished.out.rfind("; ", end) + 2), c.summary + "\n");
        std::optional<std::string> datagram = receiver.receive();
        ASSERT_TRUE(datagram);
        // The tolerance is tight because the point lies on the grid, where no interpolation
        // between geoid values blurs the result.
        EXPECT_NEAR(readDatagram(*datagram)[5], c.elevation, 1e-6) << *datagram;
    }
}

// Each track flies east for one second over 47.25° N 11.25° E (where sea level lies 48.5676 m
// above the ellipsoid), beside another aircraft where the file has several.
TEST(PoseSendReplay, AdsbTracksPlayAtTheirOwnSpeedAtSeaLevelWithTheirTrackAndRoll) {
    constexpr double kGeoid = 48.5676155090332;
    constexpr double kFoot = 0.3048;
    // The same factor for QNH 1023.25 hPa as in the test above; it turns the 1100 m at the end of
    // the OpenSky track into about 1180.7 m.
    const double k = std::pow(1013.25 / 1023.25, 0.190263);
    std::string directory = makeTempDirectory();
    // Each trace row has two altitudes, 2900 to 3000 ft and 3000 to 3200 ft, and the expected end
    // of 3200 ft shows that the second is used. The row at 0.7 s has a 1 in its seventh field and
    // a roll of 40 degrees; since poses must stay within half a degree of -15, that row must not
    // shape them.
    const std::string trace =
        "{\"icao\":\"3c6dd4\",\"timestamp\":1714564800,\"trace\":[\n"
        "[0,47.25,11.25,2900,300,90,0,0,null,\"adsb_icao\",3000,0,280,-15],\n"
        "[0.5,47.25,11.2502,2950,300,90,0,0,null,\"adsb_icao\",3100,0,280,-15],\n"
        "[0.7,47.25,11.2503,2960,300,90,1,0,null,\"adsb_icao\",3150,0,280,40],\n"
        "[1,47.25,11.2504,3000,300,90,0,0,null,\"adsb_icao\",3200,0,280,-15]]}\n";
    // Writes one OpenSky row whose time column is half a second later than its position update, as
    // a state vector may repeat an older fix. The geometric altitude is left empty, so the height
    // has to come from the barometric one.
    auto state = [](const char* address, const char* callsign, double update, double longitude,
                    double baro) {
        char row[200];
        std::snprintf(row, sizeof row,
                      "%.1f,%s,47.25,%.4f,150,90,0,%s,False,False,False,1000,%g,,%.1f,%.1f\n",
                      update + 0.5, address, longitude, callsign, baro, update, update + 0.5);
        return std::string(row);
    };
    // Two aircraft share the file, and the followed one has a row repeated without a new position.
    // Taken as a fix of its own, a repeat would make the aircraft stand still for a moment.
    const std::string opensky =
        "time,icao24,lat,lon,velocity,heading,vertrate,callsign,onground,alert,spi,squawk,"
        "baroaltitude,geoaltitude,lastposupdate,lastcontact\n" +
        state("3c6dd4", "DLH9AB", 100, 11.2, 500) + state("4ca2d1", "RYR12AB", 100, 11.25, 1000) +
        state("4ca2d1", "RYR12AB", 100.5, 11.2502, 1050) +
        state("4ca2d1", "RYR12AB", 100.5, 11.2502, 1050) +  // no new fix
        state("3c6dd4", "DLH9AB", 101, 11.3, 600) + state("4ca2d1", "RYR12AB", 101, 11.2504, 1100);
    // Builds one SBS-1 line: the type, address and time are filled in, and "rest" supplies the
    // fields from the callsign on, whose layout depends on the type.
    auto msg = [](int type, const char* address, const char* time, const char* rest) {
        return std::string("MSG,") + std::to_string(type) + ",1,1," + address + ",1,2024/05/01," +
               time + ",2024/05/01," + time + "," + rest + "\r\n";
    };
    // SBS-1 splits a flight over message types: here type 4 brings the track and type 3 the
    // position and altitude. The velocity line stands first although its time is 0.1 s later than
    // the first position, and a second aircraft lies between the rows, yet the heading must be 90
    // from the first pose on.
    const std::string sbs = msg(4, "4CA2D1", "12:00:00.100", ",,300,90.0,,,,,0,0,0,0") +
                            msg(3, "4CA2D1", "12:00:00.000", ",3000,,,47.25,11.25,,,0,0,0,0") +
                            msg(3, "406B3C", "12:00:00.200", ",9000,,,51.47,-0.45,,,0,0,0,0") +
                            msg(3, "4CA2D1", "12:00:00.500", ",3100,,,47.25,11.2502,,,0,0,0,0") +
                            msg(3, "406B3C", "12:00:00.700", ",9000,,,51.47,-0.44,,,0,0,0,0") +
                            msg(3, "4CA2D1", "12:00:01.000", ",3200,,,47.25,11.2504,,,0,0,0,0");
    struct Case {
        const char* file;
        std::string bytes;
        std::vector<std::string> options;
        double elevation;  // at the end
        double roll;
        std::string summary;
    };
    // The first file is gzip data under a .json name, so the contents have to decide how it is
    // read. The two files with several aircraft are filtered once by callsign and once by an
    // address typed in lower case where the file has capitals.
    const Case cases[] = {
        {"trace_full_3c6dd4.json",
         posesend::testing_flights::Gzipped(trace),
         {},
         3200 * kFoot - kGeoid,
         -15,
         "heights: ellipsoidal, to sea level with EGM96"},
        {"states.csv",
         opensky,
         {"--aircraft", "RYR12AB", "--qnh", "1023.25"},
         k * 1100 + 44330.8 * (1 - k),
         0,
         "heights: pressure altitude, to sea level with QNH 1023.25 hPa"},
        {"adsb.sbs",
         sbs,
         {"--aircraft", "4ca2d1"},
         3200 * kFoot,
         0,
         "heights: pressure altitude, as written (no --qnh)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = writeFile(directory, c.file, c.bytes);
        Receiver receiver;
        Launch launch;
        launch.arguments = {"--to", receiver.destination(), "--file", path, "--duration", "1.8"};
        launch.arguments.insert(launch.arguments.end(), c.options.begin(), c.options.end());
        Child child(launch);
        std::vector<Arrival> arrivals = collectWhileRunning(receiver);
        Finished finished = child.finish();
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_NE(finished.out.find(c.summary + "\n"), std::string::npos) << finished.out;
        ASSERT_GT(arrivals.size(), 100u);

        // The recording's own speed: about a second from the first pose to the last.
        std::size_t end = arrivals.size();
        // Looks for the first pose at the track's last longitude; the small slack absorbs rounding
        // in the interpolation. The loop condition stops the search once the index is found.
        for (std::size_t i = 0; i < arrivals.size() && end == arrivals.size(); ++i) {
            end = readDatagram(arrivals[i].datagram)[4] >= 11.2504 - 1e-9 ? i : end;
        }
        ASSERT_LT(end, arrivals.size()) << "the end of the recording was never sent";
        double playing = secondsBetween(arrivals.front().when, arrivals[end].when);
        EXPECT_GT(playing, 0.7);
        EXPECT_LT(playing, 1.6);
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            // Checked for the whole flight, held part included, so a single pose taken from the
            // other aircraft or from a wrong row shows up.
            std::vector<double> pose = readDatagram(arrivals[i].datagram);
            EXPECT_NEAR(pose[2], 90, 1e-9) << "the track is the heading";
            EXPECT_NEAR(pose[0], c.roll, 0.5) << arrivals[i].datagram;
        }
        // The last row's altitude in metres, for example 3200 ft = 975.36 m, less 48.57 m of geoid
        // where the source is ellipsoidal: 926.79 m.
        std::vector<double> last = readDatagram(arrivals.back().datagram);
        EXPECT_NEAR(last[5], c.elevation, 0.01);  // the geoid 30 m east of the grid point
        EXPECT_NEAR(last[3], 47.25, 1e-9);
    }
}

TEST(PoseSendReplay, ExitAtEndAndWarningsEvenWhenQuiet) {
    std::string directory = makeTempDirectory();
    std::string path = writeFile(directory, "flight.csv",
                                 "time;lat;lon;alt\n0;47.26;11.35;0\n0;47.26;11.35;0\n"
                                 "0.3;47.26;11.3502;30\n");
    Receiver receiver;
    // This clock also counts the start and exit of the process, so it can prove that the run was
    // not too short but not that it was not too long.
    auto started = std::chrono::steady_clock::now();
    Finished finished =
        runPoseSend({"--to", receiver.destination(), "--file", path, "--exit-at-end", "--quiet"});
    double took = secondsBetween(started, std::chrono::steady_clock::now());
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, "pose-send: warning: " + path +
                                ":3: skipped 1 row with the same time as the row before (the "
                                "first here)\n");
    EXPECT_GT(took, 0.25) << "exited before the recording's 0.3 s were played";
    std::vector<std::string> datagrams;
    // The program has exited, so whatever it sent is already queued and a timeout of 0 drains the
    // queue without waiting.
    while (std::optional<std::string> datagram = receiver.receive(0)) {
        datagrams.push_back(*datagram);
    }
    ASSERT_GT(datagrams.size(), 50u);
    EXPECT_EQ(readDatagram(datagrams.back())[5], 30);
    // At 1000 datagrams a second a held pose would repeat many times; reaching the end may show
    // the same text once or twice.
    EXPECT_LT(std::count(datagrams.begin(), datagrams.end(), datagrams.back()), 3)
        << "held the last pose despite --exit-at-end";

    // A track without times or attitude: the bank it implies depends on how fast rows come.
    std::string untimed =
        writeFile(directory, "untimed.csv", "lat,lon,alt\n47,11,1\n47.001,11,2\n");
    Receiver told;
    // The 0.001 s in the expected warning is the gap at the default rate of 1000 with one row a
    // datagram. The warning goes out although -q silences the summary.
    finished = runPoseSend({"--to", told.destination(), "--file", untimed, "--exit-at-end", "-q"});
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(finished.err, "pose-send: warning: " + untimed +
                                " has no time column: the attitude is derived with its rows 0.001 "
                                "s apart, one a datagram; --sample-rate HZ tells the rows a second "
                                "it was recorded at\n");
    EXPECT_EQ(told.receiveAll(2).size(), 2u);

    // Without it, a file without times holds its last row too, and the summary says so.
    std::string rows = writeFile(directory, "rows.csv", "0 0 90 47 11 1\n0 0 90 47 11 2\n");
    Receiver held;
    finished = runPoseSend({"--to", held.destination(), "--file", rows, "--count", "6"});
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_NE(finished.out.find("; replay ended at 0:00.0"), std::string::npos) << finished.out;
    std::vector<std::string> sent = held.receiveAll(6);
    // Two rows and a count of six: each row once, then the last one four more times.
    EXPECT_EQ(sent,
              (std::vector<std::string>{"0 0 90 47 11 1", "0 0 90 47 11 2", "0 0 90 47 11 2",
                                        "0 0 90 47 11 2", "0 0 90 47 11 2", "0 0 90 47 11 2"}));
}

// One vertex of a route a datagram would make the aircraft jump: pose-send sends nothing and
// says what to give instead.
TEST(PoseSendReplay, PathsWithoutTimesNeedASpeedAndTheSummaryNamesTheFormat) {
    std::string directory = makeTempDirectory();
    // Two points 0.0002 degrees of longitude apart at the same height, about 15.1 m, with no time
    // on either.
    std::string route =
        writeFile(directory, "route.gpx",
                  "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                  "<rte><rtept lat=\"47.26\" lon=\"11.35\"><ele>600</ele></rtept>"
                  "<rtept lat=\"47.26\" lon=\"11.3502\"><ele>600</ele></rtept>"
                  "</rte></gpx>\n");
    Receiver refused;
    Finished finished = runPoseSend({"--to", refused.destination(), "--file", route});
    EXPECT_EQ(finished.exitStatus, 2);
    EXPECT_EQ(finished.err, "pose-send: " + route +
                                " is a path without times: give --ground-speed KT to fly it at a "
                                "ground speed, or --sample-rate HZ, its points a second (one point "
                                "a datagram would make the aircraft jump from one to the next)\n");
    EXPECT_FALSE(refused.receive(0));

    // 15 m at 300 knots is a tenth of a second.
    Receiver flown;
    // 300 knots is 154.3 m/s, so 15.1 m take about 0.098 s, or some 98 datagrams at the default
    // rate; the check below asks for more than 20.
    finished = runPoseSend(
        {"--to", flown.destination(), "--file", route, "--ground-speed", "300", "--exit-at-end"});
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_NE(finished.out.find("; read as GPX; replay ended at "), std::string::npos)
        << finished.out;
    std::vector<std::string> datagrams;
    while (std::optional<std::string> datagram = flown.receive(0)) {
        datagrams.push_back(*datagram);
    }
    ASSERT_GT(datagrams.size(), 20u);
    EXPECT_NEAR(readDatagram(datagrams.back())[4], 11.3502, 1e-9);
}

TEST(PoseSendReplay, StatusLineShowsWhereTheReplayIs) {
    std::string directory = makeTempDirectory();
    // Clock times in place of seconds, 0.4 s apart. The status therefore has to count from the
    // first row, not from midnight.
    std::string path = writeFile(directory, "flight.csv",
                                 "utc,lat,lon,alt\n12:00:00,47.26,11.35,0\n12:00:00.4,47.26,"
                                 "11.3502,40\n");
    Receiver receiver;
    Launch launch;
    // The status line is written for a terminal; on one, errors are in the same text, which is why
    // out is shown in the failure messages.
    launch.terminal = true;
    launch.arguments = {"--to", receiver.destination(), "--file", path, "--duration", "1.2"};
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.out;
    // Looks for a status drawn during the replay: a position from 0.0 to 0.3 s out of 0.4, a
    // percentage, and a bar of # followed by -. The carriage return in front shows that the line
    // overwrites itself.
    EXPECT_TRUE(std::regex_search(finished.out,
                                  std::regex("\rreplay 0:00\\.[0-3]/0:00\\.4 [0-9]+% \\[#*-*\\]; "
                                             "sent [0-9]+, [0-9.]+/s")))
        << finished.out;
    EXPECT_NE(finished.out.find("\rreplay ended at 0:00.4, holding the last pose; sent "),
              std::string::npos)
        << finished.out;
    // The summary ends in \r\n because the terminal turns each newline into that pair; through a
    // pipe it would be a plain \n.
    EXPECT_NE(
        finished.out.find("; replay ended at 0:00.4; heights: above sea level, as written\r\n"),
        std::string::npos)
        << finished.out;
}

TEST(PoseSendCli, OrbitPointsLieOnTheCircleWithMatchingBankAndHeading) {
    struct Case {
        std::vector<std::string> arguments;
        double latitude, longitude, radius, altitude, speed;
    };
    // The first row gives a centre and nothing else, so 1500 m, 300 m and 60 m/s are the program's
    // defaults. The second sets them all, in the southern hemisphere, and lowers the rate to 200
    // so that its 40 poses cover 0.2 s of flight.
    const Case cases[] = {
        {{"--orbit", "47.26", "11.35"}, 47.26, 11.35, 1500, 300, 60},
        {{"--orbit", "-33.946", "151.177", "--radius", "800", "--altitude", "1200", "--speed", "40",
          "--rate", "200"},
         -33.946,
         151.177,
         800,
         1200,
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        Receiver receiver;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(),
                         {"--to", receiver.destination(), "--count", "40", "--quiet"});
        Finished finished = runPoseSend(arguments);
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;

        Point centre = earthCentred(c.latitude, c.longitude, c.altitude);
        // Bank of a coordinated level turn, atan(v² / (g r)): 40 m/s at 800 m gives 1600 / 7845.3
        // = 0.204, about 11.5 degrees.
        double bank = std::atan(c.speed * c.speed / (9.80665 * c.radius)) / kDegree;
        std::optional<double> previousBearing;
        for (const std::string& datagram : receiver.receiveAll(40)) {
            SCOPED_TRACE(datagram);
            std::vector<double> v = readDatagram(datagram);
            Point here = earthCentred(v[3], v[4], v[5]);
            // The distance is taken between earth-centred points at the same altitude, so it tests
            // the latitude and longitude together; a metre of slack covers the curve of the earth.
            EXPECT_NEAR(distance(centre, here), c.radius, 1.0);
            EXPECT_EQ(v[5], c.altitude);
            EXPECT_EQ(v[1], 0);
            EXPECT_NEAR(v[0], bank, 1e-9);
            double fromCentre = bearing(c.latitude, c.longitude, here);
            // On a clockwise circle the path is at right angles to the line from the centre: due
            // north of it, at bearing 0, the aircraft flies east, heading 90.
            EXPECT_NEAR(angleDifference(v[2], fromCentre + 90), 0, 0.1);
            if (previousBearing) {  // clockwise: the bearing from the centre never falls back
                EXPECT_GE(angleDifference(fromCentre, *previousBearing), 0);
            }
            previousBearing = fromCentre;
        }
    }
}

TEST(PoseSendCli, SummaryLineButNoStatusWhenNotOnATerminal) {
    Receiver receiver;
    Finished finished = runPoseSend({"--to", receiver.destination(), "--count", "3", "--rate",
                                     "100", "0", "0", "298", "37.6188", "-122.375", "4"});
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.out.rfind("sent 3 poses to " + receiver.destination() + " in ", 0), 0u)
        << finished.out;
    // A carriage return is what redraws the status line, so its absence shows that no status went
    // into the pipe; the single newline below shows that the summary is alone.
    EXPECT_EQ(finished.out.find('\r'), std::string::npos);
    EXPECT_EQ(std::count(finished.out.begin(), finished.out.end(), '\n'), 1);
}

// What cannot be written is a failure, not a quiet success.
TEST(PoseSendCli, FullStandardOutputIsAFailure) {
    Receiver receiver;
    const std::vector<std::string> sending = {
        "--to", receiver.destination(), "--count", "2", "0", "0", "298", "37.6188", "-122.375",
        "4"};
    // Sending, help and version each print to standard output at some point, and each has to
    // notice that the write failed.
    for (const std::vector<std::string>& arguments :
         {sending, std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
        SCOPED_TRACE(arguments.front());
        Launch launch;
        launch.arguments = arguments;
        // On Linux a write to /dev/full fails with "no space left on device", which stands in for
        // a full disk.
        launch.stdoutPath = "/dev/full";
        Finished finished = run(launch);
        EXPECT_EQ(finished.exitStatus, 1);
        EXPECT_EQ(finished.err,
                  "pose-send: cannot write to standard output: No space left on device\n");
    }
    // The failure belongs to the summary alone: both datagrams were sent before it, and the
    // receiver still holds them.
    EXPECT_EQ(receiver.receiveAll(2).size(), 2u) << "the poses go out before the summary";
}

TEST(PoseSendCli, LiveStatusOnATerminalUnlessQuiet) {
    Receiver receiver;
    Launch launch;
    launch.terminal = true;
    // 0.8 s gives the status time to be drawn while poses are going out, and 100 a second keeps
    // the run small.
    launch.arguments = {"--to",       receiver.destination(),
                        "--duration", "0.8",
                        "--rate",     "100",
                        "0",          "0",
                        "298",        "37.6188",
                        "-122.375",   "4"};
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.out;
    EXPECT_NE(finished.out.find("\rsent "), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find(" a second, "), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find(" poses to " + receiver.destination() + " in "), std::string::npos)
        << finished.out;

    // The same launch with one more option, so --quiet is the only difference between the two
    // runs.
    launch.arguments.push_back("--quiet");
    finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.out;
    // On a terminal out holds both streams, so an empty text means that neither the status nor the
    // summary nor an error was printed.
    EXPECT_EQ(finished.out, "");
}

TEST(PoseSendCli, InterruptOrTerminateEndsCleanlyWithTheSummary) {
    for (int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(number));
        Receiver receiver;
        Launch launch;
        launch.arguments = {
            "--to", receiver.destination(), "--rate", "50", "0", "0", "298", "37.6188", "-122.375",
            "4"};
        Child child(launch);
        // Waits until the program is sending, so the signal meets it at work and not during its
        // start. If nothing comes, the test leaves here and the destructor of child ends the
        // process.
        ASSERT_TRUE(receiver.receive()) << "nothing sent before the signal";
        child.signal(number);
        Finished finished = child.finish();
        // A process killed by the signal would give 130 or 143, so 0 together with the summary
        // means that pose-send caught it and finished its work.
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_EQ(finished.out.rfind("sent ", 0), 0u) << finished.out;
        EXPECT_NE(finished.out.find(" to " + receiver.destination() + " in "), std::string::npos)
            << finished.out;
    }
}

// In a network namespace of its own even loopback is down, so the first send fails.
TEST(PoseSendCli, SendFailureIsReportedNotACrash) {
    const std::string unshare = POSE_UNSHARE;
    if (unshare.empty()) {
        GTEST_SKIP() << "unshare(1) was not found when the build was configured";
    }
    // Tries the namespace with a command that does nothing else. Where the user may not create
    // one, the test is skipped, because the failure would say nothing about pose-send.
    Launch probe;
    probe.program = unshare;
    probe.arguments = {"-n", "true"};
    Finished probed = run(probe);
    if (probed.exitStatus != 0) {
        GTEST_SKIP() << "no network namespace for this user: " << probed.err;
    }

    Launch launch;
    launch.program = unshare;
    launch.arguments = {"-n", POSE_SEND_PATH, "--to",    "127.0.0.1:49003", "--count", "3", "0",
                        "0",  "298",          "37.6188", "-122.375",        "4"};
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 1);
    // Just the beginning is compared; the system's own words for the error follow and depend on
    // the kernel.
    EXPECT_EQ(finished.err.rfind("pose-send: Send failed (sendto()): ", 0), 0u) << finished.err;
    EXPECT_EQ(finished.out, "");
}

// The datagram keeps its "." where the user's locale writes numbers with a comma.
TEST(PoseSendCli, DecimalPointInACommaLocale) {
    const std::string localedef = POSE_LOCALEDEF;
    ASSERT_FALSE(localedef.empty() || std::string(POSE_LOCALE_PROGRAM).empty())
        << "localedef or locale was not found when the build was configured; they come with "
           "the C library (Debian package libc-bin, with the locale sources in package "
           "locales) and are needed to make and check a comma-decimal locale";
    // A directory of this run's own, so that runs side by side do not write into each other.
    std::filesystem::create_directories(POSE_LOCALE_DIR);
    std::string directory = POSE_LOCALE_DIR "/run-XXXXXX";
    ASSERT_NE(mkdtemp(directory.data()), nullptr) << std::strerror(errno);
    // A local type whose destructor removes the directory, so it goes away on each path out of the
    // test, including the return hidden in a failed ASSERT. It is created only after mkdtemp() has
    // filled in the name it copies.
    struct RemoveAfterwards {
        std::string path;
        ~RemoveAfterwards() { std::filesystem::remove_all(path); }
    } removeAfterwards{directory};
    Launch generate;
    generate.program = localedef;
    generate.arguments = {"-i", "de_DE", "-f", "UTF-8", directory + "/de_DE.UTF-8"};
    Finished generated = run(generate);
    struct stat numeric {};
    // The test is decided by whether the numeric part of the locale exists. The status of
    // localedef is shown in the message but not judged.
    ASSERT_EQ(stat((directory + "/de_DE.UTF-8/LC_NUMERIC").c_str(), &numeric), 0)
        << "localedef could not make de_DE.UTF-8 (status " << generated.exitStatus
        << "): " << generated.out << generated.err;

    // Prove that a child given this environment reads numbers with a comma, or the test
    // would show nothing.
    const std::vector<std::string> environment = {"LOCPATH=" + directory, "LC_ALL=de_DE.UTF-8"};
    // Asks the locale program itself, started with the same environment as pose-send below.
    // LOCPATH sends the C library to the directory just made, and LC_ALL selects the locale in it.
    Launch query;
    query.program = POSE_LOCALE_PROGRAM;
    query.arguments = {"-k", "decimal_point"};
    query.environment = environment;
    Finished queried = run(query);
    ASSERT_EQ(queried.out, "decimal_point=\",\"\n")
        << "the generated locale does not load: " << queried.err;

    Receiver receiver;
    Launch launch;
    launch.environment = environment;
    launch.arguments = {"--to",     receiver.destination(),
                        "--count",  "2",
                        "0.5",      "-1.25",
                        "298.5",    "37.6188",
                        "-122.375", "4.75"};
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    // The arguments are typed with a point as well, so both directions are tested: reading 298.5
    // under this locale and writing it again.
    EXPECT_EQ(receiver.receiveAll(2),
              (std::vector<std::string>(2, "0.5 -1.25 298.5 37.6188 -122.375 4.75")));
}

// --live: a program's poses relayed. The relay's own port is one the test found free.
std::uint16_t FreeUdpPort() {
    // Binds port 0 to be given a free number and closes the socket again, so that the child can
    // bind that number itself.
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

// Opens a socket for one datagram and closes it again. The result of sendto() is not reported:
// before the relay has bound its port nothing is there to take the datagram, so callers who need
// it to arrive send again.
void SendDatagram(std::uint16_t port, const std::string& text) {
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
bool RelayedUntilSeen(std::uint16_t port, const std::string& pose, Receiver& receiver) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        SendDatagram(port, pose);
        // Waits up to 20 ms for a first datagram and then takes what else is queued without
        // waiting. At 200 a second older poses keep coming in, and draining them keeps the test
        // from falling behind before it sends again.
        for (std::optional<std::string> got = receiver.receive(20); got;
             got = receiver.receive(0)) {
            if (*got == pose) {
                return true;
            }
        }
    }
    return false;
}

TEST(PoseSendLive, RelaysDatagramsCountsBadOnesAndTimesOutInSilence) {
    Receiver receiver;
    // Chosen before the launch, because the child has to be told the number and the test has to
    // send there.
    std::uint16_t port = FreeUdpPort();
    Launch launch;
    launch.arguments = {
        "--to", receiver.destination(), "--live", "udp:" + std::to_string(port), "--rate",
        "200",  "--live-timeout",       "1"};
    Child child(launch);
    // The pose is repeated until it comes back, which also waits for the child to start and bind
    // its port.
    ASSERT_TRUE(RelayedUntilSeen(port, "0 0 298 37.6188 -122.375 4", receiver));
    // Three ways not to be a pose: six fields that are not numbers, a latitude of 91 degrees, and
    // a terminal escape sequence. They are counted together, but only the first is quoted in a
    // warning.
    for (const char* bad : {"a b c d e f", "0 0 0 91 11 600", "\x1b[2J"}) {
        SendDatagram(port, bad);
    }
    // Sent after the bad ones to the same port, so once this pose is relayed they have been
    // through the program too. Its elevation differs from the first pose's, which keeps a held
    // copy of that one from being mistaken for it.
    ASSERT_TRUE(RelayedUntilSeen(port, "0 0 298 37.6188 -122.375 100", receiver));
    // Then silence: the last pose is held until the time-out.
    std::optional<std::string> held = receiver.receive();
    ASSERT_TRUE(held);
    EXPECT_EQ(*held, "0 0 298 37.6188 -122.375 100");
    Finished finished = child.finish();
    EXPECT_EQ(finished.exitStatus, 1);
    const std::string warning = "pose-send: warning: udp:127.0.0.1:" + std::to_string(port) +
                                ": dropped a datagram that is not a pose the plug-in takes: "
                                "\"a b c d e f\"; further ones are dropped without a word and "
                                "counted in the status\n";
    EXPECT_EQ(finished.err.substr(0, warning.size()), warning) << finished.err;
    // The match stops after the 1 because the time measured may be a little over the limit; the
    // rest of the sentence is looked for separately.
    EXPECT_NE(finished.err.find("\npose-send: no input for 1"), std::string::npos) << finished.err;
    EXPECT_NE(finished.err.find(" s (--live-timeout 1 s)\n"), std::string::npos) << finished.err;
    // The escape character from the third bad datagram must not reach the user's terminal.
    EXPECT_EQ(finished.err.find("\x1b"), std::string::npos);
    EXPECT_NE(finished.out.find("; live from udp:127.0.0.1:" + std::to_string(port) + ": "),
              std::string::npos)
        << finished.out;
    EXPECT_NE(finished.out.find(" poses received"), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find(", 3 dropped, delay "), std::string::npos) << finished.out;
}

// Listening where it sends, or on the plug-in's port, would feed the sender its own poses.
TEST(PoseSendLive, PortsThatWouldFeedItselfAreRefusedAndNothingSent) {
    Receiver receiver;
    std::string receiverPort = receiver.destination().substr(receiver.destination().rfind(':') + 1);
    const std::string help = "Try 'pose-send --help' for more information.\n";
    struct Case {
        std::string source;
        std::string err;
    };
    const Case cases[] = {
        {"udp:49003",
         "pose-send: --live: port 49003 is the plug-in's own on this machine; listen on another, "
         "such as udp:49004, and have the program send there\n" +
             help},
        {"udp:" + receiverPort, "pose-send: --live: port " + receiverPort +
                                    " is where --to sends on this machine: pose-send would feed "
                                    "itself; listen on another port\n" +
                                    help},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Both runs send to the receiver, so the second row listens on the very port it would send
        // to. The program must find this out by itself, before it sends.
        Finished finished = runPoseSend({"--to", receiver.destination(), "--live", c.source});
        EXPECT_EQ(finished.exitStatus, 2);
        EXPECT_EQ(finished.err, c.err);
        EXPECT_EQ(finished.out, "");
        EXPECT_FALSE(receiver.receive(0)) << "sent despite the error";
    }
}

// A pipe the test writes into as a program would: a FIFO opened for reading and writing
// first, so that neither end waits for the other to open.
class Fifo {
  public:
    // The mode 0600 keeps the pipe to this user. Opening it for both directions means that a
    // reader exists at once, so this call returns without waiting and so does the child's open for
    // reading.
    Fifo() : path_(makeTempDirectory() + "/poses") {
        if (mkfifo(path_.c_str(), 0600) != 0) {
            throw std::runtime_error("mkfifo failed");
        }
        descriptor_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);  // the child gets no writer
    }
    // Closing twice is harmless, because closeWrite() marks the descriptor as gone.
    ~Fifo() { closeWrite(); }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;
    const std::string& path() const { return path_; }
    // Returns nothing because ASSERT_EQ leaves a function by a plain return. A failed or partial
    // write is recorded, but the calling test goes on.
    void write(const std::string& text) {
        ASSERT_EQ(::write(descriptor_, text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
    }
    // Closing is how a test says "end of input": the reader gets an end of file once no writer is
    // left, and this descriptor is the one writer.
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

// Collects each datagram on the way, the wanted one included, so that the caller can check
// afterwards what was sent in between. Gives none when the stream pauses for the full receive
// timeout.
std::optional<std::string> ReceiveUntil(Receiver& receiver, const std::string& wanted,
                                        std::vector<std::string>& seen) {
    for (std::optional<std::string> got = receiver.receive(); got; got = receiver.receive()) {
        seen.push_back(*got);
        if (*got == wanted) {
            return got;
        }
    }
    return std::nullopt;
}

TEST(PoseSendLive, StdinLinesAreSentAsTheyComeAndTheEndExits) {
    // Declared before the child, so it exists when the child opens it and is destroyed after the
    // child is gone.
    Fifo fifo;
    Receiver receiver;
    Launch launch;
    launch.stdinPath = fifo.path();
    launch.arguments = {"--to", receiver.destination(), "--live", "stdin", "--delay", "0", "--rate",
                        "200",  "--exit-at-end"};
    Child child(launch);
    const std::string first = "0 0 298 37.6188 -122.375 4";
    const std::string second = "1.5 -2 90 47.26 11.35 600";
    std::vector<std::string> seen;
    // The newline completes the line. The pipe stays open, so a program that waited for the end of
    // its input would send nothing and the next check would fail.
    fifo.write(first + "\n");
    ASSERT_TRUE(ReceiveUntil(receiver, first, seen)) << "the first line was not sent";
    // Still running on the first line: nothing waits for more input than a line.
    ASSERT_TRUE(receiver.receive());
    // The bad row is the second line of the stream, the number the warning has to give. The good
    // one behind it shows that the stream goes on after a mistake.
    fifo.write("0 0 abc 1 1 1\n" + second + "\n");
    ASSERT_TRUE(ReceiveUntil(receiver, second, seen)) << "the second line was not sent";
    // The child then sees the end of its input and leaves by --exit-at-end.
    fifo.closeWrite();
    Finished finished = child.finish();
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    // With --delay 0 each datagram is one of the lines as it was, never a blend.
    for (const std::string& datagram : seen) {
        EXPECT_TRUE(datagram == first || datagram == second) << datagram;
    }
    EXPECT_EQ(finished.err,
              "pose-send: warning: stdin:2: field 3 (heading): \"abc\" is not a number; further "
              "ones are dropped without a word and counted in the status\n");
    // Two lines were received although many datagrams went out: the count is of poses that came
    // in, not of repeats sent.
    EXPECT_NE(finished.out.find("; live from stdin: 2 poses received"), std::string::npos)
        << finished.out;
}

TEST(PoseSendLive, AStdinTableIsTimedByItsTimeColumnAndInterpolated) {
    std::string directory = makeTempDirectory();
    std::string path = writeFile(directory, "climb.csv",
                                 "time,lat,lon,alt,heading,pitch,roll\n"
                                 "0,47,11,1000,90,0,0\n"
                                 "0.5,47,11,1100,90,0,0\n"
                                 "1.0,47,11,1200,90,0,0\n");
    Receiver receiver;
    Launch launch;
    launch.stdinPath = path;
    launch.arguments = {
        "--to", receiver.destination(), "--live", "stdin", "--rate", "100", "--delay",
        "0.2",  "--exit-at-end"};
    // Taken around the whole run. The file is available at once, so a program that ignored the
    // time column would be done in far less than the second its rows span.
    auto started = std::chrono::steady_clock::now();
    Finished finished = run(launch);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(finished.err, "");
    // The whole input is there at once, yet the rows play a second apart from first to last.
    EXPECT_GE(seconds, 1.0);
    std::vector<double> elevations;
    for (std::optional<std::string> got = receiver.receive(0); got; got = receiver.receive(0)) {
        elevations.push_back(readDatagram(*got)[5]);
    }
    ASSERT_GT(elevations.size(), 50u);
    // The first and last datagrams carry the first and last rows unchanged, so no part of the
    // climb is lost to the delay at either end.
    EXPECT_EQ(elevations.front(), 1000);
    EXPECT_EQ(elevations.back(), 1200);
    EXPECT_TRUE(std::is_sorted(elevations.begin(), elevations.end()));
    // Counts poses whose height is in none of the three rows. Those can come only from
    // interpolation, while a stepped replay would give 0.
    std::size_t between = std::count_if(elevations.begin(), elevations.end(), [](double e) {
        return e != 1000 && e != 1100 && e != 1200;
    });
    EXPECT_GT(between, elevations.size() / 2) << "stepped instead of interpolated";
}

TEST(PoseSendLive, StatusOnATerminalShowsTheInputAndOneSummaryAtTheEnd) {
    std::string directory = makeTempDirectory();
    std::string path = writeFile(directory, "slow.csv",
                                 "t lat lon alt heading pitch roll\n"
                                 "0 47 11 1000 90 0 0\n"
                                 "0.4 47 11 1100 90 0 0\n"
                                 "0.8 47 11 1200 90 0 0\n"
                                 "# not a pose below\n"
                                 "x 47 11 1300 90 0 0\n");
    Receiver receiver;
    Launch launch;
    launch.terminal = true;
    launch.stdinPath = path;
    launch.arguments = {"--to", receiver.destination(), "--live", "stdin", "--rate",
                        "100",  "--exit-at-end"};
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.out;
    EXPECT_NE(finished.out.find("\rlive 2.5/s, "), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find(" in, 1 dropped, age "), std::string::npos) << finished.out;
    // The default delay is 1.5 times the median interval, as the help says: 1.5 * 0.4 s = 600 ms.
    EXPECT_NE(finished.out.find(", delay 600 ms; sent "), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find("pose-send: warning: stdin:6: "), std::string::npos)
        << finished.out;
    const std::string summary =
        "; live from stdin: 3 poses received (2.5 a second), 1 dropped, "
        "delay 0.600 s\r\n";
    // Guards the subtraction below, which would wrap around if the output were shorter than the
    // summary.
    ASSERT_GE(finished.out.size(), summary.size());
    // Compared at the very end of the output, so nothing may be drawn or printed after the
    // summary.
    EXPECT_EQ(finished.out.substr(finished.out.size() - summary.size()), summary) << finished.out;

    // The second run checks what --quiet removes, the status and the summary, and what it leaves,
    // the warning.
    launch.arguments.push_back("--quiet");
    finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.out;
    EXPECT_EQ(finished.out.find("\rlive"), std::string::npos) << finished.out;
    EXPECT_EQ(finished.out.find("; live from"), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find("pose-send: warning: stdin:6: "), std::string::npos)
        << "warnings go out even when quiet";
}

// A TCP server on an ephemeral port of 127.0.0.1 that serves one connection at a time, as a
// phone's NMEA app or an ADS-B decoder's port 30003 does.
class StreamServer {
  public:
    // Binds port 0 and reads back the number it was given. From listen() on, the kernel completes
    // connections by itself and keeps them waiting, so pose-send can connect before the test calls
    // accept().
    StreamServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The chain stops at the first step that fails, so errno still belongs to that step when
        // the message is made.
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) < 0 ||
            listen(listener_, 4) < 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
            throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
        }
        port_ = ntohs(address.sin_port);
    }
    // The connection is closed before the listener; drop() does nothing when no peer is connected.
    ~StreamServer() {
        drop();
        close(listener_);
    }
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    std::string source() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

    // Waits for pose-send to connect; false when it does not within the timeout.
    bool accept() {
        // A listening socket becomes readable when a connection waits, so the timed wait here
        // keeps ::accept() from blocking without a limit.
        pollfd entry{listener_, POLLIN, 0};
        if (poll(&entry, 1, kReceiveTimeoutMs) <= 0) {
            return false;
        }
        peer_ = ::accept(listener_, nullptr, nullptr);
        return peer_ >= 0;
    }
    void send(const std::string& text) {
        // MSG_NOSIGNAL turns a connection closed by the other side into an error return. Without
        // it SIGPIPE would end the whole test program.
        ASSERT_EQ(::send(peer_, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    // Ends the connection but not the listener, so pose-send can connect again to the same port.
    // May be called when there is none.
    void drop() {
        if (peer_ >= 0) {
            close(peer_);
            peer_ = -1;
        }
    }

  private:
    int listener_ = -1;
    // The connection now being served, or -1 between connections.
    int peer_ = -1;
    std::uint16_t port_ = 0;
};

// "MSG,3,...": an airborne position of `hex` at `feet`.
std::string AirbornePosition(const std::string& hex, const std::string& time, double latitude,
                             int feet) {
    // The commas hold the places of empty fields and must keep their number, since SBS-1 goes by
    // position. The longitude is fixed, and std::to_string() writes the latitude with six
    // decimals.
    return "MSG,3,1,1," + hex + ",1,2024/05/01," + time + ",2024/05/01," + time + ",," +
           std::to_string(feet) + ",,," + std::to_string(latitude) + ",-6.2,,,0,0,0,0\r\n";
}

// Reads datagrams until one at `elevation` comes; every elevation read is kept in `seen`.
bool ElevationArrives(Receiver& receiver, double elevation, std::vector<double>& seen) {
    // A held pose is repeated without end, so a timeout alone would not stop the search when the
    // wanted height never comes; the count does.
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
        // Heights converted from feet are compared within a centimetre: 35000 ft is 10668 m.
        if (std::abs(values[5] - elevation) < 0.01) {
            return true;
        }
    }
    return false;
}

// A phone's NMEA, dropped; then, on the same port, an ADS-B receiver's SBS-1 of two aircraft,
// dropped and back again: the poses follow each as it comes, and the last is held between.
TEST(PoseSendLive, FollowsNmeaThenOneAircraftOfSbsThroughDroppedConnections) {
    Receiver receiver;
    StreamServer server;
    Launch launch;
    // A delay of 0 sends positions as they come, without blending two of them, so a height in the
    // output belongs to a received position. The address is in lower case, while the stream writes
    // it in capitals.
    launch.arguments = {"--to",           receiver.destination(),
                        "--live",         server.source(),
                        "--aircraft",     "4ca2d1",
                        "--delay",        "0",
                        "--rate",         "200",
                        "--live-timeout", "2"};
    Child child(launch);
    std::vector<double> seen;
    ASSERT_TRUE(server.accept());
    std::ifstream nmea(std::string(POSE_FLIGHTS_DIR) + "/nmea-new-year.nmea", std::ios::binary);
    server.send(std::string(std::istreambuf_iterator<char>(nmea), {}));
    ASSERT_TRUE(ElevationArrives(receiver, 620, seen));
    // Closes the connection without a word, as an app that was stopped would. The next accept()
    // succeeds only if pose-send connects again by itself.
    server.drop();

    ASSERT_TRUE(server.accept());
    // Two aircraft, interleaved, as a receiver hears them.
    server.send(AirbornePosition("3C6444", "12:00:00.000", 51.47, 9000) +
                AirbornePosition("4CA2D1", "12:00:00.200", 53.4, 35000) +
                AirbornePosition("3C6444", "12:00:00.600", 51.48, 9025));
    // Forgets the heights of the NMEA part, so the check at the end sees what was sent from the
    // second connection on.
    seen.clear();
    ASSERT_TRUE(ElevationArrives(receiver, 35000 * 0.3048, seen));
    // Dropped: the last pose is held while pose-send connects again.
    server.drop();
    // Fifty datagrams at 200 a second are a quarter of a second without a connection, and each
    // must still carry the last height, 35000 ft = 10668 m.
    for (int i = 0; i < 50; ++i) {
        std::optional<std::string> held = receiver.receive();
        ASSERT_TRUE(held);
        EXPECT_NE(held->find(" 10668"), std::string::npos) << *held;
    }
    ASSERT_TRUE(server.accept());
    server.send(AirbornePosition("4CA2D1", "12:00:05.000", 53.41, 35500) +
                AirbornePosition("3C6444", "12:00:05.100", 51.49, 9050));
    ASSERT_TRUE(ElevationArrives(receiver, 35500 * 0.3048, seen));
    // The other aircraft flies at 9000 to 9050 ft, which is 2743 to 2758 m: neither the 620 m held
    // from the NMEA part nor above 10000 m. One pose of it would fail here.
    for (double elevation : seen) {
        EXPECT_TRUE(std::abs(elevation - 620) < 0.01 || elevation > 10000)
            << "a pose of the other aircraft was sent: " << elevation;
    }
    // Then silence: --live-timeout counts from the last position of that aircraft.
    Finished finished = child.finish();
    // Silence beyond the limit counts as a failure, unlike an end that the user asked for.
    EXPECT_EQ(finished.exitStatus, 1) << finished.err;
    EXPECT_NE(finished.err.find("pose-send: no input for 2"), std::string::npos) << finished.err;
    EXPECT_NE(finished.out.find("; live from " + server.source() + ": 5 poses received"),
              std::string::npos)
        << finished.out;
}

TEST(PoseSendLive, AnSbsStreamWithoutAircraftIsRefusedAndNothingSent) {
    Receiver receiver;
    StreamServer server;
    Launch launch;
    launch.arguments = {"--to", receiver.destination(), "--live", server.source()};
    Child child(launch);
    ASSERT_TRUE(server.accept());
    // The format shows only in the data, so a line has to arrive before pose-send can tell that
    // the stream may hold many aircraft and that it was not told which to follow.
    server.send(AirbornePosition("4CA2D1", "12:00:00.200", 53.4, 35000));
    Finished finished = child.finish();
    // Status 2, as for other mistakes in the command line: the missing option is the cause, not
    // the connection.
    EXPECT_EQ(finished.exitStatus, 2);
    EXPECT_NE(finished.err.find("pose-send: " + server.source() +
                                ": the stream is SBS-1 from an ADS-B receiver, which hears many "
                                "aircraft: follow one with --aircraft ADDRESS or --aircraft "
                                "CALLSIGN\n"),
              std::string::npos)
        << finished.err;
    EXPECT_FALSE(receiver.receive(0));
}

}  // namespace
