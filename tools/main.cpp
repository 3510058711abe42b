// pose-send: the process around the core: socket, clock, signals and terminal output.
#include <arpa/inet.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DatagramSocket.h"
#include "LiveSend.h"
#include "NetSocket.h"
#include "PoseSendError.h"
#include "PoseSource.h"
#include "SendSchedule.h"
#include "SocketException.h"
#include "SourceFromOptions.h"
#include "StatusText.h"

using namespace posesend;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int) {
    stopRequested = 1;
}

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the signal must cut a long wait short
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Seconds since construction on CLOCK_MONOTONIC, which no clock adjustment moves.
class MonotonicClock {
  public:
    MonotonicClock() { clock_gettime(CLOCK_MONOTONIC, &start_); }

    double elapsed() const {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec - start_.tv_sec) +
               static_cast<double>(now.tv_nsec - start_.tv_nsec) * 1e-9;
    }

    // Returns at `seconds` since the start, or earlier when a stop is requested; never early
    // on an error, which would send at once and flood the receiver.
    void sleepUntil(double seconds) const {
        constexpr long kNanosecondsPerSecond = 1000000000;
        // Far beyond any run, and far inside time_t: a later deadline is never reached.
        constexpr double kLongestWait = 1e12;
        seconds = std::clamp(seconds, 0.0, kLongestWait);
        auto whole = static_cast<time_t>(seconds);
        timespec due = start_;
        due.tv_sec += whole;
        due.tv_nsec += static_cast<long>((seconds - static_cast<double>(whole)) * 1e9);
        if (due.tv_nsec >= kNanosecondsPerSecond) {
            due.tv_sec += 1;
            due.tv_nsec -= kNanosecondsPerSecond;
        }
        for (;;) {
            int error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
            if (error == 0 || (error == EINTR && stopRequested)) {
                return;
            }
            if (error != EINTR) {
                throw PoseSendError(
                    PoseSendError::Kind::failure,
                    std::string("cannot wait for the next datagram: ") + std::strerror(error));
            }
        }
    }

  private:
    timespec start_{};
};

// The one-line live status, rewritten in place with '\r' on a terminal and absent otherwise.
class StatusLine {
  public:
    static constexpr double kRefreshInterval = 0.25;  // seconds

    explicit StatusLine(bool quiet) {
        if (!quiet) {
            stream_ = isatty(STDERR_FILENO) ? stderr : isatty(STDOUT_FILENO) ? stdout : nullptr;
        }
    }
    ~StatusLine() { clear(); }
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    void update(std::uint64_t sent, std::optional<double> rate, double elapsed,
                const std::optional<ReplayPosition>& replay) {
        if (stream_ == nullptr || elapsed < nextRefresh_) {
            return;
        }
        nextRefresh_ = elapsed + kRefreshInterval;
        show(FormatStatus(sent, rate, elapsed, replay));
    }

    // Shows `text` at once; the caller keeps to the refresh interval.
    void show(std::string text) {
        if (stream_ == nullptr) {
            return;
        }
        std::size_t shownWidth = text.size();
        text.resize(std::max(text.size(), width_), ' ');
        width_ = shownWidth;
        std::fprintf(stream_, "\r%s", text.c_str());
        std::fflush(stream_);
    }

    // Wipes the line so that what follows starts on a clean line.
    void clear() {
        if (stream_ != nullptr && width_ > 0) {
            std::fprintf(stream_, "\r%s\r", std::string(width_, ' ').c_str());
            std::fflush(stream_);
            width_ = 0;
        }
    }

  private:
    std::FILE* stream_ = nullptr;
    double nextRefresh_ = kRefreshInterval;  // the first rate is measured over a while
    std::size_t width_ = 0;
};

// Output lost on the way (a full disk, say) makes the run a failure. A closed pipe ends the
// process with SIGPIPE here, as it ends other tools.
void PrintToStandardOutput(const std::string& text) {
    errno = 0;
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        int error = errno;
        throw PoseSendError(PoseSendError::Kind::failure,
                            std::string("cannot write to standard output") +
                                (error != 0 ? std::string(": ") + std::strerror(error) : ""));
    }
}

// Resolves the host once, up front, so that a bad name is reported before anything is sent
// and the loop does not look the name up again for every datagram.
std::string ResolveHost(const std::string& host) {
    Ipv4AddressRecord record{};
    try {
        makeIpv4Address(host, 0, record);
    } catch (const SocketException&) {
        throw PoseSendError(PoseSendError::Kind::failure, "cannot resolve \"" + host + "\"");
    }
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &record.sin_addr, dotted, sizeof dotted);
    return dotted;
}

