// pose-send: the process around the send loop: the socket, the terminal's status line, the
// summary on standard output. The platform's entry point, clock, stop requests and terminal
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
#include "FanOut.h"
#include "FlightExport.h"
#include "FlightInfo.h"
#include "HelpText.h"
#include "KeyInput.h"
#include "LiveSettings.h"
#include "LiveSources.h"
#include "LiveTicks.h"
#include "ManualText.h"
#include "NetSocket.h"
#include "PageSend.h"
#include "PoseSendError.h"
#include "PoseSource.h"
#include "PoseTicks.h"
#include "RecordingFile.h"
#include "SendLoop.h"
#include "SenderProcess.h"
#include "SocketException.h"
#include "SocketFailures.h"
#include "SocketPlatform.h"
#include "SourceFromOptions.h"
#include "StatusText.h"

using namespace posesend;

namespace {

// The one-line status, rewritten in place with '\r' on a terminal and absent otherwise.
class StatusLine {
  public:
    static constexpr int kAssumedColumns = 80;  // of a terminal that does not say

    explicit StatusLine(bool quiet) {
        if (!quiet) {
            stream_ = StatusStream();
        }
    }
    ~StatusLine() { clear(); }
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // Shows `text` at once, as much of it as the terminal's width leaves room for; the send
    // loop keeps to its refresh interval.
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
    std::size_t width_ = 0;
};

void Warn(const std::string& warning) {
    std::fprintf(stderr, "pose-send: warning: %s\n", warning.c_str());
}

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

// What the options ask to send: the input --live asks for, bound before anything is sent, or
// the pose, orbit or file (read whole, its warnings shown) before the hosts are looked up.
struct WhatToSend {
    std::unique_ptr<LiveInput> input;
    std::optional<PoseSource> source;
    std::vector<std::string> notes;
    std::vector<FanOutDestination> destinations;  // resolved, in the order given
};

std::vector<FanOutDestination> ResolveDestinations(const Options& options) {
    std::vector<FanOutDestination> resolved;
    for (const Destination& destination : options.destinations) {
        resolved.push_back({destination.host + ":" + std::to_string(destination.port),
                            ResolveHost(destination.host), destination.port});
    }
    return resolved;
}

WhatToSend Prepare(const Options& options) {
    WhatToSend what;
    if (options.mode == Mode::live) {
        what.destinations = ResolveDestinations(options);
        // The relay must not listen where it sends, to any of its destinations.
        for (std::size_t i = 1; i < what.destinations.size(); ++i) {
            CheckLivePort(options.live, what.destinations[i].port,
                          IsThisMachine(what.destinations[i].address));
        }
        what.input = MakeLiveInput(options, IsThisMachine(what.destinations.front().address));
        return what;
    }
    std::vector<std::string> warnings;
    what.source = MakeSource(options, warnings, what.notes);
    // Warnings are not status: they go out even with --quiet.
    for (const std::string& warning : warnings) {
        Warn(warning);
    }
    what.destinations = ResolveDestinations(options);
    return what;
}

int SendPoses(const Options& options) {
    if (options.info) {
        PrintToStandardOutput(FlightInfoText(options));
        return 0;
    }
    if (options.ui) {
        return ServeThePage(options);
    }
    if (!options.writePath.empty()) {
        WriteFlightOut(options, Warn);
        return 0;
    }
    WhatToSend what = Prepare(options);
    // Every address made once, not looked up again for every datagram.
    FanOut destinations(what.destinations, Warn);
    StopRequests stop;
    StatusLine status(options.quiet);
    PacingClock clock(stop);

    SendHost host;
    host.now = [&clock] { return clock.elapsed(); };
    host.sleepUntil = [&clock](double seconds) { clock.sleepUntil(seconds); };
    host.stopRequested = [&stop] { return stop.requested(); };
    host.send = [&destinations](const Pose& pose) { destinations.send(SendablePoseText(pose)); };
    host.showStatus = [&status](const std::string& text) { status.show(text); };
    host.clearStatus = [&status] { status.clear(); };
    host.warn = Warn;
    host.summary = [&options](const std::string& summary) {
        if (!options.quiet) {
            PrintToStandardOutput(summary + "\n");
        }
    };
    SendSettings settings{options.rate, options.count, options.duration, {}, [&destinations] {
                              return destinations.names();
                          }};

    // Made before the ticks that read it, so that it outlives them.
    std::unique_ptr<KeyInput> keys;
    std::unique_ptr<SendTicks> ticks;
    if (what.input) {
        ticks = std::make_unique<LiveTicks>(*what.input, options.live, options.exitAtEnd, host.now);
    } else {
        auto replay = std::make_unique<PoseTicks>(std::move(*what.source), options.exitAtEnd,
                                                  std::move(what.notes));
        // Keys steer a replay from a terminal; standard input that holds the file does not.
        if (replay->replayClock() != nullptr && !options.noKeys && options.filePath != "-") {
            keys = std::make_unique<KeyInput>();
            if (keys->reading()) {
                replay->steerWith([&keys] { return keys->take(); });
            }
        }
        ticks = std::move(replay);
    }
    // Made before the loop and finished after it, and at whatever ends it, so that the rows
    // sent are kept.
    std::optional<RecordingFile> recording;
    if (!options.recordPath.empty()) {
        recording.emplace(options.recordPath, options.recordRate, options.force);
        host.sent = [&recording](double now, const Pose& pose) { recording->add(now, pose); };
    }
    RunSendLoop(*ticks, settings, host);
    if (recording) {
        recording->finish();
    }
    return 0;
}

// --help, or --help TOPIC: a topic of the manual built in.
std::string HelpFor(const std::string& topic) {
    if (topic.empty()) {
        return HelpText();
    }
    if (std::optional<std::string> text = HelpTopicText(topic, BuiltInManual())) {
        return *text;
    }
    std::string topics;
    for (std::string_view name : HelpTopicNames()) {
        topics += (topics.empty() ? "" : ", ") + std::string(name);
    }
    throw PoseSendError(PoseSendError::Kind::usage,
                        "--help: no topic " + Quoted(topic) + "; the topics are " + topics);
}

}  // namespace

int posesend::RunPoseSend(const std::vector<std::string>& arguments) {
    // Take the user's locale as any program does; the datagram text never depends on it.
    std::setlocale(LC_ALL, "");
    try {
        CommandLine commandLine = ParseCommandLine(arguments);
        switch (commandLine.action) {
            case Action::help:
                PrintToStandardOutput(HelpFor(commandLine.helpTopic));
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
