// A generated flight with its true attitude (turns rolled into at 10 degrees a second, straight
// legs, climbs and descents), written as a receiver would log it: positions with white noise of
// a few metres and five decimals, tracks in whole degrees, as SBS-1 messages or NMEA sentences.
// And the errors of derived angles against the truth.
#pragma once

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace posesend::testing_flights {

inline constexpr double kDegreeInRadians = std::numbers::pi / 180;

// From its start, the flight rolls to `bank` and changes its climb rate to `climb` (m/s), and
// flies so for `seconds`.
struct Manoeuvre {
    double seconds;
    double bank;  // degrees, right wing down positive
    double climb;
};

struct TrueState {
    double latitude = 0;
    double longitude = 0;
    double elevation = 0;
    double roll = 0;   // degrees
    double pitch = 0;  // the flight path, degrees
    double track = 0;  // degrees true
};

// Coordinated turns in still air at a constant ground speed, integrated at 100 Hz on the
// ellipsoid. The roll rate reaches 10 degrees a second within half a second and eases off near
// the bank it rolls to, as a pilot's does; the climb rate changes by at most 1 m/s each second.
class GeneratedFlight {
  public:
    static constexpr double kStep = 0.01;

    GeneratedFlight(double speed, const std::vector<Manoeuvre>& plan) {
        const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
        TrueState state{47.26, 11.35, 1500, 0, 0, 30};
        double rollRate = 0;
        double climb = 0;
        for (const Manoeuvre& manoeuvre : plan) {
            auto steps = static_cast<int>(std::lround(manoeuvre.seconds / kStep));
            for (int i = 0; i < steps; ++i) {
                state.pitch = std::atan2(climb, speed) / kDegreeInRadians;
                states_.push_back(state);
                double wanted = std::clamp(2 * (manoeuvre.bank - state.roll), -10.0, 10.0);
                rollRate += std::clamp(wanted - rollRate, -20 * kStep, 20 * kStep);
                state.roll += rollRate * kStep;
                climb += std::clamp(manoeuvre.climb - climb, -kStep, kStep);
                double turnRate = 9.80665 * std::tan(state.roll * kDegreeInRadians) / speed;
                double azimuth = state.track + turnRate * kStep / 2 / kDegreeInRadians;
                double arrival = 0;
                earth.Direct(state.latitude, state.longitude, azimuth, speed * kStep,
                             state.latitude, state.longitude, arrival);
                state.track =
                    std::fmod(arrival + turnRate * kStep / 2 / kDegreeInRadians + 360, 360);
                state.elevation += climb * kStep;
            }
        }
        speed_ = speed;
    }

    double duration() const { return static_cast<double>(states_.size() - 1) * kStep; }
    double speed() const { return speed_; }
    // At a multiple of kStep from 0 to duration().
    const TrueState& at(double time) const {
        auto index = static_cast<std::size_t>(std::lround(time / kStep));
        return states_[std::min(index, states_.size() - 1)];
    }
    // Seconds for which the flight has flown level-winged on both sides of `time`.
    bool straightAround(double time, double seconds) const {
        for (double t = std::max(0.0, time - seconds); t <= std::min(duration(), time + seconds);
             t += kStep) {
            if (std::abs(at(t).roll) > 0.01) {
                return false;
            }
        }
        return true;
    }

  private:
    std::vector<TrueState> states_;
    double speed_ = 0;
};

// Six minutes of it: turns of 15 to 30 degrees either way, one reversal from left to right,
// straight legs, climbs and descents.
inline const std::vector<Manoeuvre> kTestFlightPlan = {
    {30, 0, 0},   {60, 20, 4}, {30, 0, 6},   {45, -30, 0}, {25, 0, -5},
    {40, 15, -4}, {30, 0, 0},  {40, -25, 3}, {40, 25, 0},  {30, 0, 0},
};

// Gaussian noise of the given standard deviation, the same on every platform.
class GaussianNoise {
  public:
    explicit GaussianNoise(double sigma, std::uint32_t seed) : sigma_(sigma), engine_(seed) {}
    double operator()() {
        double u1 = (static_cast<double>(engine_()) + 1) / 4294967297.0;
        double u2 = static_cast<double>(engine_()) / 4294967296.0;
        return sigma_ * std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
    }

  private:
    double sigma_;
    std::mt19937 engine_;
};

// What a receiver logs at each fix: the position with `sigma` metres of noise on each axis,
// rounded to five decimals; the track with 0.3 degrees of noise (an ADS-B velocity's knot on
// each axis at 150 kt), in whole degrees.
struct LoggedFix {
    double time = 0;
    double latitude = 0;
    double longitude = 0;
    double elevation = 0;  // with the same noise, 1.5 times over
    double track = 0;
    double speed = 0;  // m/s
    double climb = 0;  // m/s
};

inline std::vector<LoggedFix> LogFlight(const GeneratedFlight& flight, double rate, double sigma,
                                        std::uint32_t seed) {
    GaussianNoise across(sigma, seed);
    GaussianNoise up(1.5 * sigma, seed + 1);
    GaussianNoise turn(0.3, seed + 2);
    std::vector<LoggedFix> fixes;
    auto count = static_cast<int>(std::floor(flight.duration() * rate));
    for (int k = 0; k <= count; ++k) {
        double time = k / rate;
        const TrueState& truth = flight.at(time);
        LoggedFix fix;
        fix.time = time;
        double latitude = truth.latitude + across() / 111200;
        double longitude =
            truth.longitude + across() / (111320 * std::cos(truth.latitude * kDegreeInRadians));
        fix.latitude = std::round(latitude * 1e5) / 1e5;
        fix.longitude = std::round(longitude * 1e5) / 1e5;
        fix.elevation = truth.elevation + up();
        fix.track = std::fmod(std::round(truth.track + turn()) + 360, 360);
        fix.speed = flight.speed();
        fix.climb = flight.speed() * std::tan(truth.pitch * kDegreeInRadians);
        fixes.push_back(fix);
    }
    return fixes;
}

// "12:00:01.500" from seconds after noon.
inline std::string TimeOfDay(double seconds, int decimals) {
    double noon = 12 * 3600 + seconds;
    int whole = static_cast<int>(std::floor(noon));
    char text[32];
    std::snprintf(text, sizeof text, decimals == 3 ? "%02d:%02d:%02d.%03d" : "%02d%02d%02d.%02d",
                  whole / 3600, whole / 60 % 60, whole % 60,
                  static_cast<int>(std::lround((noon - whole) * (decimals == 3 ? 1000 : 100))));
    return text;
}

// Type 4 (the velocity, with the track) and type 3 (the airborne position) of aircraft 4CA2D1
// at each fix, heights in feet as Mode S gives them (25 ft steps).
inline std::string AsSbs(const std::vector<LoggedFix>& fixes) {
    std::string text;
    char line[256];
    for (const LoggedFix& fix : fixes) {
        std::string time = TimeOfDay(fix.time, 3);
        std::snprintf(
            line, sizeof line,
            "MSG,4,1,1,4CA2D1,1,2024/05/01,%s,2024/05/01,%s,,,%.0f,%.0f,,,%.0f,,0,0,0,0\n",
            time.c_str(), time.c_str(), fix.speed / 0.514444, fix.track, fix.climb / 0.3048 * 60);
        text += line;
        std::snprintf(
            line, sizeof line,
            "MSG,3,1,1,4CA2D1,1,2024/05/01,%s,2024/05/01,%s,,%.0f,,,%.5f,%.5f,,,0,0,0,0\n",
            time.c_str(), time.c_str(), std::round(fix.elevation / 0.3048 / 25) * 25, fix.latitude,
            fix.longitude);
        text += line;
    }
    return text;
}

// "$" + body + "*" and its checksum, and the line end.
inline std::string NmeaLine(const std::string& body) {
    unsigned sum = 0;
    for (char c : body) {
        sum ^= static_cast<unsigned char>(c);
    }
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "*%02X\r\n", sum);
    return "$" + body + checksum;
}

