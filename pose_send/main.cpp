// pose-send: the sender around the core: the socket, the loop that paces the datagrams, the
// status line and the summary. The platform's entry point, clock, stop requests and terminal
// are in SenderProcessPosix.cpp and SenderProcessWindows.cpp.
#include <algorithm>
#include <clocale>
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
#include "SenderProcess.h"
#include "SocketException.h"
#include "SocketFailures.h"
#include "SocketPlatform.h"
#include "SourceFromOptions.h"
#include "StatusText.h"

using namespace posesend;

namespace {

// The one-line live status, rewritten in place with '\r' on a terminal and absent otherwise.
class StatusLine {
  public:
    static constexpr double kRefreshInterval = 0.25;  // seconds
    static constexpr int kAssumedColumns = 80;        // of a terminal that does not say

    explicit StatusLine(bool quiet) {
        if (!quiet) {
            stream_ = StatusStream();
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

    // Shows `text` at once, as much of it as the terminal's width leaves room for; the caller
    // keeps to the refresh interval.
    void show(const std::string& full) {
        if (stream_ == nullptr) {
            return;
        }
        // The last column stays free: a character there wraps the line on many terminals.
        int columns = TerminalColumns(stream_);
        std::string text = FitStatusLine(
            full, static_cast<std::size_t>(columns > 1 ? columns - 1 : kAssumedColumns - 1));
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
    return ResolvedAddress(host, "--to");
}

// --live: the poses of another program, relayed through the live timeline.
int RelayLive(const Options& options) {
    std::string address = ResolveHost(options.destination.host);
    std::unique_ptr<LiveInput> input = MakeLiveInput(options, IsThisMachine(address));
    DatagramSocket socket;
    Ipv4AddressRecord destination{};
    makeIpv4Address(address, options.destination.port, destination);
    StopRequests stop;
    StatusLine status(options.quiet);
    PacingClock clock(stop);
    LiveHost host;
    host.now = [&clock] { return clock.elapsed(); };
    host.sleepUntil = [&clock](double seconds) { clock.sleepUntil(seconds); };
    host.stopRequested = [&stop] { return stop.requested(); };
    host.showStatus = [&status](const std::string& text) { status.show(text); };
    host.clearStatus = [&status] { status.clear(); };
    host.send = [&](const Pose& pose) {
        std::string text = SendablePoseText(pose);
        socket.sendDatagram(text.data(), static_cast<int>(text.size()), destination);
    };
    host.warn = [](const std::string& warning) {
        std::fprintf(stderr, "pose-send: warning: %s\n", warning.c_str());
    };
    host.summary = [&options](const std::string& summary) {
        if (!options.quiet) {
            PrintToStandardOutput(summary + "\n");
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
    // closed for part of every cycle) as an error on the next send. The address is made once,
    // not looked up again for every datagram.
    DatagramSocket socket;
    Ipv4AddressRecord destination{};
    makeIpv4Address(address, port, destination);
    StopRequests stop;

    SendSchedule schedule(options.rate, options.count, options.duration);
    StatusLine status(options.quiet);
    PacingClock clock(stop);
    double firstSend = 0;
    double lastSend = 0;
    std::optional<ReplayPosition> replay;
    while (!schedule.done() && !stop.requested()) {
        clock.sleepUntil(schedule.deadline());
        if (stop.requested()) {
            break;
        }
        double now = clock.elapsed();
        SourcePose next = source.poseFor(schedule.sent(), now);
        replay = next.replay;
        std::string text = SendablePoseText(next.pose);
        socket.sendDatagram(text.data(), static_cast<int>(text.size()), destination);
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

int posesend::RunPoseSend(const std::vector<std::string>& arguments) {
    // Take the user's locale as any program does; the datagram text never depends on it.
    std::setlocale(LC_ALL, "");
    try {
        CommandLine commandLine = ParseCommandLine(arguments);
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
