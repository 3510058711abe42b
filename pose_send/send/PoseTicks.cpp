#include "PoseTicks.h"

#include <utility>

#include "StatusText.h"

namespace posesend {

PoseTicks::PoseTicks(PoseSource source, bool exitAtEnd, std::vector<std::string> notes)
    : source_(std::move(source)),
      clock_(source_.replayClock()),
      exitAtEnd_(exitAtEnd),
      notes_(std::move(notes)) {}

Tick PoseTicks::tick(std::uint64_t index, double now) {
    double elapsed = now - start_;
    SourcePose next = clock_
                          ? source_.replayAt(clock_->instantAt(elapsed), clock_->endedAt(elapsed))
                          : source_.poseFor(index, elapsed);
    replay_ = next.replay;
    Tick tick;
    tick.pose = next.pose;
    return tick;
}

bool PoseTicks::over(double /*now*/) {
    return exitAtEnd_ && replay_ && replay_->ended;
}

std::string PoseTicks::status(const SendProgress& progress) {
    return FormatStatus(progress.sent, progress.rate, progress.elapsed, replay_);
}

std::string PoseTicks::summary(const SendProgress& /*progress*/) {
    return FormatReplaySummary(replay_, notes_);
}

}  // namespace posesend
