// The source the command line asks for: for --file, the file read whole and checked, then made
// a timeline and replayed.
#pragma once

#include <string>
#include <vector>

#include "CommandLine.h"
#include "PoseSource.h"

namespace posesend {

// Throws PoseSendError for a file that cannot be read or is bad, or a --start past its end.
// Appends what the user should know about the file ("flight.csv:3: skipped ...") to `warnings`,
// and what was done with it for the summary line ("heights: ellipsoidal, to sea level with
// EGM96") to `notes`.
PoseSource MakeSource(const Options& options, std::vector<std::string>& warnings,
                      std::vector<std::string>& notes);

}  // namespace posesend
