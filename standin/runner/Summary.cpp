/*
 * Builds the closing texts of a run from the simulator's counters and the recorded poses: a
 * one-line caption for the drawing and a multi-line report. Both only read their inputs and can be
 * made in either order.
 */
#include "Summary.h"

namespace standin::runner {

std::string Caption(Simulator& simulator, const std::vector<PluginHandle>& plugins,
                    const std::vector<TrackPoint>& points) {
    std::string names;
    for (PluginHandle plugin : plugins) {
        names += (names.empty() ? "" : ", ") + simulator.info(plugin).name;
    }
    char text[200];
    if (points.empty()) {
        std::snprintf(text, sizeof text, "No pose applied in %.1f s", simulator.clock());
    } else {
        // Time from first to last pose, not the whole run, so a single pose gives 0.0 s.
        const double span = points.back().time - points.front().time;
        std::snprintf(text, sizeof text, "%zu poses applied over %.1f s, from %.5f, %.5f",
                      points.size(), span, points.front().latitude, points.front().longitude);
    }
    // The names join outside the fixed buffer, so a long plug-in list is not cut short.
    return std::string(text) + (names.empty() ? "" : " (" + names + ")");
}

void PrintSummary(std::FILE* out, Simulator& simulator, const Runner& runner, double real) {
    const std::size_t poses = runner.track().points().size();
    const double simulated = simulator.clock();
    std::fprintf(out, "\nSummary\n");
    std::fprintf(out, "  simulated time      %.3f s\n", simulated);
    std::fprintf(out, "  real time           %.3f s\n", real);
    std::fprintf(out, "  frames              %d\n", simulator.frameCount());
    std::fprintf(out, "  flight-loop cycles  %ld\n", simulator.cycleCount());
    std::fprintf(out, "  poses applied       %zu\n", poses);
    // Averaged over the whole clock, idle time included: 120 poses in 60 s give 2.00. A clock
    // still at 0 prints 0.00 instead of dividing by it.
    std::fprintf(out, "  mean applied rate   %.2f per simulated second\n",
                 simulated > 0 ? static_cast<double>(poses) / simulated : 0.0);
    std::fprintf(out, "  faults              %zu\n", simulator.faults().size());
    for (const std::string& fault : simulator.faults()) {
        std::fprintf(out, "    %s\n", fault.c_str());
    }
}

}  // namespace standin::runner
