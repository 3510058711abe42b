#include "Attitude.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>

#include "Angles.h"
#include "Orbit.h"

namespace posesend {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

// A fit uses at most this many rows on either side of its own, evenly spaced, so that a log
// written at a high rate costs no more than one at 10 Hz.
constexpr std::size_t kMaxFitReach = 20;

// The rows a fit goes through: first, first + stride, ... last.
struct Window {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t stride = 1;
};

// The least-squares slope of values over times through the rows of the window, in one pass
// over offsets from the window's first row so that large times and values lose no digits.
template <typename Value>
double Slope(const std::vector<double>& times, const Window& window, Value value) {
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
    return spread > 0 ? (n * sumTV - sumT * sumV) / spread : 0;
}

// Rows within half the window of row i: as many before as after where there are, so that the
// fit is centred on row i and a turn does not lag or lead; at the ends, at least the one
// neighbour.
std::vector<Window> Windows(const std::vector<double>& times) {
    std::size_t count = times.size();
    std::vector<Window> result(count);
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < count; ++i) {
        while (times[i] - times[first] > kAttitudeWindow / 2) {
            ++first;
        }
        last = std::max(last, i);
        while (last + 1 < count && times[last + 1] - times[i] <= kAttitudeWindow / 2) {
            ++last;
        }
        std::size_t reach = std::min(i - first, last - i);
        if (reach == 0) {
            result[i] = {std::min(first, i > 0 ? i - 1 : 0),
                         std::max(last, std::min(i + 1, count - 1)), 1};
            result[i].stride =
                std::max<std::size_t>(1, (result[i].last - result[i].first) / (2 * kMaxFitReach));
            result[i].last = result[i].first + (result[i].last - result[i].first) /
                                                   result[i].stride * result[i].stride;
            continue;
        }
        std::size_t stride = (reach + kMaxFitReach - 1) / kMaxFitReach;
        std::size_t steps = reach / stride;
        result[i] = {i - steps * stride, i + steps * stride, stride};
    }
    return result;
}

}  // namespace

void DeriveAttitude(const std::vector<double>& times, std::vector<Pose>& poses,
                    DerivedAngles which) {
    std::size_t count = poses.size();
    if (count < 2 || !(which.heading || which.pitch || which.roll)) {
        for (Pose& pose : poses) {
            pose.heading = which.heading ? 0 : pose.heading;
            pose.pitch = which.pitch ? 0 : pose.pitch;
            pose.roll = which.roll ? 0 : pose.roll;
        }
        return;
    }

    // East and north in metres, each step along its own geodesic course.
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    std::vector<double> east(count, 0);
    std::vector<double> north(count, 0);
    for (std::size_t i = 1; i < count; ++i) {
        double distance = 0;
        double startCourse = 0;
        double endCourse = 0;
        earth.Inverse(poses[i - 1].latitude, poses[i - 1].longitude, poses[i].latitude,
                      poses[i].longitude, distance, startCourse, endCourse);
        double course = (startCourse + Wrapped(endCourse - startCourse) / 2) * kDegree;
        east[i] = east[i - 1] + distance * std::sin(course);
        north[i] = north[i - 1] + distance * std::cos(course);
    }

    std::vector<Window> window = Windows(times);
    std::vector<double> speed(count);
    std::vector<double> climb(count);
    std::vector<double> course(count);
    std::vector<bool> moving(count);
    for (std::size_t i = 0; i < count; ++i) {
        double ve = Slope(times, window[i], [&](std::size_t j) { return east[j]; });
        double vn = Slope(times, window[i], [&](std::size_t j) { return north[j]; });
        climb[i] = Slope(times, window[i], [&](std::size_t j) { return poses[j].elevation; });
        speed[i] = std::hypot(ve, vn);
        moving[i] = speed[i] >= kHoldSpeed;
        course[i] = moving[i] ? Compass(std::atan2(ve, vn) / kDegree) : 0;
    }
    // A slow row keeps the course of the last row that moved (or of the first, before that).
    std::size_t firstMoving = 0;
    while (firstMoving < count && !moving[firstMoving]) {
        ++firstMoving;
    }
    double held = firstMoving < count ? course[firstMoving] : 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (moving[i]) {
            held = course[i];
        } else {
            course[i] = held;
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        Pose& pose = poses[i];
        if (which.heading) {
            pose.heading = course[i];
        }
        if (which.pitch) {
            pose.pitch = moving[i] ? std::atan2(climb[i], speed[i]) / kDegree : 0;
        }
        if (which.roll) {
            double turnRate = 0;  // degrees a second, positive to the right
            if (moving[i]) {
                turnRate = Slope(times, window[i],
                                 [&](std::size_t j) { return Wrapped(course[j] - course[i]); });
            }
            pose.roll = std::atan(speed[i] * turnRate * kDegree / kStandardGravity) / kDegree;
        }
    }
}

}  // namespace posesend
