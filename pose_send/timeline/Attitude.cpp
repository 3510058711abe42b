#include "Attitude.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>

#include "Angles.h"
#include "Orbit.h"
#include "TrackFits.h"

namespace posesend {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

// The windows are as long as the noise needs, so that the noise makes at most about this much
// of the angle: bank from the turn rate, pitch from the climb.
constexpr double kAngleNoise = 0.5;  // degrees
constexpr double kMaxWindow = 16;    // seconds
constexpr double kNoiseReach = 2;    // seconds either side, for the noise's parabolas
// Positions scattered by this much (metres, at one fix a second) are smoothed enough by the
// shortest window; more noise takes a longer one, as its fifth root squared.
constexpr double kPlainNoise = 0.5;

// The track on a local plane, in metres: each step along its own geodesic course.
struct Plane {
    std::vector<double> east;
    std::vector<double> north;
};

Plane OnPlane(const std::vector<Pose>& poses) {
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    std::size_t count = poses.size();
    Plane plane{std::vector<double>(count, 0), std::vector<double>(count, 0)};
    for (std::size_t i = 1; i < count; ++i) {
        double distance = 0;
        double startCourse = 0;
        double endCourse = 0;
        earth.Inverse(poses[i - 1].latitude, poses[i - 1].longitude, poses[i].latitude,
                      poses[i].longitude, distance, startCourse, endCourse);
        double course = (startCourse + Wrapped(endCourse - startCourse) / 2) * kDegree;
        plane.east[i] = plane.east[i - 1] + distance * std::sin(course);
        plane.north[i] = plane.north[i - 1] + distance * std::cos(course);
    }
    return plane;
}

}  // namespace

double PositionWindow(double noise, double interval) {
    // A bank comes from the curvature of the positions: its scatter falls with the window's
    // length to the power 5/2, and with the square root of the fixes a second.
    double scaled = noise * std::sqrt(interval) / kPlainNoise;
    return kAttitudeWindow * std::pow(std::max(scaled, 1.0), 0.4);
}

namespace {

// Degrees made continuous across north, so that a fit through them sees the turn, not the wrap.
std::vector<double> Unwrapped(const std::vector<double>& degrees) {
    std::vector<double> result(degrees);
    for (std::size_t i = 1; i < result.size(); ++i) {
        result[i] = result[i - 1] + Wrapped(degrees[i] - degrees[i - 1]);
    }
    return result;
}

// The window over which a slope of values with `noise` (one row every `interval` seconds)
// varies by at most `tolerance` a second: a line through n = W / interval rows spread over W
// seconds has a slope scattered by noise * sqrt(12 interval / W^3).
double SlopeWindow(double noise, double interval, double tolerance) {
    if (!(tolerance > 0) || noise == 0) {
        return kAttitudeWindow;
    }
    double window = std::cbrt(12 * noise * noise * interval / (tolerance * tolerance));
    return std::clamp(window, kAttitudeWindow, kMaxWindow);
}

struct Velocities {
    std::vector<double> speed;
    std::vector<double> course;  // degrees, held where slow
    std::vector<bool> moving;
};

Velocities FitVelocities(const std::vector<double>& times, const Plane& plane, double window) {
    std::size_t count = times.size();
    CentredWindows windows(times, window / 2);
    Velocities result{std::vector<double>(count), std::vector<double>(count, 0),
                      std::vector<bool>(count)};
    for (std::size_t i = 0; i < count; ++i) {
        FitWindow rows = windows.at(i);
        double ve = Slope(times, rows, [&](std::size_t j) { return plane.east[j]; });
        double vn = Slope(times, rows, [&](std::size_t j) { return plane.north[j]; });
        result.speed[i] = std::hypot(ve, vn);
        result.moving[i] = result.speed[i] >= kHoldSpeed;
        result.course[i] = result.moving[i] ? Compass(std::atan2(ve, vn) / kDegree) : 0;
    }
    // A slow row keeps the course of the last row that moved (or of the first, before that).
    auto firstMoving = std::find(result.moving.begin(), result.moving.end(), true);
    double held =
        firstMoving == result.moving.end()
            ? 0
            : result.course[static_cast<std::size_t>(firstMoving - result.moving.begin())];
    for (std::size_t i = 0; i < count; ++i) {
        if (result.moving[i]) {
            held = result.course[i];
        } else {
            result.course[i] = held;
        }
    }
    return result;
}

double MedianSpeed(const Velocities& velocities) {
    std::vector<double> speeds;
    for (std::size_t i = 0; i < velocities.speed.size(); ++i) {
        if (velocities.moving[i]) {
            speeds.push_back(velocities.speed[i]);
        }
    }
    if (speeds.empty()) {
        return 0;
    }
    auto middle = speeds.begin() + static_cast<std::ptrdiff_t>(speeds.size() / 2);
    std::nth_element(speeds.begin(), middle, speeds.end());
    return *middle;
}

// 0 at the first and last rows, 1 from `seconds` in: an angle fitted through the rows of one
// side only is a guess.
double Eased(const std::vector<double>& times, std::size_t i, double seconds) {
    double inside = std::min(times[i] - times.front(), times.back() - times[i]);
    return std::clamp(inside / seconds, 0.0, 1.0);
}

// No faster than kMaxRollRate either way: a pass forward, then one back, so that a step in the
// fitted bank is spread on both sides of it rather than only after.
void LimitRollRate(const std::vector<double>& times, std::vector<Pose>& poses) {
    auto limit = [&](std::size_t from, std::size_t to) {
        double most = kMaxRollRate * std::abs(times[to] - times[from]);
        poses[to].roll =
            std::clamp(poses[to].roll, poses[from].roll - most, poses[from].roll + most);
    };
    for (std::size_t i = 1; i < poses.size(); ++i) {
        limit(i - 1, i);
    }
    for (std::size_t i = poses.size() - 1; i-- > 0;) {
        limit(i + 1, i);
    }
}

// Half widths a turn rate is fitted over where the source gives the course, shortest first, and
// how far apart (in their noise) the fits may lie and still be taken for the same turn.
constexpr double kTurnReaches[] = {2, 2.5, 3.25, 4.25, 5.5};
constexpr double kAgreement = 1.25;
// Headings are never taken for finer than this, whatever their scatter.
constexpr double kLeastHeadingNoise = 0.05;  // degrees

// Least-squares sums over rows added one by one, times and values from a row of their own.
struct LineSums {
    double n = 0;
    double sumT = 0;
    double sumV = 0;
    double sumTT = 0;
    double sumTV = 0;

