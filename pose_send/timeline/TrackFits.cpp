/*
 * Picks the rows that a fit centred on a row uses, and measures how far a track's values scatter
 * about smooth curves through such rows. The noise estimate walks the track with one
 * CentredWindows, fits a parabola in each window and takes the median of the variances. The
 * window's two ends only move forward, so a whole pass costs about one step per row, and asking
 * for an earlier row would break it.
 */
#include "TrackFits.h"

#include <algorithm>
#include <cmath>

namespace posesend {

namespace {

constexpr std::size_t kMaxFitReach = 20;
// The noise is the median of this many rows' scatters at most, evenly spread over the track.
constexpr std::size_t kNoiseSamples = 2000;

// The sum of squared residuals of the least-squares parabola through the rows of `window`,
// times and values taken from its middle row so that large ones lose no digits.
double ParabolaResiduals(const std::vector<double>& times, const FitWindow& window,
                         std::size_t middle, const RowValue& value) {
    // s[k] sums t^k and r[k] sums t^k * v, the two sides of the normal equations.
    double s[5] = {};
    double r[3] = {};
    double sumVV = 0;
    for (std::size_t j = window.first; j <= window.last; j += window.stride) {
        double t = times[j] - times[middle];
        double v = value(j) - value(middle);
        double power = 1;
        for (int k = 0; k < 5; ++k) {
            s[k] += power;
            if (k < 3) {
                r[k] += power * v;
            }
            power *= t;
        }
        sumVV += v * v;
    }
    // The normal equations by Cramer's rule; the residuals are sum v^2 - c . r.
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h,
                   double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    double d = det3(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    // Fewer than three distinct times leave the determinant at zero and no single parabola, so no
    // scatter is reported.
    if (!(std::abs(d) > 1e-12 * std::max(1.0, s[4] * s[4] * s[0]))) {
        return 0;
    }
    double c0 = det3(r[0], s[1], s[2], r[1], s[2], s[3], r[2], s[3], s[4]) / d;
    double c1 = det3(s[0], r[0], s[2], s[1], r[1], s[3], s[2], r[2], s[4]) / d;
    double c2 = det3(s[0], s[1], r[0], s[1], s[2], r[1], s[2], s[3], r[2]) / d;
    // Rounding can take the difference of nearly equal sums just below zero, which would spoil the
    // square root taken later.
    return std::max(0.0, sumVV - c0 * r[0] - c1 * r[1] - c2 * r[2]);
}

}  // namespace

FitWindow CentredWindows::at(std::size_t i) {
    const std::vector<double>& times = times_;
    std::size_t count = times.size();
    while (times[i] - times[first_] > halfWidth_) {
        ++first_;
    }
    // After a gap longer than the half width, the last window may have ended before this row.
    last_ = std::max(last_, i);
    while (last_ + 1 < count && times[last_ + 1] - times[i] <= halfWidth_) {
        ++last_;
    }
    std::size_t reach = std::min(i - first_, last_ - i);
    // Nothing within reach on one side, as at the track's ends or beside a gap: the window becomes
    // lopsided and takes in at least the adjacent rows, since one row alone has no slope. Its
    // reach in seconds stays 0.
    if (reach == 0) {
        FitWindow window;
        window.first = std::min(first_, i > 0 ? i - 1 : 0);
        window.last = std::max(last_, std::min(i + 1, count - 1));
        window.stride = std::max<std::size_t>(1, (window.last - window.first) / (2 * kMaxFitReach));
        window.last = window.first + (window.last - window.first) / window.stride * window.stride;
        return window;
    }
    // Rounded up to keep the steps within the limit: a reach of 50 rows gives stride 3 and 16
    // steps, so the fit runs from i - 48 to i + 48 through 33 rows.
    std::size_t stride = (reach + kMaxFitReach - 1) / kMaxFitReach;
    std::size_t steps = reach / stride;
    return {i - steps * stride, i + steps * stride, stride,
            std::min(times[i] - times[i - steps * stride], times[i + steps * stride] - times[i])};
}

double NoiseAboutParabolas(const std::vector<double>& times, double halfWidth,
                           const RowValue& value) {
    constexpr std::size_t kLeastReach = 3;
    std::size_t count = times.size();
    if (count < 2 * kLeastReach + 1) {
        return 0;
    }
    CentredWindows windows(times, halfWidth);
    std::size_t step = std::max<std::size_t>(1, count / kNoiseSamples);
    std::vector<double> variances;
    std::vector<double> freedoms;
    for (std::size_t i = kLeastReach; i + kLeastReach < count; i += step) {
        FitWindow window = windows.at(i);
        std::size_t reach = (i - window.first) / window.stride;
        if (reach < kLeastReach) {
            // The loop's bounds leave three rows on either side, so these exist however far apart
            // in time they are.
            window = {i - kLeastReach, i + kLeastReach, 1, 0};
            reach = kLeastReach;
        }
        // Rows fitted less the parabola's three coefficients: a reach of 3 gives 7 rows and 4
        // degrees of freedom.
        double degrees = static_cast<double>(2 * reach + 1 - 3);
        variances.push_back(ParabolaResiduals(times, window, i, value) / degrees);
        freedoms.push_back(degrees);
    }
    // Sorted as a copy, because variances must stay in step with freedoms for the lookup of the
    // median's own degrees of freedom.
    std::vector<double> sorted = variances;
    auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    // The median of a variance estimate on k degrees of freedom is about (1 - 2 / 9k)^3 times
    // its mean.
    double k = freedoms[static_cast<std::size_t>(
        std::find(variances.begin(), variances.end(), *middle) - variances.begin())];
    // With k = 4 this is (1 - 2 / 36)^3, about 0.84, so the median is raised by about a fifth
    // before the root is taken.
    double shortfall = std::pow(1 - 2 / (9 * k), 3);
    return std::sqrt(*middle / shortfall);
}

double MedianInterval(const std::vector<double>& times) {
    if (times.size() < 2) {
        return 0;
    }
    std::vector<double> intervals(times.size() - 1);
    for (std::size_t i = 1; i < times.size(); ++i) {
        intervals[i - 1] = times[i] - times[i - 1];
    }
    // For an even count this is the upper of the middle two: 1, 1, 2 and 5 give 2. One long gap
    // hardly moves it, as it would a mean.
    auto middle = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
    std::nth_element(intervals.begin(), middle, intervals.end());
    return *middle;
}

}  // namespace posesend
