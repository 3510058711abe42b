/*
 * Maps the sender's clock to an instant of the recording along a straight line from an anchor: a
 * recording instant and the clock reading it belongs to. Each change rebases first, so the time
 * already run keeps the old speed, loop and pause state. The line may run past the end; bounded()
 * holds or wraps it.
 */
#include "ReplayClock.h"

#include <algorithm>
#include <cmath>

namespace posesend {

ReplayClock::ReplayClock(double start, double end, double speed, bool loop, double now)
    : start_(start),
      end_(std::max(start, end)),
      speed_(speed),
      loop_(loop),
      anchorInstant_(start),
      anchorNow_(now) {}

double ReplayClock::unbounded(double now) const {
    return paused_ ? anchorInstant_ : anchorInstant_ + speed_ * (now - anchorNow_);
}

double ReplayClock::bounded(double instant) const {
    if (!(instant > start_)) {
        return start_;
    }
    if (!(instant > end_)) {
        return instant;
    }
    if (loop_ && end_ > start_) {
        // From 10 to 40, an instant of 75 is 65 in, 5 into the third lap: 15.
        return start_ + std::fmod(instant - start_, end_ - start_);
    }
    return end_;
}

double ReplayClock::instantAt(double now) const {
    return bounded(unbounded(now));
}

bool ReplayClock::endedAt(double now) const {
    return !loop_ && unbounded(now) >= end_;
}

void ReplayClock::rebase(double now) {
    anchorInstant_ = instantAt(now);
    anchorNow_ = now;
}

void ReplayClock::pauseOrResume(double now) {
    // Resuming moves anchorNow_ to the present, so the time spent paused is not played.
    rebase(now);
    paused_ = !paused_;
}

void ReplayClock::seekBy(double seconds, double now) {
    rebase(now);
    anchorInstant_ = bounded(anchorInstant_ + seconds);
}

void ReplayClock::seekTo(double instant, double now) {
    rebase(now);
    anchorInstant_ = bounded(instant);
}

void ReplayClock::setSpeed(double speed, double now) {
    rebase(now);
    speed_ = speed;
}

void ReplayClock::setLoop(bool loop, double now) {
    // Folds the laps run so far under the old setting; otherwise, turning the loop off could end
    // the replay at once.
    rebase(now);
    loop_ = loop;
}

}  // namespace posesend
