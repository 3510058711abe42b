/*
 * Reduces a set of samples to one figure; an empty set gives NAN, so that missing samples cannot
 * pass for a measured zero.
 */
#include "Statistics.h"

#include <algorithm>

namespace posepath {

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    // Nearest rank, counted from 1: 0.5 of 4 samples gives rank 2, the lower middle one, without
    // averaging. The clamp lifts rank 0 to 1.
    const auto rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double Median(const std::vector<double>& values) {
    return Percentile(values, 0.5);
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) {
        sum += value;
    }
    return values.empty() ? NAN : sum / static_cast<double>(values.size());
}

double Max(const std::vector<double>& values) {
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

}  // namespace posepath
