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

// The rows within `halfWidth` seconds of a row: as many before as after where there are, so
// that a fit centred on the row neither lags nor leads; at the ends, at least the one neighbour.
// A fit takes at most about 20 rows on either side, evenly spaced, so that a log written at a
// high rate costs no more than one at 10 Hz. Rows are asked for in rising order, so that a
// track of millions of rows keeps no window but the last; `times` rises strictly.
class CentredWindows {
  public:
    CentredWindows(const std::vector<double>& times, double halfWidth)
        : times_(times), halfWidth_(halfWidth) {}

    // The window of row `i`, at or after the row asked for before.
    FitWindow at(std::size_t i);

  private:
    const std::vector<double>& times_;
    double halfWidth_;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
};

struct LineFit {
    double slope = 0;   // 0 through one row
    double spread = 0;  // the sum of the squared times from their mean: the slope's noise is
                        // the values' over its square root
};

// The least-squares line through value(j) over the times of the window's rows, in one pass over
// offsets from the window's first row so that large times and values lose no digits.
template <typename Value>
LineFit FitLine(const std::vector<double>& times, const FitWindow& window, Value value) {
    const double originTime = times[window.first];
    const double originValue = value(window.first);
    double n = 0;
    double sumT = 0;
    double sumV = 0;
    double sumTT = 0;
    double sumTV = 0;
    for (std::size_t j = window.first; j <= window.last; j += window.stride) {
        double t = times[j] - originTime;
        double v = value(j) - originValue;
        n += 1;
        sumT += t;
        sumV += v;
        sumTT += t * t;
        sumTV += t * v;
    }
    double spread = n * sumTT - sumT * sumT;
    if (!(spread > 0)) {
        return {};
    }
    return {(n * sumTV - sumT * sumV) / spread, spread / n};
}

template <typename Value>
double Slope(const std::vector<double>& times, const FitWindow& window, Value value) {
    return FitLine(times, window, value).slope;
}

using RowValue = std::function<double(std::size_t)>;

// The standard deviation of the noise in `value` about a smooth track: the median, over the
// rows, of the scatter about a parabola through the rows within `halfWidth` (at least three on
// either side), taken to the mean a median of such scatters falls short of. 0 for fewer than
// seven rows.
double NoiseAboutParabolas(const std::vector<double>& times, double halfWidth,
                           const RowValue& value);

// The median of the intervals between rows; 0 for fewer than two.
double MedianInterval(const std::vector<double>& times);

}  // namespace posesend
