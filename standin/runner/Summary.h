// What the runner prints and draws at the end of a run.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Runner.h"
#include "Simulator.h"
#include "Track.h"

namespace standin::runner {

// The plan view's caption: how many poses over what time, from where, by which plug-ins.
std::string Caption(Simulator& simulator, const std::vector<PluginHandle>& plugins,
                    const std::vector<TrackPoint>& points);

void PrintSummary(std::FILE* out, Simulator& simulator, const Runner& runner, double real);

}  // namespace standin::runner
