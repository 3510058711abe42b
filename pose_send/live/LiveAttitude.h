// The attitude a live track implies where the stream gives none, from past fixes only, over the
// last kAttitudeWindow seconds (a stream of positions alone: longer, as their noise needs, up
// to kMaxLiveWindow): the angles are those of the window's middle, so they lag the position by
// half the window (kLiveAttitudeLag, 2 s); a file's fits are centred on each fix and do not lag.
//   heading = the stream's own (RMC's course, the ADS-B track), as it is; else the course over
//             ground of a least-squares parabola through the positions
//   pitch   = atan(climb rate / ground speed), from the parabolas
//   roll    = atan(ground speed * turn rate / g), right wing down positive; the turn rate a
//             least-squares line through the stream's headings (unwrapped), else the parabolas'
// As for files, the bank stays within kMaxDerivedBank and rolls no faster than kMaxRollRate,
// the pitch within kMaxDerivedPitch, and both ease in from level while the window fills (after
// the start or a gap), instead of guessing from two fixes. Below kHoldSpeed the heading holds
// and pitch and roll are 0.
#pragma once

#include <array>
#include <deque>
#include <optional>

#include "PoseText.h"

namespace posesend {

// Seconds the derived angles lag the position: half the window, kAttitudeWindow where the
// stream gives its headings.
inline constexpr double kLiveAttitudeLag = 2;
// The longest window of a stream of positions alone, whose noise lengthens it.
inline constexpr double kMaxLiveWindow = 12;

class LiveAttitude {
  public:
    // The newest fix, at `time` seconds (rising), with its position and elevation; returns it
    // with heading, pitch and roll. `heading` is the stream's own, when it gives one.
    Pose add(double time, const Pose& position, std::optional<double> heading);

    // Forgets the fixes, as after a gap in the stream (the held heading stays).
    void clear();

    // Seconds the derived angles lag the newest fix: kLiveAttitudeLag, or for a stream of
    // positions alone half a window that grows with the noise found in them (up to 6 s).
    double lag() const { return window_ / 2; }

  private:
    struct Fix {
        double time;
        double latitude;
        double longitude;
        double elevation;
        std::optional<double> heading;  // the stream's, unwrapped from the fix before
    };

    // Least-squares parabolas through the window's east, north and height, in metres from
    // `position` (the newest fix) over seconds from the window's middle; their scatter about
    // the track, per axis, squared.
    struct Parabolas {
        std::array<double, 3> east;
        std::array<double, 3> north;
        std::array<double, 3> up;
        double residuals;
        double freedom;
    };
    Parabolas fitParabolas(const Pose& position) const;

    // The turn rate, degrees a second, from the stream's headings over the window; none
    // without two of them apart in time.
    std::optional<double> givenTurnRate() const;
    // `pose`'s pitch and roll within what aircraft do.
    void limit(double time, Pose& pose);
    // Takes the scatter of the newest parabolas (`residuals`, squared metres over `freedom`
    // degrees of freedom) into the noise, and the window from it.
    void learnNoise(double residuals, double freedom);

    std::deque<Fix> fixes_;
    double heldHeading_ = 0;
    std::optional<double> lastHeading_;  // unwrapped
    double lastRoll_ = 0;
    double lastTime_ = 0;
    double window_ = kLiveAttitudeLag * 2;  // seconds
    std::deque<double> scatters_;           // the last fits' noise variances, squared metres
};

}  // namespace posesend
