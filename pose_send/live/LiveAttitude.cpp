#include "LiveAttitude.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Angles.h"
#include "Attitude.h"
#include "Orbit.h"

namespace posesend {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;
// At high rates the fit takes every n-th fix, so that a 10 Hz stream costs what a 2 Hz one does.
constexpr std::size_t kMaxFitFixes = 20;

// The noise is the median of the scatters of this many fits, the last ones.
constexpr std::size_t kNoiseFits = 61;
// A parabola through the window gives a noisier bank than a replay's two fits over the same
// length: a stream's window is a file's for this much more noise (half as long again, once
// the noise lengthens it at all).
constexpr double kParabolaNoise = 2.75;

// value(t) ~ c0 + c1 t + c2 t^2 by least squares; c2 is 0 through fewer than three times.
std::array<double, 3> FitParabola(const std::vector<double>& t, const std::vector<double>& v) {
    double s[5] = {};
    double r[3] = {};
    for (std::size_t i = 0; i < t.size(); ++i) {
        double power = 1;
        for (int k = 0; k < 5; ++k) {
            s[k] += power;
            if (k < 3) {
                r[k] += power * v[i];
            }
            power *= t[i];
        }
    }
    // The normal equations by Cramer's rule: three unknowns.
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h,
                   double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    double d = det3(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    if (t.size() >= 3 && std::abs(d) > 1e-12 * std::max(1.0, s[4] * s[4] * s[0])) {
        return {det3(r[0], s[1], s[2], r[1], s[2], s[3], r[2], s[3], s[4]) / d,
                det3(s[0], r[0], s[2], s[1], r[1], s[3], s[2], r[2], s[4]) / d,
                det3(s[0], s[1], r[0], s[1], s[2], r[1], s[2], s[3], r[2]) / d};
    }
    double spread = s[0] * s[2] - s[1] * s[1];
    if (spread <= 0) {
        return {s[0] > 0 ? r[0] / s[0] : 0, 0, 0};
    }
    double slope = (s[0] * r[1] - s[1] * r[0]) / spread;
    return {(r[0] - slope * s[1]) / s[0], slope, 0};
}

}  // namespace

void LiveAttitude::clear() {
    fixes_.clear();
    lastHeading_.reset();
}

std::optional<double> LiveAttitude::givenTurnRate() const {
    double n = 0;
    double sumT = 0;
    double sumH = 0;
    double sumTT = 0;
    double sumTH = 0;
    const double origin = fixes_.back().time;
    const double originHeading = lastHeading_.value_or(0);
    for (const Fix& fix : fixes_) {
        if (!fix.heading) {
            continue;
        }
        double t = fix.time - origin;
        double h = *fix.heading - originHeading;
        n += 1;
        sumT += t;
        sumH += h;
        sumTT += t * t;
        sumTH += t * h;
    }
    double spread = n * sumTT - sumT * sumT;
    if (n < 2 || !(spread > 0)) {
        return std::nullopt;
    }
    return (n * sumTH - sumT * sumH) / spread;
}

void LiveAttitude::learnNoise(double residuals, double freedom) {
    if (freedom < 2) {
        return;
    }
    scatters_.push_back(residuals / freedom);
    if (scatters_.size() > kNoiseFits) {
        scatters_.pop_front();
    }
    std::vector<double> sorted(scatters_.begin(), scatters_.end());
    auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    // The median of a variance on k degrees of freedom is about (1 - 2 / 9k)^3 of its mean.
    double noise = std::sqrt(*middle / std::pow(1 - 2 / (9 * freedom), 3));
    double interval =
        (fixes_.back().time - fixes_.front().time) / static_cast<double>(fixes_.size() - 1);
    window_ = std::clamp(PositionWindow(noise * kParabolaNoise, interval), kAttitudeWindow,
                         kMaxLiveWindow);
}

void LiveAttitude::limit(double time, Pose& pose) {
    // While the window fills, a fit through the few fixes there are is a guess: ease it in.
    double span = fixes_.back().time - fixes_.front().time;
    double eased = std::clamp(span / kAttitudeWindow, 0.0, 1.0);
    pose.pitch = std::clamp(pose.pitch, -kMaxDerivedPitch, kMaxDerivedPitch) * eased;
    double roll = std::clamp(pose.roll, -kMaxDerivedBank, kMaxDerivedBank) * eased;
    double most = kMaxRollRate * (time - lastTime_);
    pose.roll = std::clamp(roll, lastRoll_ - most, lastRoll_ + most);
    lastRoll_ = pose.roll;
    lastTime_ = time;
}

LiveAttitude::Parabolas LiveAttitude::fitParabolas(const Pose& position) const {
    // East and north of the newest fix in metres, times from the window's middle.
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    std::size_t stride = (fixes_.size() + kMaxFitFixes - 1) / kMaxFitFixes;
    double middle = (fixes_.front().time + fixes_.back().time) / 2;
    std::vector<double> t;
    std::vector<double> east;
    std::vector<double> north;
    std::vector<double> up;
    for (std::size_t i = fixes_.size(); i-- > 0;) {
        if ((fixes_.size() - 1 - i) % stride != 0 && i != 0) {
            continue;
        }
        const Fix& fix = fixes_[i];
        double distance = 0;
        double azimuth = 0;
        double backAzimuth = 0;
        earth.Inverse(position.latitude, position.longitude, fix.latitude, fix.longitude, distance,
                      azimuth, backAzimuth);
        t.push_back(fix.time - middle);
        east.push_back(distance * std::sin(azimuth * kDegree));
        north.push_back(distance * std::cos(azimuth * kDegree));
        up.push_back(fix.elevation - position.elevation);
    }
    Parabolas result{FitParabola(t, east), FitParabola(t, north), FitParabola(t, up), 0,
                     static_cast<double>(t.size()) - 3};
    auto off = [&](const std::array<double, 3>& c, std::size_t i, double value) {
        double fitted = c[0] + c[1] * t[i] + c[2] * t[i] * t[i];
        return (value - fitted) * (value - fitted);
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        result.residuals += (off(result.east, i, east[i]) + off(result.north, i, north[i])) / 2;
    }
    return result;
}

Pose LiveAttitude::add(double time, const Pose& position, std::optional<double> heading) {
    if (!fixes_.empty() && fixes_.back().time >= time) {
        clear();  // a time that does not rise: a stream that started again
    }
    if (heading) {
        window_ = kAttitudeWindow;  // the turn comes from the stream's headings
    }
    while (!fixes_.empty() && fixes_.front().time < time - window_) {
        fixes_.pop_front();
    }
    if (heading) {
        lastHeading_ = lastHeading_ ? *lastHeading_ + Wrapped(*heading - *lastHeading_) : *heading;
    }
    fixes_.push_back({time, position.latitude, position.longitude, position.elevation,
                      heading ? lastHeading_ : std::nullopt});

    Pose pose = position;
    pose.pitch = 0;
    pose.roll = 0;
    pose.heading = heading ? *heading : heldHeading_;
    if (fixes_.size() < 2) {
        heldHeading_ = pose.heading;
        limit(time, pose);
        return pose;
    }

    Parabolas fitted = fitParabolas(position);
    const std::array<double, 3>& e = fitted.east;
    const std::array<double, 3>& n = fitted.north;
    if (!heading) {
        learnNoise(fitted.residuals, fitted.freedom);
    }
    // At the middle (t = 0): velocity c1, acceleration 2 c2.
    double speed = std::hypot(e[1], n[1]);
    if (speed < kHoldSpeed) {
        heldHeading_ = pose.heading;
        limit(time, pose);
        return pose;
    }
    if (!heading) {
        pose.heading = Compass(std::atan2(e[1], n[1]) / kDegree);
    }
    heldHeading_ = pose.heading;
    pose.pitch = std::atan2(fitted.up[1], speed) / kDegree;
    // The course's rate of change in radians a second, clockwise (a right turn) positive: from
    // the stream's headings where it gives them, as they are far less noisy than positions.
    std::optional<double> given = givenTurnRate();
    double turnRate =
        given ? *given * kDegree : (n[1] * 2 * e[2] - e[1] * 2 * n[2]) / (speed * speed);
    pose.roll = std::atan(speed * turnRate / kStandardGravity) / kDegree;
    limit(time, pose);
    return pose;
}

}  // namespace posesend
