// Independent WGS-84 geometry for checking generated orbits: the textbook forward formula from
// geodetic to earth-centred coordinates, and bearings in the local horizontal plane.
#pragma once

#include <cmath>
#include <numbers>

namespace posesend::testing_wgs84 {

inline constexpr double kDegree = std::numbers::pi / 180;

struct Point {
    double x, y, z;
};

inline Point earthCentred(double latitudeDegrees, double longitudeDegrees, double height) {
    const double a = 6378137.0;
    const double f = 1 / 298.257223563;
    const double e2 = f * (2 - f);
    double lat = latitudeDegrees * kDegree;
    double lon = longitudeDegrees * kDegree;
    double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    return {(n + height) * std::cos(lat) * std::cos(lon),
            (n + height) * std::cos(lat) * std::sin(lon), (n * (1 - e2) + height) * std::sin(lat)};
}

inline double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Bearing in degrees [0, 360), clockwise from north, from the geodetic position `from` to `to`,
// in the horizontal plane at `from`.
inline double bearing(double fromLatitude, double fromLongitude, const Point& to) {
    Point origin = earthCentred(fromLatitude, fromLongitude, 0);
    double lat = fromLatitude * kDegree;
    double lon = fromLongitude * kDegree;
    double dx = to.x - origin.x;
    double dy = to.y - origin.y;
    double dz = to.z - origin.z;
    double east = -std::sin(lon) * dx + std::cos(lon) * dy;
    double north = -std::sin(lat) * std::cos(lon) * dx - std::sin(lat) * std::sin(lon) * dy +
                   std::cos(lat) * dz;
    double degrees = std::atan2(east, north) / kDegree;
    return degrees < 0 ? degrees + 360 : degrees;
}

// a - b in degrees, in [-180, 180].
inline double angleDifference(double a, double b) {
    return std::remainder(a - b, 360.0);
}

}  // namespace posesend::testing_wgs84
