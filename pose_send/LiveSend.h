// The sender's loop for --live: the input's poses through the live timeline, one datagram at
// each tick of --rate, the status and the summary. The process around it (clock, pacing,
// signals, terminal, socket) comes from the caller, so the loop is the same on every system.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "LiveInput.h"
#include "LiveSources.h"

namespace posesend {

struct LiveHost {
    std::function<double()> now;  // seconds on a steady clock; called from the inputs' threads
    std::function<void(double)> sleepUntil;  // returns early when a stop is requested
    std::function<bool()> stopRequested;
    std::function<void(const std::string&)> showStatus;  // the status line, rewritten in place
    std::function<void()> clearStatus;
    std::function<void(const Pose&)> send;
    std::function<void(const std::string&)> warn;  // a line on standard error, even when quiet
    std::function<void(const std::string&)> summary;
};

// The input --live asks for, bound and ready. Throws PoseSendError: usage for a port it must
// not take, failure when it cannot listen.
std::unique_ptr<LiveInput> MakeLiveInput(const Options& options, bool destinationIsLocal);

// Runs until --count, --duration, a stop or the end of the input with --exit-at-end. Throws
// PoseSendError when the input fails, and (failure) after --live-timeout of silence.
void SendLive(const Options& options, LiveInput& input, const LiveHost& host);

}  // namespace posesend
