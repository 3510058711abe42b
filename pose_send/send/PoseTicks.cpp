/*
 * Turns a pose source into the ticks of a send loop. When the source offers a clock, each tick
 * first adds up the time played, then lets pending keys steer the clock, and only then reads the
 * instant to send; otherwise the source is asked by index and elapsed time. The position of the
 * last tick is kept, and the end test, the status line and the summary work from it.
 */
#include "PoseTicks.h"

#include <algorithm>
#include <utility>

#include "StatusText.h"

namespace posesend {

namespace {

constexpr double kShortSeek = 10;  // seconds of the recording
constexpr double kLongSeek = 60;
constexpr double kHelpShownFor = 5;  // seconds

}  // namespace

bool SteerReplay(ReplayKey key, ReplayClock& clock, double elapsed) {
    switch (key) {
        case ReplayKey::pauseOrResume:
            clock.pauseOrResume(elapsed);
            return true;
        case ReplayKey::forward10:
            clock.seekBy(kShortSeek, elapsed);
            return true;
        case ReplayKey::back10:
            clock.seekBy(-kShortSeek, elapsed);
            return true;
        case ReplayKey::forward60:
            clock.seekBy(kLongSeek, elapsed);
            return true;
        case ReplayKey::back60:
            clock.seekBy(-kLongSeek, elapsed);
            return true;
        case ReplayKey::toStart:
            clock.seekToStart(elapsed);
            return true;
        case ReplayKey::toEnd:
            clock.seekToEnd(elapsed);
            return true;
        case ReplayKey::faster:
            // Doubling stops at kMaxReplaySpeed and the halving below at kMinReplaySpeed, however
            // often the key is pressed.
            clock.setSpeed(std::min(clock.speed() * 2, kMaxReplaySpeed), elapsed);
            return true;
        case ReplayKey::slower:
            clock.setSpeed(std::max(clock.speed() / 2, kMinReplaySpeed), elapsed);
            return true;
        case ReplayKey::normalSpeed:
            clock.setSpeed(1, elapsed);
            return true;
        case ReplayKey::quit:
        case ReplayKey::help:
            break;
    }
    return false;
}

// clock_ is made from source_, as the parameter has been moved from by then; this needs source_
// declared before clock_ in the class.
PoseTicks::PoseTicks(PoseSource source, bool exitAtEnd, std::vector<std::string> notes)
    : source_(std::move(source)),
      clock_(source_.replayClock()),
      exitAtEnd_(exitAtEnd),
      notes_(std::move(notes)) {}

// Needs a clock, so tick calls it only when clock_ holds one. Quit just sets a flag: later keys of
// the same batch still act, and this tick still gives a pose.
void PoseTicks::steer(double elapsed) {
    for (ReplayKey key : keys_()) {
        if (key == ReplayKey::quit) {
            quit_ = true;
        } else if (key == ReplayKey::help) {
            helpUntil_ = elapsed + kHelpShownFor;
        } else {
            SteerReplay(key, *clock_, elapsed);
        }
    }
}

Tick PoseTicks::tick(std::uint64_t index, double now) {
    double elapsed = now - start_;
    if (clock_) {
        // Counted before the keys act, at the speed and pause state that held since the last tick:
        // 0.5 s at speed 2 adds 1 recording second, and a seek adds nothing.
        if (!clock_->paused() && !clock_->endedAt(last_ - start_)) {
            played_ += clock_->speed() * (now - last_);
        }
        if (keys_) {
            steer(elapsed);
        }
    }
    last_ = now;
    SourcePose next = clock_
                          ? source_.replayAt(clock_->instantAt(elapsed), clock_->endedAt(elapsed))
                          : source_.poseFor(index, elapsed);
    replay_ = next.replay;
    // A replay of a row per datagram has no clock and keeps the defaults, speed 1 and not paused.
    if (replay_ && clock_) {
        replay_->speed = clock_->speed();
        replay_->paused = clock_->paused();
        if (keys_) {
            replay_->played = played_;
        }
    }
    Tick tick;
    tick.pose = next.pose;
    return tick;
}

bool PoseTicks::over(double /*now*/) {
    // replay_ comes from the last tick, so the end is seen only after a tick has given the final
    // pose.
    return quit_ || (exitAtEnd_ && replay_ && replay_->ended);
}

std::string PoseTicks::status(const SendProgress& progress) {
    // Help pressed at 12 s replaces the status until 17 s; pressing it again moves that limit on.
    if (helpUntil_ && progress.elapsed < *helpUntil_) {
        return std::string(kReplayKeysHelp);
    }
    return FormatStatus(progress.sent, progress.rate, progress.elapsed, replay_);
}

std::string PoseTicks::summary(const SendProgress& /*progress*/) {
    return FormatReplaySummary(replay_, notes_);
}

}  // namespace posesend
