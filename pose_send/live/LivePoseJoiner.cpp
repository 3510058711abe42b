/*
 * Turns packets into poses: a whole packet passes straight through, a lone attitude is stored, and
 * a lone position completes a pose with the stored attitude or with one derived from past
 * positions.
 */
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
    // Age is measured on the local clock, limit included: an attitude from 10 s joins a position
    // at 12 s, not one at 12.1 s.
    if (attitude_ && arrival - attitudeArrival_ <= kAttitudeHold) {
        derived_.clear();  // fixes from before the attitude came would bend the fit
        lastDerived_.reset();
        return JoinedPose{PoseOf(position, *attitude_), position.stamp};
    }
    double time = position.stamp.value_or(arrival);
    // An equal time clears the fit too, so the times it holds strictly rise.
    if (lastDerived_ && time <= *lastDerived_) {
        derived_.clear();  // the source's clock went back: a restart
    }
    lastDerived_ = time;
    Pose place{0, 0, 0, position.latitude, position.longitude, position.elevation};
    return JoinedPose{
        derived_.add(time, place, position.heading ? position.heading : position.track),
        position.stamp};
}

}  // namespace posesend
