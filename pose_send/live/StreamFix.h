// A position as a live text stream reports it, before its height is taken to sea level and its
// attitude derived.
#pragma once

#include <optional>

#include "Recording.h"

namespace posesend {

struct StreamFix {
    double stamp = 0;  // seconds on the stream's own clock
    double latitude = 0;
    double longitude = 0;
    std::optional<double> height;  // metres on `datum`; none when the stream gives none
    HeightDatum datum = HeightDatum::seaLevel;
    bool onGround = false;          // a surface position, which has no height of its own
    std::optional<double> heading;  // the stream's true course or track, in degrees
};

}  // namespace posesend
