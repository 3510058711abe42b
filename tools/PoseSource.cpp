/*
 * Builds a source of one of three kinds and picks the pose for each datagram, by its index for a
 * flight and by elapsed time for an orbit.
 */
#include "PoseSource.h"

#include <utility>

namespace posesend {

PoseSource PoseSource::fixed(const Pose& pose) {
    PoseSource source(Kind::fixed);
    source.poses_.push_back(pose);
    return source;
}

PoseSource PoseSource::flight(std::vector<Pose> poses, bool loop) {
    PoseSource source(Kind::flight);
    source.poses_ = std::move(poses);
    source.loop_ = loop;
    return source;
}

PoseSource PoseSource::orbit(const OrbitParameters& orbit) {
    PoseSource source(Kind::orbit);
    source.orbit_ = orbit;
    return source;
}

std::optional<Pose> PoseSource::poseFor(std::uint64_t index, double elapsedSeconds) const {
    switch (kind_) {
        case Kind::fixed:
            return poses_.front();
        case Kind::flight:
            if (index >= poses_.size() && !loop_) {
                return std::nullopt;
            }
            // Without looping the index is already in range here. With looping it wraps: of three
            // poses, datagram 7 gets number 1.
            return poses_[index % poses_.size()];
        case Kind::orbit:
            return orbitPose(orbit_, elapsedSeconds);
    }
    return std::nullopt;
}

}  // namespace posesend
