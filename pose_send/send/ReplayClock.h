// Where in the recording a replay is as the sender's clock runs, while it is paused, sought and
// sped up or slowed down as it plays.
#pragma once

namespace posesend {

// Recording seconds a second, from a thousandth to a thousand times as fast.
inline constexpr double kMinReplaySpeed = 0.001;
inline constexpr double kMaxReplaySpeed = 1000;

class ReplayClock {
  public:
    // A replay from `start` seconds into a recording that ends at `end`, at `speed` recording
    // seconds a second. `now` is the sender's clock, in seconds, at the first datagram.
    ReplayClock(double start, double end, double speed, bool loop, double now);

    // Seconds into the recording at `now`: from the start to the end, held at the end, or round
    // again from the start with a loop.
    double instantAt(double now) const;
    // Past the end without a loop: the last pose is held.
    bool endedAt(double now) const;
    bool paused() const { return paused_; }
    double speed() const { return speed_; }

    void pauseOrResume(double now);
    // A jump of the recording's instant by `seconds`, back when negative: past the end it holds
    // the end (or goes round with a loop), before the start it stops at the start.
    void seekBy(double seconds, double now);
    void seekTo(double instant, double now);
    void seekToStart(double now) { seekTo(start_, now); }
    void seekToEnd(double now) { seekTo(end_, now); }
    void setSpeed(double speed, double now);
    // Looping from now on, or not: the instant at `now` stays where it is.
    void setLoop(bool loop, double now);
    bool loops() const { return loop_; }

  private:
    double unbounded(double now) const;
    double bounded(double instant) const;
    // Takes the instant at `now` as the point the clock runs on from.
    void rebase(double now);

    double start_;
    double end_;
    double speed_;
    bool loop_;
    bool paused_ = false;
    double anchorInstant_;
    double anchorNow_;
};

}  // namespace posesend
