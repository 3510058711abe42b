// The source the command line asks for: for --file, the file read whole and checked, then made
// a timeline and replayed; for --live, the input.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FlightReader.h"
#include "LiveInput.h"
#include "PoseSource.h"

namespace posesend {

// Throws PoseSendError for a file that cannot be read or is bad, or a --start past its end.
// Appends what the user should know about the file ("flight.csv:3: skipped ...") to `warnings`,
// and what was done with it for the summary line ("heights: ellipsoidal, to sea level with
// EGM96") to `notes`.
PoseSource MakeSource(const Options& options, std::vector<std::string>& warnings,
                      std::vector<std::string>& notes);

// The file of --file read and checked as a replay takes it, timed at --ground-speed where it
// has no times and its heights at sea level; the warnings and notes as for MakeSource.
LoadedFlight PrepareFlight(const Options& options, std::vector<std::string>& warnings,
                           std::vector<std::string>& notes);

// The same for a flight already read (the bytes the page was given, say).
LoadedFlight PrepareLoadedFlight(const Options& options, LoadedFlight flight,
                                 std::vector<std::string>& warnings,
                                 std::vector<std::string>& notes);

// The replay of a prepared flight, with --start, --time-scale and --loop; throws PoseSendError
// (usage) for a --start past its end.
PoseSource ReplayOfFlight(const Options& options, LoadedFlight flight,
                          std::vector<std::string>& warnings);

// The input --live asks for, made by its row of the registry with the options of a file the
// row admits. Throws PoseSendError: usage for a port it must not take, failure when it cannot
// listen.
std::unique_ptr<LiveInput> MakeLiveInput(const Options& options, bool destinationIsLocal);

}  // namespace posesend