    void add(double t, double v) {
        n += 1;
        sumT += t;
        sumV += v;
        sumTT += t * t;
        sumTV += t * v;
    }
    LineFit fit() const {
        double spread = n * sumTT - sumT * sumT;
        if (!(spread > 0)) {
            return {};
        }
        return {(n * sumTV - sumT * sumV) / spread, spread / n};
    }
};

// The slopes of `headings` over the nested windows of row i, shortest first: each longer one
// adds the rows it has beyond the one before, while the windows take every row and nest.
class NestedFits {
  public:
    NestedFits(const std::vector<double>& times, const std::vector<double>& headings,
               std::size_t row)
        : times_(times), headings_(headings), row_(row), low_(row + 1), high_(row) {}

    LineFit over(const FitWindow& window) {
        if (window.stride != 1 || window.first > low_ || window.last < high_) {
            nested_ = false;
        }
        if (!nested_) {
            return FitLine(times_, window, [&](std::size_t j) { return headings_[j]; });
        }
        while (low_ > window.first) {
            add(--low_);
        }
        while (high_ < window.last) {
            add(++high_);
        }
        return sums_.fit();
    }

  private:
    void add(std::size_t j) { sums_.add(times_[j] - times_[row_], headings_[j] - headings_[row_]); }

    const std::vector<double>& times_;
    const std::vector<double>& headings_;
    std::size_t row_;
    std::size_t low_;  // the rows summed, low_ to high_; none at first
    std::size_t high_;
    LineSums sums_;
    bool nested_ = true;
};

// The turn rate at each row from the headings a source gives (unwrapped): the longest centred
// fit whose slope agrees, within its noise, with every shorter one's. A straight leg or a steady
// turn is fitted over many fixes; where the bank changes the longer fits bend away, and the
// shorter ones follow it.
std::vector<double> TurnRatesOfHeadings(const std::vector<double>& times,
                                        const std::vector<double>& headings, double noise) {
    noise = std::max(noise, kLeastHeadingNoise);
    double interval = MedianInterval(times);
    std::vector<CentredWindows> windows;
    for (double reach : kTurnReaches) {
        windows.emplace_back(times, std::max(reach, interval));
    }
    std::vector<double> rates(times.size(), 0);
    for (std::size_t i = 0; i < times.size(); ++i) {
        double lower = -1e300;
        double upper = 1e300;
        NestedFits fits(times, headings, i);
        for (CentredWindows& reach : windows) {
            LineFit fit = fits.over(reach.at(i));
            if (!(fit.spread > 0)) {
                break;
            }
            double margin = kAgreement * noise / std::sqrt(fit.spread);
            lower = std::max(lower, fit.slope - margin);
            upper = std::min(upper, fit.slope + margin);
            if (lower > upper) {
                break;
            }
            rates[i] = fit.slope;
        }
    }
    return rates;
}

struct Windows {
    double positions = kAttitudeWindow;  // the velocities, and a course derived from them
    double turn = kAttitudeWindow;       // the turn rate
    double climb = kAttitudeWindow;
    double headingNoise = 0;  // degrees, of the headings the source gives
};

// How long each fit must be for the noise in this track, and the speed it is flown at.
Windows ChooseWindows(const std::vector<double>& times, const std::vector<Pose>& poses,
                      const Plane& plane, const std::vector<double>& givenHeading,
                      Velocities& velocity) {
    Windows windows;
    double interval = MedianInterval(times);
    double east =
        NoiseAboutParabolas(times, kNoiseReach, [&](std::size_t j) { return plane.east[j]; });
    double north =
        NoiseAboutParabolas(times, kNoiseReach, [&](std::size_t j) { return plane.north[j]; });
    double noise = std::sqrt((east * east + north * north) / 2);
    windows.positions = std::clamp(PositionWindow(noise, interval),
                                   std::max(kAttitudeWindow, 2 * interval), kMaxWindow);
    windows.turn = windows.positions;
    velocity = FitVelocities(times, plane, windows.positions);
    double speed = MedianSpeed(velocity);
    if (!givenHeading.empty()) {
        windows.headingNoise =
            NoiseAboutParabolas(times, kNoiseReach, [&](std::size_t j) { return givenHeading[j]; });
        windows.turn = std::max(kAttitudeWindow, 2 * interval);
    }
    double heightNoise =
        NoiseAboutParabolas(times, kNoiseReach, [&](std::size_t j) { return poses[j].elevation; });
    windows.climb = std::max(
        SlopeWindow(heightNoise, interval, speed * std::tan(kAngleNoise * kDegree)), 2 * interval);
    return windows;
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

    Plane plane = OnPlane(poses);
    std::vector<double> given;
    if (!which.heading) {
        given.reserve(count);
        for (const Pose& pose : poses) {
            given.push_back(pose.heading);
        }
        given = Unwrapped(given);
    }
    Velocities velocity;
    Windows windows = ChooseWindows(times, poses, plane, given, velocity);
    // The turn comes from the course the source gives, else from the one the positions make.
    std::vector<double> course = given.empty() ? Unwrapped(velocity.course) : given;
    CentredWindows turnWindows(times, windows.turn / 2);
    std::vector<double> givenTurnRates;
    if (!given.empty() && which.roll) {
        givenTurnRates = TurnRatesOfHeadings(times, given, windows.headingNoise);
    }
    CentredWindows climbWindows(times, windows.climb / 2);

    for (std::size_t i = 0; i < count; ++i) {
        Pose& pose = poses[i];
        bool moving = velocity.moving[i];
        if (which.heading) {
            pose.heading = velocity.course[i];
        }
        if (which.pitch) {
            double climb =
                Slope(times, climbWindows.at(i), [&](std::size_t j) { return poses[j].elevation; });
            double pitch = moving ? std::atan2(climb, velocity.speed[i]) / kDegree : 0;
            pose.pitch = std::clamp(pitch, -kMaxDerivedPitch, kMaxDerivedPitch) *
                         Eased(times, i, windows.climb / 2);
        }
        if (which.roll) {
            double turnRate = 0;  // degrees a second, positive to the right
            if (moving) {
                turnRate = givenTurnRates.empty() ? Slope(times, turnWindows.at(i),
                                                          [&](std::size_t j) { return course[j]; })
                                                  : givenTurnRates[i];
            }
            double bank =
                std::atan(velocity.speed[i] * turnRate * kDegree / kStandardGravity) / kDegree;
            pose.roll = std::clamp(bank, -kMaxDerivedBank, kMaxDerivedBank) *
                        Eased(times, i, windows.turn / 2);
        }
    }
    if (which.roll) {
        LimitRollRate(times, poses);
    }
}

}  // namespace posesend
