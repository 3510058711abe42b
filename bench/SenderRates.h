// The cycle against an outside sender: the latency from send to write, and what each sending
// rate leaves the simulator's thread waiting.
#pragma once

#include <vector>

#include "StandinCycle.h"

namespace posepath {

constexpr int kRates[] = {20, 50, 100, 200, 500, 1000};
constexpr int kDefaultRate = 1000;  // what the sender tool sends at unless told otherwise

struct RateFigure {
    int rate = 0;
    double sentPerSecond = 0;
    double appliedPerSecond = 0;
    long cycles = 0;
    long applied = 0;
    std::vector<double> waitNs;
    std::vector<double> ageNs;
};

struct LatencyFigure {
    std::vector<double> latencyNs;
};

LatencyFigure MeasureLatency(StandinPlugin& plugin, int cycles);
RateFigure MeasureRate(StandinPlugin& plugin, int rate, double seconds);

}  // namespace posepath
