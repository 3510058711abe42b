// Angles in degrees brought into range, for tracks that cross north or the antimeridian.
#pragma once

#include <cmath>

namespace posesend {

// -180 to 180.
inline double Wrapped(double degrees) {
    return degrees - 360 * std::round(degrees / 360);
}

// 0 to below 360.
inline double Compass(double degrees) {
    double value = std::fmod(degrees, 360);
    return value < 0 ? value + 360 : value;
}

}  // namespace posesend
