// Where the poses come from: one fixed pose, a recorded flight, or a generated orbit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Orbit.h"
#include "PoseText.h"

namespace posesend {

class PoseSource {
  public:
    static PoseSource fixed(const Pose& pose);
    // `poses` must not be empty.
    static PoseSource flight(std::vector<Pose> poses, bool loop);
    static PoseSource orbit(const OrbitParameters& orbit);

    // The pose of datagram `index` (counted from 0), sent `elapsedSeconds` after the start;
    // none once a flight played without looping has run out.
    std::optional<Pose> poseFor(std::uint64_t index, double elapsedSeconds) const;

  private:
    enum class Kind { fixed, flight, orbit };

    explicit PoseSource(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::vector<Pose> poses_;  // one for fixed
    bool loop_ = false;
    OrbitParameters orbit_;
};

}  // namespace posesend
