// The attitude derived for a live stream from noisy tracks, against the truth a stated lag
// before: a generated flight streamed as an ADS-B receiver and a GPS would stream it, through
// the real stream reader; and the angles of an exact turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "LiveAttitude.h"
#include "LiveStreamReader.h"
#include "NoisyFlight.h"

namespace posesend {
namespace {

using namespace testing_flights;

constexpr double kSettled = 8;

struct Measured {
    ErrorFigures roll;  // against the true bank the stated lag before
    ErrorFigures straightRoll;
    ErrorFigures heading;   // against the true track at the instant, or the lag before
    double lastLag = 0;     // seconds, as stated at the end
    std::string following;  // as the status line shows it
};

Measured MeasureStream(const GeneratedFlight& flight, const std::string& text,
                       const std::string& aircraft, bool givesHeadings = true) {
    LiveStreamReader reader({"tcp:127.0.0.1:30003", aircraft, {}});
    std::istringstream lines(text);
    std::string line;
    std::vector<double> roll;
    std::vector<double> straight;
    std::vector<double> heading;
    std::optional<double> firstStamp;
    while (std::getline(lines, line)) {
        LiveStreamLine read = reader.read(line);
        EXPECT_EQ(read.dropped, "");
        for (std::size_t i = 0; i < read.poses.size(); ++i) {
            firstStamp = firstStamp.value_or(read.stamps[i]);
            double time = read.stamps[i] - *firstStamp;
            // A heading the stream gives is the instant's; one derived lags as the rest.
            double headingLag = givesHeadings ? 0 : reader.attitudeLag();
            heading.push_back(
                HeadingError(read.poses[i].heading, flight.at(time - headingLag).track));
            if (time < kSettled) {
                continue;
            }
            double lag = reader.attitudeLag();
            roll.push_back(std::abs(read.poses[i].roll - flight.at(time - lag).roll));
            if (flight.straightAround(time - lag, 2)) {
                straight.push_back(roll.back());
            }
        }
    }
    return {Figures(roll), Figures(straight), Figures(heading), reader.attitudeLag(),
            reader.following()};
}

// A stream's track: within 1.5 degrees of the bank a lag before most of the time, 5 nearly
// always.
TEST(LiveAttitude, FromNoisyTracksLooksLikeFlyingALagLate) {
    struct Case {
        const char* what;
        bool sbs;
        double rate;
        double sigma;
    };
    const Case cases[] = {
        {"live SBS-1, 1 Hz, 2 m", true, 1, 2}, {"live SBS-1, 2 Hz, 2 m", true, 2, 2},
        {"live SBS-1, 1 Hz, 4 m", true, 1, 4}, {"live SBS-1, 2 Hz, 4 m", true, 2, 4},
        {"live NMEA, 1 Hz, 2 m", false, 1, 2}, {"live NMEA, 2 Hz, 2 m", false, 2, 2},
        {"live NMEA, 1 Hz, 4 m", false, 1, 4}, {"live NMEA, 2 Hz, 4 m", false, 2, 4},
    };
    std::uint32_t seed = 101;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeneratedFlight flight(c.sbs ? 75 : 50, kTestFlightPlan);
        std::vector<LoggedFix> fixes = LogFlight(flight, c.rate, c.sigma, seed += 2);
        Measured m = c.sbs ? MeasureStream(flight, AsSbs(fixes), "4CA2D1")
                           : MeasureStream(flight, AsNmea(fixes), "");
        std::printf(
            "%-26s roll median %.2f, p95 %.2f, worst %.2f; straight p95 %.2f; heading median "
            "%.2f\n",
            c.what, m.roll.median, m.roll.p95, m.roll.worst, m.straightRoll.p95, m.heading.median);
        EXPECT_LE(m.roll.median, 1.5);
        EXPECT_LE(m.roll.p95, 5);
        EXPECT_LE(m.heading.median, 1);
        EXPECT_EQ(m.lastLag, kLiveAttitudeLag);
        EXPECT_TRUE(m.following.ends_with(", attitude 2 s behind")) << m.following;
    }
}

// The positions alone (GPSBabel's NMEA, course 0.00 at speed 0.00): the window grows with the
// noise, and the lag with it (stated, and shown to hold).
TEST(LiveAttitude, FromNoisyPositionsAloneStaysNearTheBankALagLate) {
    std::uint32_t seed = 201;
    for (double rate : {1.0, 2.0}) {
        for (double sigma : {2.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << sigma << " m");
            GeneratedFlight flight(50, kTestFlightPlan);
            std::vector<LoggedFix> fixes = LogFlight(flight, rate, sigma, seed += 2);
            Measured m = MeasureStream(flight, AsNmea(fixes, true), "", false);
            std::printf(
                "live positions, %.0f Hz, %.0f m roll median %.2f, p95 %.2f, worst %.2f; straight "
                "p95 %.2f; heading median %.2f; lag %.1f s\n",
                rate, sigma, m.roll.median, m.roll.p95, m.roll.worst, m.straightRoll.p95,
                m.heading.median, m.lastLag);
            // Bounds the noise itself, fitted over 4 s as once, would break many times over.
            EXPECT_LE(m.roll.median, 1.5);
            EXPECT_LE(m.roll.p95, 7);
            EXPECT_LE(m.heading.median, 1);
            EXPECT_GT(m.lastLag, kLiveAttitudeLag);
            EXPECT_LE(m.lastLag, kMaxLiveWindow / 2);
            char told[64];
            std::snprintf(told, sizeof told, "NMEA fixes (GP), attitude %g s behind",
                          std::round(m.lastLag * 10) / 10);
            EXPECT_EQ(m.following, told);
        }
    }
}

// A steady right turn at 60 m/s, 3 degrees a second, climbing 5 m/s, one fix a second: the
// angles of the coordinated turn, lagging 2 s on the heading.
TEST(LiveAttitude, APastWindowGivesTheTurnsAnglesTwoSecondsLate) {
    constexpr double kPi = 3.14159265358979323846;
    const double speed = 60;
    const double rate = 3;                             // degrees a second
    const double radius = speed / (rate * kPi / 180);  // metres
    const double latitude = 47;
    const double metresPerDegree = 111132.954 - 559.822 * std::cos(2 * latitude * kPi / 180);
    const double metresPerLongitude = 111412.84 * std::cos(latitude * kPi / 180);
    LiveAttitude attitude;
    Pose last;
    for (int second = 0; second <= 10; ++second) {
        double course = rate * second;  // from north, clockwise
        double angle = course * kPi / 180;
        // The centre lies east of the start: a right turn.
        double east = radius - radius * std::cos(angle);
        double north = radius * std::sin(angle);
        Pose position{0,
                      0,
                      0,
                      latitude + north / metresPerDegree,
                      11 + east / metresPerLongitude,
                      500 + 5.0 * second};
        last = attitude.add(second, position, std::nullopt);
    }
    double bank = std::atan(speed * rate * kPi / 180 / 9.80665) * 180 / kPi;
    EXPECT_NEAR(last.heading, rate * (10 - kLiveAttitudeLag), 0.5);
    EXPECT_NEAR(last.roll, bank, 0.5);
    EXPECT_NEAR(last.pitch, std::atan(5 / speed) * 180 / kPi, 0.2);

    // A heading the stream gives is taken as it is; below 1 m/s the angles hold and level.
    Pose given = attitude.add(11, {0, 0, 0, last.latitude, last.longitude, last.elevation}, 123.0);
    EXPECT_EQ(given.heading, 123);
    LiveAttitude parked;
    Pose still{};
    for (int second = 0; second < 5; ++second) {
        still = parked.add(second, {0, 0, 0, 47, 11 + second * 1e-7, 600}, std::nullopt);
    }
    EXPECT_EQ(still.heading, 0);
    EXPECT_EQ(still.pitch, 0);
    EXPECT_EQ(still.roll, 0);
}

}  // namespace
}  // namespace posesend
