// Positions and attitudes that come apart (MAVLink's GLOBAL_POSITION_INT and ATTITUDE,
// ForeFlight's XGPS and XATT, X-Plane's DATA records) joined into poses: each position takes
// the latest attitude, unless none has come for kAttitudeHold seconds, when the attitude is
// derived from the track as for a GPS stream (LiveAttitude). The heading is the attitude's,
// else the position's own, else its track; a derived attitude's, the position's own, else its
// track, else the course over the ground.
#pragma once

#include <optional>

#include "LiveAttitude.h"
#include "LivePacket.h"

namespace posesend {

// Seconds an attitude is joined to the positions that follow it.
inline constexpr double kAttitudeHold = 2;

struct JoinedPose {
    Pose pose;
    std::optional<double> stamp;  // the position's own time
};

class LivePoseJoiner {
  public:
    // A packet read at `arrival` seconds on the local clock: the pose it completes, if any. A
    // dropped packet completes none and changes nothing.
    std::optional<JoinedPose> add(const LivePacket& packet, double arrival);

    // Forgets the attitude and the past positions (a new source).
    void clear();

  private:
    std::optional<PacketAttitude> attitude_;
    double attitudeArrival_ = 0;
    LiveAttitude derived_;
    std::optional<double> lastDerived_;  // the time of the last position the fit took
};

}  // namespace posesend
