/*
 * Turns distance along the track into time in one pass, building new lists of poses and times that
 * replace the recording's own at the end. Each distance is measured from the last row kept, not
 * the last row read.
 */
#include "GroundSpeed.h"

#include <GeographicLib/Geodesic.hpp>

#include <utility>
#include <vector>

namespace posesend {

std::uint64_t TimeByGroundSpeed(Recording& recording, double metresPerSecond) {
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    std::vector<Pose> kept;
    std::vector<double> times;
    kept.reserve(recording.poses.size());
    times.reserve(recording.poses.size());
    double travelled = 0;
    for (const Pose& pose : recording.poses) {
        if (!kept.empty()) {
            double metres = 0;
            earth.Inverse(kept.back().latitude, kept.back().longitude, pose.latitude,
                          pose.longitude, metres);
            double seconds = (travelled + metres) / metresPerSecond;
            // Below the resolution of the time before, it would not rise.
            if (!(seconds > times.back())) {
                continue;
            }
            // Grows only for a kept row, so slow movement across dropped rows still counts once it
            // adds up.
            travelled += metres;
        }
        kept.push_back(pose);
        times.push_back(travelled / metresPerSecond);
    }
    // Counted before the move below replaces the poses.
    auto dropped = static_cast<std::uint64_t>(recording.poses.size() - kept.size());
    recording.poses = std::move(kept);
    recording.times = std::move(times);
    return dropped;
}

}  // namespace posesend
