// A recorded flight as a function of time: the pose at any instant of the recording.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "PoseText.h"
#include "Recording.h"

namespace posesend {

// Between two rows: latitude, elevation, pitch and roll linearly; longitude and heading the
// shorter way round, so 350 to 10 degrees passes 0 and a track across the antimeridian stays on
// it. `fraction` 0 gives `from` exactly.
Pose InterpolatePose(const Pose& from, const Pose& to, double fraction);

class Timeline {
  public:
    // `recording` must hold a pose. Rows of a file without times are `rowInterval` seconds
    // apart. Angles the file does not give are derived from the track.
    Timeline(Recording recording, double rowInterval);

    std::size_t rows() const { return poses_.size(); }
    const Pose& row(std::size_t index) const { return poses_[index]; }
    double timeOf(std::size_t index) const { return times_[index]; }
    double duration() const { return times_.back(); }
    std::optional<double> startEpoch() const { return startEpoch_; }

    // The pose `seconds` after the first row, held at the first and last rows beyond them.
    Pose poseAt(double seconds) const;

  private:
    std::vector<Pose> poses_;
    std::vector<double> times_;
    std::optional<double> startEpoch_;
};

}  // namespace posesend
