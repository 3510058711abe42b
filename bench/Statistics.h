// Figures from samples, and the time a call takes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "HookedCalls.h"

namespace posepath {

double Percentile(std::vector<double> values, double fraction);
double Median(const std::vector<double>& values);
double Mean(const std::vector<double>& values);
double Max(const std::vector<double>& values);

// Fastest of several repetitions: for code that does the same work every time, the least
// disturbed run is the truest.
template <class Body>
double NsPerCall(Body&& body, long calls, int repetitions) {
    double best = INFINITY;
    for (int r = 0; r < repetitions; ++r) {
        const std::int64_t start = hooks::NowNs();
        for (long i = 0; i < calls; ++i) {
            body();
        }
        best = std::min(best,
                        static_cast<double>(hooks::NowNs() - start) / static_cast<double>(calls));
    }
    return best;
}

}  // namespace posepath
