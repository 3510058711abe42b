// Least-squares fits through a track's rows over a window of time, and the noise of a track's
// values, as the derived attitude uses them.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace posesend {

// The rows a fit goes through: first, first + stride, ... last.
struct FitWindow {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t stride = 1;
    // Seconds the window reaches on its shorter side: less than the half width asked for near
    // the ends of the track and at gaps in it.
    double reach = 0;
};

// For each row, the rows within `halfWidth` seconds: as many before as after where there are,
// so that a fit centred on the row neither lags nor leads; at the ends, at least the one
// neighbour. A fit takes at most about 20 rows on either side, evenly spaced, so that a log
// written at a high rate costs no more than one at 10 Hz. `times` rises strictly.
std::vector<FitWindow> CentredWindows(const std::vector<double>& times, double halfWidth);

using RowValue = std::function<double(std::size_t)>;

struct LineFit {
    double slope = 0;   // 0 through one row
    double spread = 0;  // the sum of the squared times from their mean: the slope's noise is
                        // the values' over its square root
};

// The least-squares line through the values over the times of the window's rows.
LineFit FitLine(const std::vector<double>& times, const FitWindow& window, const RowValue& value);

inline double Slope(const std::vector<double>& times, const FitWindow& window,
                    const RowValue& value) {
    return FitLine(times, window, value).slope;
}

// The standard deviation of the noise in `value` about a smooth track: the median, over the
// rows, of the scatter about a parabola through the rows within `halfWidth` (at least three on
// either side), taken to the mean a median of such scatters falls short of. 0 for fewer than
// seven rows.
double NoiseAboutParabolas(const std::vector<double>& times, double halfWidth,
                           const RowValue& value);

// The median of the intervals between rows; 0 for fewer than two.
double MedianInterval(const std::vector<double>& times);

}  // namespace posesend
