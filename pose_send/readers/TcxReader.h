// TCX (Garmin's Training Center XML), as fitness devices and watches write it.
#pragma once

#include <string_view>

#include "Recording.h"

namespace posesend {

// Every Trackpoint of every Track of every Lap of every Activity, in file order, with its Time,
// Position (LatitudeDegrees, LongitudeDegrees) and AltitudeMeters; in a file without Activities'
// Trackpoints, those of every Track of every Course (as route planners and GPSBabel write), read
// the same way. Trackpoints without a Position (a watch logging the heart rate indoors, or
// paused) are skipped, with one warning.
ReadResult ReadTcx(std::string_view text);

}  // namespace posesend
