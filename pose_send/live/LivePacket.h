// What one packet of a live format tells, before the relay joins positions and attitudes into
// poses: a position, an attitude, both (a whole pose), or why it was dropped. Angles in degrees,
// elevations in metres above sea level, as in a Pose.
#pragma once

#include <optional>
#include <string>

#include "PoseText.h"

namespace posesend {

struct PacketPosition {
    double latitude = 0;
    double longitude = 0;
    double elevation = 0;
    std::optional<double> heading;  // the aircraft's true heading, when the packet gives one
    std::optional<double> track;    // its true course over the ground
    std::optional<double> stamp;    // seconds on the source's own clock
};

struct PacketAttitude {
    double roll = 0;                // right wing down positive
    double pitch = 0;               // nose up positive
    std::optional<double> heading;  // true
    std::optional<double> stamp;
};

struct LivePacket {
    std::optional<PacketPosition> position;
    std::optional<PacketAttitude> attitude;
    // Why the packet was dropped: neither a position nor an attitude is set then.
    std::string problem;
    // Worth saying once, though the packet was read (a sender in the wrong byte order).
    std::string warning;

    bool dropped() const { return !problem.empty(); }
};

// A packet dropped for `problem`.
inline LivePacket DroppedPacket(std::string problem) {
    LivePacket packet;
    packet.problem = std::move(problem);
    return packet;
}

// Why these values cannot place the aircraft ("a latitude of 91.5, outside -90 to 90"), or
// empty when they can. Longitudes run from -180 to 180, elevations within kMaxElevation.
std::string PositionProblem(const PacketPosition& position);
std::string AttitudeProblem(const PacketAttitude& attitude);

// The packet itself when its values are sound, else the same packet dropped for the first
// problem found.
LivePacket Checked(LivePacket packet);

// The whole pose a packet with both a position and an attitude makes: the attitude's heading,
// else the position's, else its track, else 0.
Pose PoseOf(const PacketPosition& position, const PacketAttitude& attitude);

}  // namespace posesend
