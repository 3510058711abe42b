#include "LiveSend.h"

#include <algorithm>
#include <optional>

#include "LiveSources.h"
#include "LiveText.h"
#include "LiveTimeline.h"
#include "PoseSendError.h"
#include "SendSchedule.h"
#include "StatusText.h"
#include "TimeText.h"

namespace posesend {

namespace {

constexpr double kStatusInterval = 0.25;  // seconds
// Silence is shown once no pose has come for this long, or for three of the source's usual
// intervals when that is longer.
constexpr double kShownSilence = 1;  // seconds

}  // namespace

std::unique_ptr<LiveInput> MakeLiveInput(const Options& options, bool destinationIsLocal) {
    LiveInputSettings settings;
    settings.live = options.live;
    settings.aircraft = options.aircraft;
    settings.heights = {options.heights, options.qnh, options.groundElevation,
                        options.elevationOffset};
    return MakeLiveInput(settings, options.destination.port, destinationIsLocal);
}

void SendLive(const Options& options, LiveInput& input, const LiveHost& host) {
    const LiveSettings& settings = options.live;
    auto mailbox = std::make_shared<LiveMailbox>(host.now);
    LiveTimeline timeline(settings.delay,
                          LiveSourceOf(settings.kind).timing == LiveTiming::sourceClock);
    LiveStatus status;
    status.source = LiveSourceName(settings);

    double start = host.now();
    input.start(mailbox);
    SendSchedule schedule(options.rate, options.count, options.duration);
    double period = 1 / options.rate;
    double nextWake = start;
    double nextStatus = start + kStatusInterval;
    double firstSend = 0;
    double lastSend = 0;
    std::optional<std::string> timedOut;
    auto report = [&](double now) {
        status.inputRate = timeline.inputRate();
        status.received = timeline.received();
        status.dropped = mailbox->dropped();
        status.delay = timeline.delay();
        status.ended = mailbox->ended() && timeline.holdingNewest();
        double quiet = timeline.silence(now, start);
        double shown = std::max(kShownSilence, status.inputRate ? 3 / *status.inputRate : 0);
        status.silentFor = quiet > shown ? std::optional<double>(quiet) : std::nullopt;
        status.condition = mailbox->condition();
        status.retryIn = mailbox->retryIn();
        status.following = mailbox->following();
        status.positionAge = timeline.lastArrival()
                                 ? std::optional<double>(now - *timeline.lastArrival())
                                 : std::nullopt;
        status.sent = schedule.sent();
    };
    while (!schedule.done() && !host.stopRequested()) {
        host.sleepUntil(nextWake);
        if (host.stopRequested()) {
            break;
        }
        double now = host.now();
        for (const LiveArrival& arrival : mailbox->take(timeline.room())) {
            timeline.add(arrival.arrival, arrival.pose, arrival.stamp, arrival.restart);
        }
        std::vector<std::string> warnings = mailbox->takeWarnings();
        if (!warnings.empty()) {
            host.clearStatus();
            for (const std::string& warning : warnings) {
                host.warn(warning);
            }
        }
        if (std::optional<PoseSendError> failure = mailbox->failure()) {
            input.stop();
            host.clearStatus();
            throw *failure;
        }

        std::optional<LivePose> live = timeline.poseAt(now);
        if (live) {
            host.send(live->pose);
            if (schedule.sent() == 0) {
                firstSend = now;
            }
            lastSend = now;
            schedule.advance(now);
            status.age = live->age;
        }
        // Before the first pose there is nothing to send: look again a period later.
        nextWake = std::max(schedule.deadline(), now + (live ? 0 : period));

        // --duration counts from the start, whether or not anything has come in.
        if (options.duration && now - start >= *options.duration) {
            break;
        }
        double quiet = timeline.silence(now, start);
        if (settings.timeout && quiet >= *settings.timeout && !mailbox->ended()) {
            timedOut = "no input for " + FormatSeconds(quiet) + " (--live-timeout " +
                       FormatSeconds(*settings.timeout) + ")";
            break;
        }
        if (mailbox->ended() && options.exitAtEnd &&
            (timeline.holdingNewest() || timeline.received() == 0)) {
            break;
        }
        if (now >= nextStatus) {
            nextStatus = now + kStatusInterval;
            report(now);
            host.showStatus(FormatLiveStatus(status));
        }
    }
    double end = host.now();
    input.stop();
    report(end);
    host.clearStatus();
    std::string destination =
        options.destination.host + ":" + std::to_string(options.destination.port);
    host.summary(FormatSummary(schedule.sent(), destination, end - start,
                               MeasuredRate(schedule.sent(), firstSend, lastSend)) +
                 FormatLiveSummary(status));
    if (timedOut) {
        throw PoseSendError(PoseSendError::Kind::failure, *timedOut);
    }
}

}  // namespace posesend
