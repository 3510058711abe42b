/*
 * Settles the times and the missing angles once, in the constructor, so that poseAt only has to
 * find the two rows around an instant and blend them.
 */
#include "Timeline.h"

#include <algorithm>
#include <utility>

#include "Angles.h"
#include "Attitude.h"

namespace posesend {

Pose InterpolatePose(const Pose& from, const Pose& to, double fraction) {
    if (fraction == 0) {
        return from;
    }
    auto linear = [&](double a, double b) { return a + (b - a) * fraction; };
    Pose pose;
    pose.roll = linear(from.roll, to.roll);
    pose.pitch = linear(from.pitch, to.pitch);
    pose.heading = Compass(from.heading + Wrapped(to.heading - from.heading) * fraction);
    pose.latitude = linear(from.latitude, to.latitude);
    // From 179 to -179 the difference of -358 wraps to 2, so a fraction of 0.75 gives 180.5,
    // wrapped to -179.5.
    pose.longitude = Wrapped(from.longitude + Wrapped(to.longitude - from.longitude) * fraction);
    pose.elevation = linear(from.elevation, to.elevation);
    return pose;
}

Timeline::Timeline(Recording recording, double rowInterval)
    : poses_(std::move(recording.poses)),
      times_(std::move(recording.times)),
      startEpoch_(recording.startEpoch) {
    if (times_.empty()) {
        times_.resize(poses_.size());
        for (std::size_t i = 0; i < times_.size(); ++i) {
            times_[i] = static_cast<double>(i) * rowInterval;
        }
    }
    // Needs the times filled in above; the flags are still readable, as only poses and times were
    // moved out.
    DeriveAttitude(times_, poses_,
                   {!recording.hasHeading, !recording.hasPitch, !recording.hasRoll});
}

Pose Timeline::poseAt(double seconds) const {
    // Negated so that a time that is not a number also gives the first pose.
    if (!(seconds > times_.front())) {
        return poses_.front();
    }
    if (seconds >= times_.back()) {
        return poses_.back();
    }
    // Both ends are dealt with above, so a row lies on either side. With times 0, 1, 2 and 1.5
    // seconds, index is 1 and fraction 0.5.
    auto after = std::upper_bound(times_.begin(), times_.end(), seconds);
    auto index = static_cast<std::size_t>(after - times_.begin()) - 1;
    double fraction = (seconds - times_[index]) / (times_[index + 1] - times_[index]);
    return InterpolatePose(poses_[index], poses_[index + 1], fraction);
}

}  // namespace posesend
