// readsb and tar1090 traces (trace_full_<hex>.json, trace_recent_<hex>.json): one aircraft,
// {"icao": "406b3c", "timestamp": T0, "trace": [[dt, lat, lon, altitude or "ground", gs, track,
// flags, vertical rate, details, source, geometric altitude, geometric rate, ias, roll], ...]}
// with feet for the altitudes and each point at T0 + dt seconds. Older files' entries stop
// after the details. In the flags, 1 marks a stale position (not a fix), 2 the start of a new
// leg, 8 an altitude in the fourth place that is geometric.
#pragma once

#include <string>
#include <string_view>

#include "Recording.h"

namespace posesend {

// True when the text is a JSON object (the first byte that is not blank is "{").
bool LooksLikeJson(std::string_view text);

// The whole JSON text (gzip already undone). `aircraft`, when given, must name the trace's
// aircraft, as AdsbTracks.h has it.
ReadResult ReadReadsbTrace(std::string_view text, const std::string& aircraft);

}  // namespace posesend
