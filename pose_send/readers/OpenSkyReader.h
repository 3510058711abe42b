// OpenSky Network state vectors as CSV, as its historical database and its extracts write
// them: "time,icao24,lat,lon,velocity,heading,vertrate,callsign,onground,alert,spi,squawk,
// baroaltitude,geoaltitude,lastposupdate,lastcontact" (seconds since 1970, m/s, metres; the
// heading is the true track). Each row is the aircraft's state at `time`; its position is the
// one received at `lastposupdate`, so a row that repeats the row before's `lastposupdate` holds
// no new fix.
#pragma once

#include <string>
#include <string_view>

#include "Recording.h"

namespace posesend {

// True when the first line that is not blank is a header naming icao24 and lastposupdate.
bool LooksLikeOpenSky(std::string_view text);

// The whole text: the fixes of the aircraft that `aircraft` names (AdsbTracks.h), timed by
// lastposupdate.
ReadResult ReadOpenSky(std::string_view text, const std::string& aircraft);

}  // namespace posesend
