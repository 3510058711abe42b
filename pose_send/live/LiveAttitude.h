// The attitude a live track implies where the stream gives none, from past fixes only: a
// least-squares parabola through the positions of the last kAttitudeWindow seconds, its
// velocity and its turning taken at the middle of that window. The angles therefore lag the
// position by half the window (2 s); a file's fit is centred on each fix and does not lag.
//   heading = the course over ground, unless the stream gives a heading (RMC's course, the
//             ADS-B track)
//   pitch   = atan(climb rate / ground speed)
//   roll    = atan(ground speed * turn rate / g), right wing down positive
// Below kHoldSpeed the heading holds and pitch and roll are 0, as for files.
#pragma once

#include <deque>
#include <optional>

#include "PoseText.h"

namespace posesend {

// Seconds the derived angles lag the position.
inline constexpr double kLiveAttitudeLag = 2;

class LiveAttitude {
  public:
    // The newest fix, at `time` seconds (rising), with its position and elevation; returns it
    // with heading, pitch and roll. `heading` is the stream's own, when it gives one.
    Pose add(double time, const Pose& position, std::optional<double> heading);

    // Forgets the fixes, as after a gap in the stream (the held heading stays).
    void clear();

  private:
    struct Fix {
        double time;
        double latitude;
        double longitude;
        double elevation;
    };

    std::deque<Fix> fixes_;
    double heldHeading_ = 0;
};

}  // namespace posesend
