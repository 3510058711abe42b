// The attitude a track implies where the file gives none. Angles the file gives (its roll, pitch
// or heading) are played as they are, never smoothed.
//
// Each angle comes from a least-squares line through the rows of a window centred on the row
// (as many rows before as after), on a local plane built from the geodesic (WGS-84) distance and
// course between consecutive rows. From ground speed v, climb rate w and turn rate:
//   heading = true course over ground
//   pitch   = atan(w / v), the flight-path angle
//   roll    = atan(v * turn rate / g), the bank of a coordinated turn, right wing down positive
// The turn rate is fitted to the headings the file gives (a receiver's track, whole degrees),
// else to the course of the fitted velocities. Each window is at least kAttitudeWindow long, and
// longer where the track's noise needs it: long enough that the noise found about the track
// (its scatter about local parabolas) makes about half a degree of bank or pitch, up to 16 s;
// positions noisy by metres take 6 to 10 s. A derived bank stays within kMaxDerivedBank and
// rolls no faster than kMaxRollRate, a derived pitch within kMaxDerivedPitch, and both ease in
// from level over the first half window of the track (and out over the last), where a fit sees
// one side only. Below kHoldSpeed the heading holds its last value and pitch and roll are 0, so
// that a parked logger's jitter does not turn or tilt the aircraft.
#pragma once

#include <vector>

#include "PoseText.h"

namespace posesend {

inline constexpr double kAttitudeWindow = 4;    // seconds, the shortest
inline constexpr double kHoldSpeed = 1;         // metres a second
inline constexpr double kMaxDerivedBank = 60;   // degrees
inline constexpr double kMaxDerivedPitch = 30;  // degrees
inline constexpr double kMaxRollRate = 30;      // degrees a second

struct DerivedAngles {
    bool heading = false;
    bool pitch = false;
    bool roll = false;
};

// The seconds over which positions with `noise` metres of scatter (on each axis), a fix every
// `interval` seconds, are to be fitted for a bank that is not the noise's: kAttitudeWindow for
// up to half a metre at one fix a second, longer as the fifth root of the noise squared.
double PositionWindow(double noise, double interval);

// Writes the chosen angles of `poses` from the track; `times` rises strictly, one per pose.
void DeriveAttitude(const std::vector<double>& times, std::vector<Pose>& poses,
                    DerivedAngles which);

}  // namespace posesend
