// The poses of a live source as a function of time: each pose timed when it arrived (or by the
// source's own stamp), played a small delay behind, interpolated as a replay is, the newest
// held. It knows nothing of where the poses come from; the inputs feed it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>

#include "PoseText.h"

namespace posesend {

// The default delay is this many times the median interval of the recent arrivals, within
// kMinDelay and kMaxDelay: long enough that the next pose has nearly always come.
inline constexpr double kDelayPerInterval = 1.5;
inline constexpr std::size_t kDelayIntervals = 20;
inline constexpr double kMinDelay = 0.02;  // seconds
inline constexpr double kMaxDelay = 2;     // seconds
// How fast the default delay follows a source that changes its rate: the played instant runs
// at 0.9 to 1.1 times real time meanwhile, so that it never steps back or jumps ahead.
inline constexpr double kDelaySlewRate = 0.1;  // seconds of delay per second
// A stamped pose that falls further behind the local clock than this restarts the mapping of
// the stamps onto the clock, so that a stream that lags never freezes the aircraft.
inline constexpr double kMaxStampLag = 2;  // seconds
// Poses kept ahead of the played instant; a source that sends faster than they are played (a
// file piped in whole, timed by its stamps) waits for room.
inline constexpr std::size_t kMaxQueuedPoses = 65536;

struct LivePose {
    Pose pose;
    double age = 0;  // seconds from the instant it shows to now
};

class LiveTimeline {
  public:
    // With a fixed delay (seconds, 0 or more), or the default one when none is given. A delay
    // of 0 sends the newest pose as it is, without interpolation.
    // `stampsFollowClock`: the source's stamps keep pace with the local clock (a live stream's
    // receiver clock), so a stamp more than kMaxStampLag ahead of its arrival is a jump that
    // restarts the mapping too, not a pose to wait for.
    explicit LiveTimeline(std::optional<double> fixedDelay = std::nullopt,
                          bool stampsFollowClock = false);

    // A pose that arrived at `arrival` seconds on the local clock; `stamp` is the source's own
    // time of it in seconds, when the source tells one (rising from pose to pose).
    // `restart` maps the stamps onto the clock afresh from this pose (a new connection).
    void add(double arrival, const Pose& pose, std::optional<double> stamp = std::nullopt,
             bool restart = false);

    // The pose to send at `now` (never before the last call's `now`): none before the first
    // pose has arrived.
    std::optional<LivePose> poseAt(double now);

    // The delay in use, and the one it moves towards.
    double delay() const { return delay_; }
    double targetDelay() const;

    // Poses that can be added before the queue is full.
    std::size_t room() const {
        return kMaxQueuedPoses - std::min(samples_.size(), kMaxQueuedPoses);
    }

    std::size_t received() const { return received_; }
    std::optional<double> lastArrival() const { return lastArrival_; }
    // Seconds on the local clock since a pose last came or fell due, whichever is later: a
    // stamped pose that came early is not silence until its time has passed. From `since`
    // while none has come.
    double silence(double now, double since) const;
    // Poses a second over the recent arrivals; none until two have arrived.
    std::optional<double> inputRate() const;
    // True once the newest pose is the one being sent.
    bool holdingNewest() const { return holdingNewest_; }

  private:
    struct Sample {
        double due;  // seconds on the local clock
        Pose pose;
    };

    std::optional<double> medianInterval() const;

    std::optional<double> fixedDelay_;
    bool stampsFollowClock_;
    double delay_ = kMinDelay;
    bool delaySettled_ = false;  // set once the delay is known (a fixed one, or two arrivals)
    std::deque<Sample> samples_;
    std::deque<double> intervals_;  // the recent intervals between due times
    std::optional<double> lastDue_;
    std::optional<double> lastArrival_;
    std::optional<double> lastQuery_;
    // Where the source's stamps meet the local clock: due = anchorLocal_ + stamp - anchorStamp_.
    std::optional<double> anchorStamp_;
    double anchorLocal_ = 0;
    double lastStamp_ = 0;
    std::size_t received_ = 0;
    bool holdingNewest_ = false;
};

}  // namespace posesend