// RMC (speed and the course in whole degrees) and GGA (the height above sea level) at each fix;
// `noCourse`: course 0.00 at speed 0.00 as GPSBabel writes, the positions alone.
inline std::string AsNmea(const std::vector<LoggedFix>& fixes, bool noCourse = false) {
    auto angle = [](double degrees, int width, char positive, char negative) {
        double magnitude = std::abs(degrees);
        int whole = static_cast<int>(magnitude);
        char text[32];
        std::snprintf(text, sizeof text, "%0*d%09.6f,%c", width, whole, (magnitude - whole) * 60,
                      degrees < 0 ? negative : positive);
        return std::string(text);
    };
    std::string text;
    char body[256];
    for (const LoggedFix& fix : fixes) {
        std::string time = TimeOfDay(fix.time, 2);
        std::string position =
            angle(fix.latitude, 2, 'N', 'S') + "," + angle(fix.longitude, 3, 'E', 'W');
        std::snprintf(body, sizeof body, "GPRMC,%s,A,%s,%.*f,%.*f,010524,,,A", time.c_str(),
                      position.c_str(), noCourse ? 2 : 1, noCourse ? 0 : fix.speed / 0.514444,
                      noCourse ? 2 : 1, noCourse ? 0 : fix.track);
        text += NmeaLine(body);
        std::snprintf(body, sizeof body, "GPGGA,%s,%s,1,09,0.9,%.1f,M,47.0,M,,", time.c_str(),
                      position.c_str(), fix.elevation);
        text += NmeaLine(body);
    }
    return text;
}

// The spread of angle errors, in degrees.
struct ErrorFigures {
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

inline ErrorFigures Figures(std::vector<double> errors) {
    if (errors.empty()) {
        return {};
    }
    std::sort(errors.begin(), errors.end());
    auto rank = [&](double fraction) {
        return errors[static_cast<std::size_t>(fraction * static_cast<double>(errors.size() - 1))];
    };
    return {rank(0.5), rank(0.95), errors.back()};
}

// The difference of two headings, 0 to 180.
inline double HeadingError(double a, double b) {
    return std::abs(std::remainder(a - b, 360));
}

}  // namespace posesend::testing_flights