// --live: the poses of another program, relayed through the live timeline.
int RelayLive(const Options& options) {
    std::string address = ResolveHost(options.destination.host);
    std::uint16_t port = options.destination.port;
    std::unique_ptr<LiveInput> input = MakeLiveInput(options, IsThisMachine(address));
    DatagramSocket socket;
    Ipv4AddressRecord destination{};
    makeIpv4Address(address, port, destination);
    InstallStopHandlers();
    StatusLine status(options.quiet);
    MonotonicClock clock;
    LiveHost host;
    host.now = [&clock] { return clock.elapsed(); };
    host.sleepUntil = [&clock](double seconds) { clock.sleepUntil(seconds); };
    host.stopRequested = [] { return stopRequested != 0; };
    host.showStatus = [&status](const std::string& text) { status.show(text); };
    host.clearStatus = [&status] { status.clear(); };
    host.send = [&](const Pose& pose) {
        std::string text = FormatPoseText(pose);
        socket.sendDatagram(text.data(), static_cast<int>(text.size()), destination);
    };
    host.warn = [](const std::string& warning) {
        std::fprintf(stderr, "pose-send: warning: %s\n", warning.c_str());
    };
    host.summary = [&options](const std::string& summary) {
        if (!options.quiet) {
            std::printf("%s\n", summary.c_str());
        }
    };
    SendLive(options, *input, host);
    return 0;
}

int SendPoses(const Options& options) {
    if (options.mode == Mode::live) {
        return RelayLive(options);
    }
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    PoseSource source = MakeSource(options, warnings, notes);
    // Warnings are not status: they go out even with --quiet.
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "pose-send: warning: %s\n", warning.c_str());
    }
    std::string address = ResolveHost(options.destination.host);
    std::uint16_t port = options.destination.port;

    // Not connected: a connected UDP socket would report the plug-in's closed port (it is
    // closed for part of every cycle) as an error on the next send.
    DatagramSocket socket;
    InstallStopHandlers();

    SendSchedule schedule(options.rate, options.count, options.duration);
    StatusLine status(options.quiet);
    MonotonicClock clock;
    double firstSend = 0;
    double lastSend = 0;
    std::optional<ReplayPosition> replay;
    while (!schedule.done() && !stopRequested) {
        clock.sleepUntil(schedule.deadline());
        if (stopRequested) {
            break;
        }
        double now = clock.elapsed();
        SourcePose next = source.poseFor(schedule.sent(), now);
        replay = next.replay;
        std::string text = SendablePoseText(next.pose);
        socket.sendDatagram(text.data(), static_cast<int>(text.size()), address, port);
        if (schedule.sent() == 0) {
            firstSend = now;
        }
        lastSend = now;
        schedule.advance(now);
        status.update(schedule.sent(), MeasuredRate(schedule.sent(), firstSend, lastSend), now,
                      replay);
        if (replay && replay->ended && options.exitAtEnd) {
            break;
        }
    }
    double elapsed = clock.elapsed();
    status.clear();
    if (!options.quiet) {
        std::string destination = options.destination.host + ":" + std::to_string(port);
        PrintToStandardOutput(FormatSummary(schedule.sent(), destination, elapsed,
                                            MeasuredRate(schedule.sent(), firstSend, lastSend),
                                            replay, notes) +
                              "\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Take the user's locale as any program does; the datagram text never depends on it.
    std::setlocale(LC_ALL, "");
    try {
        CommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        switch (commandLine.action) {
            case Action::help:
                PrintToStandardOutput(HelpText());
                return 0;
            case Action::version:
                PrintToStandardOutput(VersionText());
                return 0;
            case Action::send:
                break;
        }
        return SendPoses(commandLine.options);
    } catch (const PoseSendError& error) {
        std::fprintf(stderr, "pose-send: %s\n", error.what());
        if (error.kind() == PoseSendError::Kind::usage) {
            std::fputs("Try 'pose-send --help' for more information.\n", stderr);
        }
        return error.exitStatus();
    } catch (const SocketException& error) {
        std::fprintf(stderr, "pose-send: %s\n", error.what());
        return kExitFailure;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pose-send: %s\n", error.what());
        return kExitFailure;
    }
}
