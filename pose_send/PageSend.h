// pose-send --ui: the page served on this machine, sending what it plays to --to.
#pragma once

#include "CommandLine.h"

namespace posesend {

// Serves until a stop is requested (Ctrl-C); returns the exit status.
int ServeThePage(const Options& options);

}  // namespace posesend
