// --info FILE: what a replay of the file would play, told without sending anything.
#pragma once

#include <string>

#include <vector>

#include "CommandLine.h"
#include "FlightReader.h"

namespace posesend {

// The format, the fixes, the times and duration, the bounds, the heights and what is done with
// them, the attitude, and the warnings, a line each; for an ADS-B file of several aircraft the
// ten with most positions. Throws PoseSendError as a replay would for a file it cannot play.
std::string FlightInfoText(const Options& options);

// Those lines for a flight already prepared (PrepareLoadedFlight), with its warnings and notes.
std::string FlightInfoLines(const Options& options, const LoadedFlight& flight,
                            const std::vector<std::string>& warnings,
                            const std::vector<std::string>& notes);

}  // namespace posesend
