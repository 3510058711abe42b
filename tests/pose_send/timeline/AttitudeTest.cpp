// The attitude derived for a replay from noisy tracks, against the true one: a generated flight
// logged as an ADS-B receiver and a GPS would log it, read by the real readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FlightReader.h"
#include "NoisyFlight.h"
#include "Timeline.h"

namespace posesend {
namespace {

using namespace testing_flights;

// The angles are left to ease in over the first seconds.
constexpr double kSettled = 8;

struct Measured {
    ErrorFigures roll;
    ErrorFigures straightRoll;  // where the flight is level-winged for 2 s either side
    ErrorFigures heading;
    ErrorFigures pitch;
};

Measured MeasureReplay(const GeneratedFlight& flight, const LoadedFlight& loaded) {
    Timeline timeline(loaded.recording, 0);
    std::vector<double> roll;
    std::vector<double> straight;
    std::vector<double> heading;
    std::vector<double> pitch;
    for (std::size_t i = 0; i < timeline.rows(); ++i) {
        double time = timeline.timeOf(i);
        const TrueState& truth = flight.at(time);
        const Pose& derived = timeline.row(i);
        heading.push_back(HeadingError(derived.heading, truth.track));
        if (time < kSettled) {
            continue;
        }
        roll.push_back(std::abs(derived.roll - truth.roll));
        pitch.push_back(std::abs(derived.pitch - truth.pitch));
        if (flight.straightAround(time, 2)) {
            straight.push_back(roll.back());
        }
    }
    return {Figures(roll), Figures(straight), Figures(heading), Figures(pitch)};
}

// Figures the README and bench/RESULTS.md quote, printed for them.
void Print(const char* what, const Measured& m) {
    std::printf(
        "%-26s roll median %.2f, p95 %.2f, worst %.2f; straight p95 %.2f; heading median %.2f; "
        "pitch median %.2f, p95 %.2f\n",
        what, m.roll.median, m.roll.p95, m.roll.worst, m.straightRoll.p95, m.heading.median,
        m.pitch.median, m.pitch.p95);
}

// A receiver's track: bank within a degree most of the time, 4 degrees nearly always, 10 at
// worst once settled, and level within 1.5 degrees on straight legs.
TEST(Attitude, FromNoisyTracksLooksLikeFlying) {
    struct Case {
        const char* what;
        bool sbs;
        double rate;
        double sigma;  // metres of noise, each axis
    };
    const Case cases[] = {
        {"SBS-1, 1 Hz, 2 m", true, 1, 2}, {"SBS-1, 2 Hz, 2 m", true, 2, 2},
        {"SBS-1, 1 Hz, 4 m", true, 1, 4}, {"SBS-1, 2 Hz, 4 m", true, 2, 4},
        {"NMEA, 1 Hz, 2 m", false, 1, 2}, {"NMEA, 2 Hz, 2 m", false, 2, 2},
        {"NMEA, 1 Hz, 4 m", false, 1, 4}, {"NMEA, 2 Hz, 4 m", false, 2, 4},
    };
    std::uint32_t seed = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ADS-B from an airliner on approach, NMEA from a light aircraft.
        GeneratedFlight flight(c.sbs ? 75 : 50, kTestFlightPlan);
        std::vector<LoggedFix> fixes = LogFlight(flight, c.rate, c.sigma, seed += 2);
        LoadedFlight loaded =
            c.sbs ? ParseFlight(AsSbs(fixes), "flight.sbs", "flight.sbs", std::nullopt, "4CA2D1")
                  : ParseFlight(AsNmea(fixes), "flight.nmea", "flight.nmea");
        ASSERT_EQ(loaded.recording.poses.size(), fixes.size());
        ASSERT_TRUE(loaded.recording.hasHeading);
        Measured m = MeasureReplay(flight, loaded);
        Print(c.what, m);
        EXPECT_LE(m.roll.median, 1);
        EXPECT_LE(m.roll.p95, 4);
        EXPECT_LE(m.roll.worst, 10);
        EXPECT_LE(m.straightRoll.p95, 1.5);
        EXPECT_LE(m.heading.median, 1);
    }
}

// The positions alone (GPSBabel's NMEA, course 0.00 at speed 0.00): a longer fit, so the bank
// is rougher, but never the noise's.
TEST(Attitude, FromNoisyPositionsAloneStaysNearTheBank) {
    struct Case {
        const char* what;
        double rate;
        double sigma;
    };
    const Case cases[] = {
        {"positions, 1 Hz, 2 m", 1, 2},
        {"positions, 2 Hz, 2 m", 2, 2},
        {"positions, 1 Hz, 4 m", 1, 4},
        {"positions, 2 Hz, 4 m", 2, 4},
    };
    std::uint32_t seed = 51;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeneratedFlight flight(50, kTestFlightPlan);
        std::vector<LoggedFix> fixes = LogFlight(flight, c.rate, c.sigma, seed += 2);
        LoadedFlight loaded = ParseFlight(AsNmea(fixes, true), "flight.nmea", "flight.nmea");
        ASSERT_FALSE(loaded.recording.hasHeading);
        Measured m = MeasureReplay(flight, loaded);
        Print(c.what, m);
        // Bounds that the noise itself, fitted over 4 s as once, would break.
        EXPECT_LE(m.roll.median, 1);
        EXPECT_LE(m.roll.p95, 7);
        EXPECT_LE(m.roll.worst, 12);
        EXPECT_LE(m.straightRoll.p95, 3);
        EXPECT_LE(m.heading.median, 1);
    }
}

}  // namespace
}  // namespace posesend
