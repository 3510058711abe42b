// --write: a flight read as a replay would play it (its format, the heights at sea level, the
// attitude derived, --start and the options of a file), written out as CSV, GPX or KML, and
// nothing sent.
#pragma once

#include <functional>
#include <string>

#include "CommandLine.h"

namespace posesend {

// Throws PoseSendError as --file does for a bad file, usage for a FILE that exists without
// --force, failure when it cannot be written. `warn` gets what the file's warnings say.
void WriteFlightOut(const Options& options, const std::function<void(const std::string&)>& warn);

}  // namespace posesend
