// NMEA 0183 logs as GPS receivers write them: RMC sentences (time, status, position, course,
// date) and GGA sentences (time, fix quality, position, altitude above sea level), from any
// talker. The GGA and RMC of the same time are one fix; other sentences are ignored.
#pragma once

#include <string_view>

#include "Recording.h"

namespace posesend {

// True when the first line that is not blank is a "$" sentence and the text has RMC or GGA
// sentences.
bool LooksLikeNmea(std::string_view text);

// Reads the whole text. A log of RMC sentences alone has no heights: its elevations are 0 and
// the recording says so (Recording::heightsMissing).
ReadResult ReadNmea(std::string_view text);

}  // namespace posesend
