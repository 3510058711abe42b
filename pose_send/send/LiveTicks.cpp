/*
 * Relays poses from a running input to the send loop. The input is handed a shared mailbox; each
 * tick moves arrivals from it into the timeline, as many as there is room for, then asks the
 * timeline for the pose due now. Too long a silence ends the run, and its reason is kept until
 * finish throws it. The status line and the summary are both written from one status record, which
 * report refreshes first.
 */
#include "LiveTicks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "LiveSources.h"
#include "PoseSendError.h"
#include "TimeText.h"

namespace posesend {

namespace {

// Silence is shown once no pose has come for this long, or for three of the source's usual
// intervals when that is longer.
constexpr double kShownSilence = 1;  // seconds

}  // namespace

LiveTicks::LiveTicks(LiveInput& input, const LiveSettings& settings, bool exitAtEnd,
                     std::function<double()> clock)
    : input_(input),
      settings_(settings),
      exitAtEnd_(exitAtEnd),
      mailbox_(std::make_shared<LiveMailbox>(std::move(clock))),
      timeline_(settings.delay, LiveSourceOf(settings.kind).timing == LiveTiming::sourceClock) {
    status_.source = LiveSourceName(settings);
}

void LiveTicks::begin(double now) {
    // Set before the input starts, since the silence checks are measured with this time too.
    start_ = now;
    input_.start(mailbox_);
}

Tick LiveTicks::tick(std::uint64_t /*index*/, double now) {
    for (const LiveArrival& arrival : mailbox_->take(timeline_.room())) {
        timeline_.add(arrival.arrival, arrival.pose, arrival.stamp, arrival.restart);
    }
    Tick tick;
    tick.warnings = mailbox_->takeWarnings();
    tick.failure = mailbox_->failure();
    // A failure returns without asking for a pose, but the warnings taken above still go with it.
    if (tick.failure) {
        return tick;
    }
    if (std::optional<LivePose> live = timeline_.poseAt(now)) {
        tick.pose = live->pose;
        status_.age = live->age;
    }
    return tick;
}

bool LiveTicks::over(double now) {
    double quiet = timeline_.silence(now, start_);
    // An input that has ended is expected to be silent, so the timeout applies only while it has
    // not.
    if (settings_.timeout && quiet >= *settings_.timeout && !mailbox_->ended()) {
        timedOut_ = "no input for " + FormatSeconds(quiet) + " (--live-timeout " +
                    FormatSeconds(*settings_.timeout) + ")";
        return true;
    }
    // The zero count covers an input that ended without a single pose, where there is no newest
    // pose to wait for.
    return mailbox_->ended() && exitAtEnd_ &&
           (timeline_.holdingNewest() || timeline_.received() == 0);
}

void LiveTicks::report(const SendProgress& progress) {
    double now = progress.now;
    status_.inputRate = timeline_.inputRate();
    status_.received = timeline_.received();
    status_.dropped = mailbox_->dropped();
    status_.delay = timeline_.delay();
    status_.ended = mailbox_->ended() && timeline_.holdingNewest();
    double quiet = timeline_.silence(now, start_);
    // At 0.5 poses a second three intervals are 6 s, so silence shows after 6 s; at 10 a second
    // they are 0.3 s and the 1 s minimum applies.
    double shown = std::max(kShownSilence, status_.inputRate ? 3 / *status_.inputRate : 0);
    status_.silentFor = quiet > shown ? std::optional<double>(quiet) : std::nullopt;
    status_.condition = mailbox_->condition();
    status_.retryIn = mailbox_->retryIn();
    status_.following = mailbox_->following();
    status_.positionAge = timeline_.lastArrival()
                              ? std::optional<double>(now - *timeline_.lastArrival())
                              : std::nullopt;
    status_.sent = progress.sent;
}

std::string LiveTicks::status(const SendProgress& progress) {
    report(progress);
    return FormatLiveStatus(status_);
}

std::string LiveTicks::summary(const SendProgress& progress) {
    report(progress);
    return FormatLiveSummary(status_);
}

void LiveTicks::finish() {
    if (timedOut_) {
        throw PoseSendError(PoseSendError::Kind::failure, *timedOut_);
    }
}

}  // namespace posesend
