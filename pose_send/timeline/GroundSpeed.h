// Times for the rows of a file without them, from a ground speed.
#pragma once

#include <cstdint>

#include "Recording.h"

namespace posesend {

// Times each row by its geodesic distance along the track on the WGS-84 ellipsoid at
// `metresPerSecond`. A row at the place of the row before would take no time, so it is dropped;
// the count of those dropped is returned. `recording` must have no times.
std::uint64_t TimeByGroundSpeed(Recording& recording, double metresPerSecond);

}  // namespace posesend
