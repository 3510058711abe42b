// ForeFlight's simulator protocol, text in UDP datagrams (port 49002), written by X-Plane,
// FlightGear and bridges for other simulators:
//   XGPS<name>,<longitude>,<latitude>,<altitude m MSL>,<track true>,<ground speed m/s>
//   XATT<name>,<true heading>,<pitch, up positive>,<roll, right positive>[,...]
// XTRAFFIC reports other aircraft and is not read.
#pragma once

#include <string_view>

#include "LivePacket.h"

namespace posesend {

enum class ForeFlightKind { none, position, attitude, traffic };

// What kind of ForeFlight text `text` starts as; none for any other text.
ForeFlightKind ForeFlightKindOf(std::string_view text);

// XGPS a position, XATT an attitude. XTRAFFIC, a field that is no number, too few fields, or
// values that cannot place the aircraft are dropped with the reason.
LivePacket DecodeForeFlight(std::string_view text);

}  // namespace posesend
