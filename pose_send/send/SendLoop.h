// The sender's one loop, for a pose, an orbit, a replay and the live relay alike: at each tick
// of the schedule it asks what it sends (SendTicks) for the pose of that tick, sends it, shows
// the status line now and then, and at the end the summary. The process around it (the clock,
// the pacing, stop requests, the socket, the terminal) is the host's, so the loop is the same
// on every system and runs in tests on a clock the test controls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PoseSendError.h"
#include "PoseText.h"

namespace posesend {

struct SendHost {
    std::function<double()> now;  // seconds on a steady clock; called from the inputs' threads
    std::function<void(double)> sleepUntil;  // returns early when a stop is requested
    std::function<bool()> stopRequested;
    // One datagram: to every destination, each send's failure the host's to report or throw.
    std::function<void(const Pose&)> send;
    // After each send, when set: the pose that went out and when (a recording of the run).
    std::function<void(double now, const Pose&)> sent;
    std::function<void(const std::string&)> showStatus;  // the status line, rewritten in place
    std::function<void()> clearStatus;
    std::function<void(const std::string&)> warn;  // a line on standard error, even when quiet
    std::function<void(const std::string&)> summary;
};

struct SendSettings {
    double rate = 1;  // datagrams a second
    std::optional<std::uint64_t> count;
    std::optional<double> duration;  // seconds
    std::string destination;         // "127.0.0.1:49003", as the summary names it
    // When set, the destinations as the summary names them at the end, with what they refused.
    std::function<std::string()> destinations;
};

// Where a run stands, for the status line and the summary.
struct SendProgress {
    std::uint64_t sent = 0;
    std::optional<double> rate;  // measured, once two have gone out
    double now = 0;              // on the host's clock
    double elapsed = 0;          // seconds since the start
};

struct Tick {
    std::optional<Pose> pose;  // none while there is nothing to send: asked again a period later
    std::vector<std::string> warnings;     // shown before the pose goes out
    std::optional<PoseSendError> failure;  // the run stops with it, without a summary
};

// What a run sends, asked in this order: begin, then tick and over at each tick and status
// now and then, then stop (also when the run fails), summary and finish.
class SendTicks {
  public:
    virtual ~SendTicks() = default;

    // The run starts at `now` on the host's clock.
    virtual void begin(double now) = 0;
    // The tick of datagram `index` (the count sent so far), at `now`.
    virtual Tick tick(std::uint64_t index, double now) = 0;
    // After a tick: true when the run ends there (the end of a replay or an input with
    // --exit-at-end, a silence past --live-timeout).
    virtual bool over(double now) = 0;
    virtual std::string status(const SendProgress& progress) = 0;
    // The run is over: nothing more is received.
    virtual void stop() {}
    // What follows the sending's own summary: "; replay ended at 10:00.0", "; live from ...".
    virtual std::string summary(const SendProgress& progress) = 0;
    // After the summary: throws PoseSendError when the run ended as a failure (a timeout).
    virtual void finish() {}
};

// How often the status line is rewritten, from this long after the start: the first rate is
// measured over a while.
inline constexpr double kStatusInterval = 0.25;  // seconds

// Sends until the count, the duration, a stop request or the ticks' end. Throws what a tick
// fails with, what the host's functions throw, and what finish throws after the summary.
void RunSendLoop(SendTicks& ticks, const SendSettings& settings, const SendHost& host);

}  // namespace posesend
