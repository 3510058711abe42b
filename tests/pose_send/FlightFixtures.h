// The small flight files in tests/pose_send/flights, one per real-world quirk, and what they hold.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "FlightReader.h"
#include "PoseSendError.h"

namespace posesend {

// Formats print by their names in the tests' messages.
inline void PrintTo(FlightFormat format, std::ostream* out) {
    *out << FlightFormatName(format);
}

namespace testing_flights {

// The format of this name, which must be one.
inline FlightFormat Format(std::string_view name) {
    std::optional<FlightFormat> format = FlightFormatNamed(name);
    EXPECT_TRUE(format) << "no format " << name;
    return format.value_or(nullptr);
}

inline std::string fixtureText(const std::string& name) {
    std::ifstream file(std::string(POSE_FLIGHTS_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << "no fixture " << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline LoadedFlight loadFixture(const std::string& name) {
    return ParseFlight(fixtureText(name), name, name);
}

// The error message for `text`, or "" when it reads.
inline std::string readError(const std::string& text, const std::string& name) {
    try {
        ParseFlight(text, name, name);
    } catch (const PoseSendError& error) {
        return error.what();
    }
    return "";
}

// Most fixtures hold this short hop near Innsbruck, with these times.
struct Expected {
    double latitude, longitude, elevation, time;
};
inline const std::vector<Expected> kShortHop = {
    {47.26, 11.35, 600, 0}, {47.2605, 11.3505, 610, 1}, {47.261, 11.351, 620, 2.5}};

inline void expectTrack(const Recording& recording, const std::vector<Expected>& expected,
                        double tolerance = 1e-9) {
    ASSERT_EQ(recording.poses.size(), expected.size());
    ASSERT_EQ(recording.times.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(recording.poses[i].latitude, expected[i].latitude, tolerance);
        EXPECT_NEAR(recording.poses[i].longitude, expected[i].longitude, tolerance);
        EXPECT_NEAR(recording.poses[i].elevation, expected[i].elevation, 1e-9);
        EXPECT_NEAR(recording.times[i], expected[i].time, 1e-9);
    }
}

}  // namespace testing_flights
}  // namespace posesend
