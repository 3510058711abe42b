// GPX 1.0 and 1.1 tracks: every trkpt of every trkseg of every trk, in file order; in a file
// without track points, the rtept of every rte, as a path without times.
#pragma once

#include <string_view>

#include "Recording.h"

namespace posesend {

// Elements count in GPX's namespaces (whatever their prefix) or in none, as XmlElements says;
// extensions and other namespaces' elements are not read, and attributes are unprefixed. Each
// track point needs lat, lon, ele and time, a route point all but the time. Lines of problems are
// those of the element, from the parser's offset.
ReadResult ReadGpx(std::string_view text);

}  // namespace posesend
