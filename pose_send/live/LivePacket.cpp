/*
 * Tests the values of a packet and builds a pose from its two halves. Checked runs the position's
 * tests, then the attitude's, and returns a dropped packet at the first problem; between these
 * functions an empty text means that nothing was found. PoseOf tests nothing itself and passes on
 * the values it is handed.
 */
#include "LivePacket.h"

#include <cmath>
#include <utility>

#include "NumberText.h"

namespace posesend {

namespace {

// "a latitude", "an elevation".
std::string Named(const char* name) {
    return (name[0] == 'e' ? std::string("an ") : std::string("a ")) + name;
}

// "a latitude of 91.5, outside -90 to 90", or empty.
std::string OutsideProblem(const char* name, double value, double limit) {
    // Tested first because a NaN compares false with any limit and would slip through the range
    // test below; infinities stop here too.
    if (!std::isfinite(value)) {
        return Named(name) + " that is not a number";
    }
    // The limits themselves are allowed: a latitude of 90 or -90 passes, 90.001 does not.
    if (std::abs(value) > limit) {
        return Named(name) + " of " + FormatFixed(value, 3) + ", outside " +
               FormatFixed(-limit, 0) + " to " + FormatFixed(limit, 0);
    }
    return {};
}

std::string AngleProblem(const char* name, const std::optional<double>& value) {
    // Any finite angle is an angle; beyond this it is no longer one a float can carry.
    constexpr double kAngleLimit = 1e6;
    return value ? OutsideProblem(name, *value, kAngleLimit) : std::string();
}

}  // namespace

std::string PositionProblem(const PacketPosition& position) {
    constexpr double kLatitudeLimit = 90;
    constexpr double kLongitudeLimit = 180;
    // The order of this list decides which problem is reported when several values are bad.
    for (std::string problem :
         {OutsideProblem("latitude", position.latitude, kLatitudeLimit),
          OutsideProblem("longitude", position.longitude, kLongitudeLimit),
          OutsideProblem("elevation", position.elevation, kMaxElevation),
          AngleProblem("heading", position.heading), AngleProblem("track", position.track)}) {
        if (!problem.empty()) {
            return problem;
        }
    }
    if (position.stamp && !std::isfinite(*position.stamp)) {
        return "a time that is not a number";
    }
    return {};
}

std::string AttitudeProblem(const PacketAttitude& attitude) {
    for (std::string problem :
         {AngleProblem("roll", attitude.roll), AngleProblem("pitch", attitude.pitch),
          AngleProblem("heading", attitude.heading)}) {
        if (!problem.empty()) {
            return problem;
        }
    }
    return {};
}

LivePacket Checked(LivePacket packet) {
    std::string problem;
    if (packet.position) {
        problem = PositionProblem(*packet.position);
    }
    if (problem.empty() && packet.attitude) {
        problem = AttitudeProblem(*packet.attitude);
    }
    if (problem.empty()) {
        return packet;
    }
    // One bad half drops both: a sound position beside a NaN roll is given up with it.
    return DroppedPacket(std::move(problem));
}

Pose PoseOf(const PacketPosition& position, const PacketAttitude& attitude) {
    // Only an absent heading falls through, so a heading of 0 counts as given; with neither
    // heading set and a track of 270, the pose heads 270.
    double heading =
        attitude.heading.value_or(position.heading.value_or(position.track.value_or(0)));
    return {attitude.roll,     attitude.pitch,     heading,
            position.latitude, position.longitude, position.elevation};
}

}  // namespace posesend
