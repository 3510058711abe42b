#include "LivePoseJoiner.h"

namespace posesend {

void LivePoseJoiner::clear() {
    attitude_.reset();
    derived_.clear();
    lastDerived_.reset();
}

std::optional<JoinedPose> LivePoseJoiner::add(const LivePacket& packet, double arrival) {
    if (packet.dropped()) {
        return std::nullopt;
    }
    if (packet.position && packet.attitude) {
        return JoinedPose{PoseOf(*packet.position, *packet.attitude), packet.position->stamp};
    }
    if (packet.attitude) {
        attitude_ = packet.attitude;
        attitudeArrival_ = arrival;
        return std::nullopt;
    }
    if (!packet.position) {
        return std::nullopt;
    }
    const PacketPosition& position = *packet.position;
    // The fit runs on every position, so that it has the track at hand when the attitude stops.
    double time = position.stamp.value_or(arrival);
    if (lastDerived_ && time <= *lastDerived_) {
        derived_.clear();  // the source's clock went back: a restart
    }
    lastDerived_ = time;
    Pose place{0, 0, 0, position.latitude, position.longitude, position.elevation};
    Pose derived = derived_.add(time, place, position.heading ? position.heading : position.track);
    if (attitude_ && arrival - attitudeArrival_ <= kAttitudeHold) {
        PacketAttitude attitude = *attitude_;
        if (!attitude.heading && !position.heading && !position.track) {
            attitude.heading = derived.heading;
        }
        return JoinedPose{PoseOf(position, attitude), position.stamp};
    }
    return JoinedPose{derived, position.stamp};
}

}  // namespace posesend
