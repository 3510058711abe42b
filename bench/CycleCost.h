// What a listening cycle costs beyond its wait, beside the bare system calls it makes, and
// what an idle one costs.
#pragma once

#include <vector>

#include "StandinCycle.h"

namespace posepath {

constexpr double kCycleCostGoal = 1.10;  // of the bare system calls

struct StepFigures {
    std::vector<double> socket, bind, option, receive, close;
};

struct CostFigures {
    std::vector<double> cycle, bare, persistent, writes;
    std::vector<double> blockRatios;  // each block's median cycle over its median bare calls
    StepFigures steps;
};

double IdleCycleNs();
CostFigures MeasureCosts(StandinPlugin& plugin, int samples);

}  // namespace posepath
