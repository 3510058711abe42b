// A generated demonstration flight: a level, coordinated circle around a centre point.
#pragma once

#include "PoseText.h"

namespace posesend {

inline constexpr double kDefaultOrbitRadius = 1500;   // metres
inline constexpr double kDefaultOrbitAltitude = 300;  // metres above mean sea level
inline constexpr double kDefaultOrbitSpeed = 60;      // metres per second, a light aircraft
inline constexpr double kStandardGravity = 9.80665;   // metres per second squared

struct OrbitParameters {
    double centreLatitude = 0;  // degrees
    double centreLongitude = 0;
    double radius = kDefaultOrbitRadius;
    double altitude = kDefaultOrbitAltitude;
    double speed = kDefaultOrbitSpeed;
    bool leftTurn = false;  // anticlockwise seen from above, banked left
};

// Bank angle in degrees of a coordinated level turn on the circle: atan(v^2 / (g r)).
double OrbitBank(const OrbitParameters& orbit);

// The pose `elapsedSeconds` after the start. The aircraft starts due north of the centre
// heading east and flies clockwise seen from above, a right turn, so it banks right (positive
// roll) with the heading along the circle; a left turn heads west from there, anticlockwise,
// banked left. The circle is drawn in the plane tangent to the WGS-84 ellipsoid at the centre
// and each point is carried down to the ellipsoid along its normal, so the circle is round at
// any latitude; pitch is 0 and elevation is the altitude.
Pose OrbitPose(const OrbitParameters& orbit, double elapsedSeconds);

}  // namespace posesend
