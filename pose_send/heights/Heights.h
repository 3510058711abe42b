// Heights to sea level: the one place where a recording's heights, in metres as its reader
// left them, are made the elevations the simulator takes. In this order: the file's datum
// (or --heights), the QNH for pressure altitudes, fixes on the ground without a height, and
// last the elevation offset.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Geoid.h"
#include "Recording.h"

namespace posesend {

struct HeightSettings {
    std::optional<HeightDatum> datum;       // in place of the file's own
    std::optional<double> qnh;              // hPa, for pressure altitudes
    std::optional<double> groundElevation;  // metres above sea level, for ground fixes
    std::optional<double> elevationOffset;  // metres added to every elevation, last
};

// A pressure altitude to a height above sea level with the day's QNH, by the standard
// atmosphere: k·h + 44330.8 m·(1 − k), k = (1013.25 / QNH)^0.190263.
double PressureToSeaLevel(double pressureAltitude, double qnh);

// One fix's height on `datum` to sea level, as every height of a recording or a stream is
// taken: ellipsoidal by the geoid, a pressure altitude by the QNH when one is given (else as
// written).
double HeightToSeaLevel(double height, double latitude, double longitude, HeightDatum datum,
                        std::optional<double> qnh, const Geoid& geoid);

struct HeightsPlaced {
    std::string summary;                // "heights: ellipsoidal, to sea level with EGM96"
    std::vector<std::string> warnings;  // each starting with the source's name
};

// Throws PoseSendError (input) when every fix is on the ground without a height and
// `settings` gives no ground elevation. `sourceName` starts the warnings and the error.
HeightsPlaced PlaceHeights(Recording& recording, const HeightSettings& settings, const Geoid& geoid,
                           const std::string& sourceName);

}  // namespace posesend
