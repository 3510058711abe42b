#include "LiveTimeline.h"

#include <algorithm>
#include <vector>

#include "Timeline.h"

namespace posesend {

LiveTimeline::LiveTimeline(std::optional<double> fixedDelay, bool stampsFollowClock)
    : fixedDelay_(fixedDelay), stampsFollowClock_(stampsFollowClock) {
    if (fixedDelay_) {
        delay_ = *fixedDelay_;
        delaySettled_ = true;
    }
}

std::optional<double> LiveTimeline::medianInterval() const {
    if (intervals_.empty()) {
        return std::nullopt;
    }
    std::vector<double> sorted(intervals_.begin(), intervals_.end());
    auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    if (sorted.size() % 2 == 1) {
        return *middle;
    }
    double below = *std::max_element(sorted.begin(), middle);
    return (below + *middle) / 2;
}

double LiveTimeline::targetDelay() const {
    if (fixedDelay_) {
        return *fixedDelay_;
    }
    std::optional<double> median = medianInterval();
    return median ? std::clamp(kDelayPerInterval * *median, kMinDelay, kMaxDelay) : kMinDelay;
}

std::optional<double> LiveTimeline::inputRate() const {
    if (intervals_.empty()) {
        return std::nullopt;
    }
    double sum = 0;
    for (double interval : intervals_) {
        sum += interval;
    }
    return sum > 0 ? std::optional<double>(static_cast<double>(intervals_.size()) / sum)
                   : std::nullopt;
}

double LiveTimeline::silence(double now, double since) const {
    if (!lastArrival_) {
        return now - since;
    }
    return now - std::max(*lastArrival_, lastDue_.value_or(*lastArrival_));
}

void LiveTimeline::add(double arrival, const Pose& pose, std::optional<double> stamp,
                       bool restart) {
    ++received_;
    lastArrival_ = arrival;
    double due = arrival;
    if (stamp) {
        // A stamp that goes back starts a new stream; one that lags far behind the clock (or
        // runs far ahead of it, when stamps follow the clock) is mapped afresh, so that the
        // aircraft neither waits for its past nor freezes until its future.
        double mapped = anchorLocal_ + (*stamp - anchorStamp_.value_or(*stamp));
        restart = restart || !anchorStamp_ || *stamp < lastStamp_ ||
                  mapped < arrival - kMaxStampLag ||
                  (stampsFollowClock_ && mapped > arrival + kMaxStampLag);
        if (restart) {
            anchorStamp_ = *stamp;
            anchorLocal_ = arrival;
        }
        lastStamp_ = *stamp;
        due = anchorLocal_ + (*stamp - *anchorStamp_);
    }
    // A pose due no later than the newest replaces what was queued from there on: two at the
    // same instant, or a stream that started again.
    while (!samples_.empty() && samples_.back().due >= due) {
        samples_.pop_back();
    }
    if (lastDue_ && due > *lastDue_) {
        intervals_.push_back(due - *lastDue_);
        if (intervals_.size() > kDelayIntervals) {
            intervals_.pop_front();
        }
    }
    lastDue_ = due;
    samples_.push_back({due, pose});
}

std::optional<LivePose> LiveTimeline::poseAt(double now) {
    if (samples_.empty()) {
        return std::nullopt;
    }
    double target = targetDelay();
    if (!delaySettled_) {
        // Until the second pose the first is held whatever the delay, so the first known
        // delay is taken as it is.
        if (!intervals_.empty()) {
            delay_ = target;
            delaySettled_ = true;
        }
    } else if (lastQuery_) {
        double step = kDelaySlewRate * std::max(now - *lastQuery_, 0.0);
        delay_ += std::clamp(target - delay_, -step, step);
    }
    lastQuery_ = now;

    double played = now - delay_;
    // Only the last pose at or before the played instant is needed from the past.
    while (samples_.size() > 1 && samples_[1].due <= played) {
        samples_.pop_front();
    }
    const Sample& first = samples_.front();
    holdingNewest_ = samples_.size() == 1 && played >= first.due;
    if (samples_.size() == 1 || played <= first.due || delay_ == 0) {
        return LivePose{first.pose, std::max(now - first.due, 0.0)};
    }
    const Sample& next = samples_[1];
    double fraction = (played - first.due) / (next.due - first.due);
    return LivePose{InterpolatePose(first.pose, next.pose, fraction), delay_};
}

}  // namespace posesend
