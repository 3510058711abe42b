// The attitude derived for a live stream from noisy tracks, against the truth a stated lag
// before: a generated flight streamed as an ADS-B receiver and a GPS would stream it, through
// the real stream reader.
#include <gtest/gtest.h>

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
    ErrorFigures roll;  // against the true bank kLiveAttitudeLag before
    ErrorFigures straightRoll;
    ErrorFigures heading;  // against the true track at the instant
};

Measured MeasureStream(const GeneratedFlight& flight, const std::string& text,
                       const std::string& aircraft) {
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
            heading.push_back(HeadingError(read.poses[i].heading, flight.at(time).track));
            if (time < kSettled) {
                continue;
            }
            roll.push_back(std::abs(read.poses[i].roll - flight.at(time - kLiveAttitudeLag).roll));
            if (flight.straightAround(time - kLiveAttitudeLag, 2)) {
                straight.push_back(roll.back());
            }
        }
    }
    return {Figures(roll), Figures(straight), Figures(heading)};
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
    }
}

}  // namespace
}  // namespace posesend
