// What the tests of the ADS-B readers share: their files read whole, their refusals, and a
// readsb trace made of its entries.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FlightFixtures.h"
#include "FlightReader.h"
#include "PoseSendError.h"

namespace posesend::testing_flights {

inline constexpr double kFoot = 0.3048;

inline LoadedFlight Load(const std::string& name, const std::string& aircraft = {}) {
    return ParseFlight(fixtureText(name), name, name, std::nullopt, aircraft);
}

inline std::string Refusal(const std::string& bytes, const std::string& name,
                           const std::string& aircraft = {}) {
    try {
        ParseFlight(bytes, name, name, std::nullopt, aircraft);
    } catch (const PoseSendError& error) {
        EXPECT_EQ(error.kind(), PoseSendError::Kind::input);
        return error.what();
    }
    return "";
}

inline std::vector<double> Column(const Recording& recording, double Pose::*field) {
    std::vector<double> values;
    for (const Pose& pose : recording.poses) {
        values.push_back(pose.*field);
    }
    return values;
}

// A readsb trace of these entries, as text.
inline std::string Trace(const std::string& entries) {
    return "{\"icao\":\"3c6dd4\",\"timestamp\":1714564800,\"trace\":[\n" + entries + "\n]}\n";
}

}  // namespace posesend::testing_flights
