// The attitude a track implies where the file gives none.
//
// Velocities come from a least-squares line through the positions over a centred window of
// kAttitudeWindow seconds (as many rows before as after, and at least one), on a local plane built
// from the geodesic (WGS-84) distance and course between consecutive rows. From ground speed v,
// climb rate w and the rate of change of the course (turn rate, fitted over the same window):
//   heading = true course over ground
//   pitch   = atan(w / v), the flight-path angle
//   roll    = atan(v * turn rate / g), the bank of a coordinated turn, right wing down positive
// Below kHoldSpeed the heading holds its last value and pitch and roll are 0, so that a parked
// logger's jitter does not turn or tilt the aircraft.
#pragma once

#include <vector>

#include "PoseText.h"

namespace posesend {

inline constexpr double kAttitudeWindow = 4;  // seconds
inline constexpr double kHoldSpeed = 1;       // metres a second

struct DerivedAngles {
    bool heading = false;
    bool pitch = false;
    bool roll = false;
};

// Writes the chosen angles of `poses` from the track; `times` rises strictly, one per pose.
void DeriveAttitude(const std::vector<double>& times, std::vector<Pose>& poses,
                    DerivedAngles which);

}  // namespace posesend
