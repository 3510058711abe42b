// KML as flight trackers, electronic flight bags and earth viewers write it.
#pragma once

#include <string_view>

#include "Recording.h"

namespace posesend {

// The fixes of a KML document, by the first kind it has of these:
//   1. gx:Track (in gx:MultiTrack or not, in file order): <when> and <gx:coord> "lon lat alt",
//      interleaved or all times first; <gx:angles> "heading tilt roll"; ForeFlight's
//      <gx:SimpleArrayData> course, bank and pitch, in the track's ExtendedData or in one
//      around it (its Placemark, Folder or Document), one <gx:value> per <when>;
//   2. Placemarks with a <TimeStamp><when> and a <Point>, the heading in IconStyle's heading;
//   3. LineString coordinates "lon,lat,alt": a path without times.
// Untimed Points (airports, waypoints) are never fixes. Heights with an altitudeMode relative to
// the ground are marked as such; with none, they are taken as above sea level, with a warning.
ReadResult ReadKml(std::string_view text);

}  // namespace posesend
