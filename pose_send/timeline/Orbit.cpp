#include "Orbit.h"

#include <cmath>
#include <numbers>

namespace posesend {

namespace {

// WGS-84 ellipsoid.
constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kFlattening = 1 / 298.257223563;
constexpr double kSemiMinorAxis = kSemiMajorAxis * (1 - kFlattening);
constexpr double kEccentricitySquared = kFlattening * (2 - kFlattening);
constexpr double kSecondEccentricitySquared = kEccentricitySquared / (1 - kEccentricitySquared);

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

struct Vector {
    double x, y, z;
};

Vector operator+(Vector a, Vector b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector operator*(double k, Vector a) {
    return {k * a.x, k * a.y, k * a.z};
}
double Dot(Vector a, Vector b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Unit vectors east and north at a geodetic position, in earth-centred earth-fixed axes.
struct LocalAxes {
    Vector east;
    Vector north;
};

LocalAxes AxesAt(double latitude, double longitude) {
    double sinLat = std::sin(latitude);
    double cosLat = std::cos(latitude);
    double sinLon = std::sin(longitude);
    double cosLon = std::cos(longitude);
    return {{-sinLon, cosLon, 0}, {-sinLat * cosLon, -sinLat * sinLon, cosLat}};
}

Vector EarthCentred(double latitude, double longitude, double height) {
    double sinLat = std::sin(latitude);
    double primeVertical = kSemiMajorAxis / std::sqrt(1 - kEccentricitySquared * sinLat * sinLat);
    double cosLat = std::cos(latitude);
    return {(primeVertical + height) * cosLat * std::cos(longitude),
            (primeVertical + height) * cosLat * std::sin(longitude),
            (primeVertical * (1 - kEccentricitySquared) + height) * sinLat};
}

// Geodetic latitude of an earth-centred point by Bowring's method, which converges to well
// below a millimetre in a few steps for points near the surface.
double GeodeticLatitude(Vector point) {
    double p = std::hypot(point.x, point.y);
    double reduced = std::atan2(point.z * kSemiMajorAxis, p * kSemiMinorAxis);
    double latitude = 0;
    for (int step = 0; step < 4; ++step) {
        double sinU = std::sin(reduced);
        double cosU = std::cos(reduced);
        latitude =
            std::atan2(point.z + kSecondEccentricitySquared * kSemiMinorAxis * sinU * sinU * sinU,
                       p - kEccentricitySquared * kSemiMajorAxis * cosU * cosU * cosU);
        reduced = std::atan2((1 - kFlattening) * std::sin(latitude), std::cos(latitude));
    }
    return latitude;
}

}  // namespace

double OrbitBank(const OrbitParameters& orbit) {
    return std::atan(orbit.speed * orbit.speed / (kStandardGravity * orbit.radius)) /
           kRadiansPerDegree;
}

Pose OrbitPose(const OrbitParameters& orbit, double elapsedSeconds) {
    double centreLatitude = orbit.centreLatitude * kRadiansPerDegree;
    double centreLongitude = orbit.centreLongitude * kRadiansPerDegree;
    LocalAxes centreAxes = AxesAt(centreLatitude, centreLongitude);

    // Bearing from the centre, clockwise from north; it grows as the aircraft flies clockwise
    // and falls on a left turn.
    double turn = orbit.leftTurn ? -1 : 1;
    double bearing =
        turn * std::fmod(orbit.speed * elapsedSeconds / orbit.radius, 2 * std::numbers::pi);
    double sinBearing = std::sin(bearing);
    double cosBearing = std::cos(bearing);
    // Carried down to the ellipsoid, a point of the tangent plane at distance d lies at about
    // atan(d / R) of arc from the centre, R being the earth's radius of curvature there; so d
    // is chosen to make that arc the radius. Without it a wide circle would come out short
    // (by a metre at 50 km).
    double sinLat = std::sin(centreLatitude);
    double w = 1 - kEccentricitySquared * sinLat * sinLat;
    double curvature = kSemiMajorAxis * std::sqrt(1 - kEccentricitySquared) / w + orbit.altitude;
    double planeRadius = curvature * std::tan(orbit.radius / curvature);
    Vector offset =
        planeRadius * sinBearing * centreAxes.east + planeRadius * cosBearing * centreAxes.north;
    Vector velocity = turn * cosBearing * centreAxes.east + -turn * sinBearing * centreAxes.north;

    Vector point = EarthCentred(centreLatitude, centreLongitude, orbit.altitude) + offset;
    double latitude = GeodeticLatitude(point);
    double longitude = std::atan2(point.y, point.x);

    // The direction of flight seen in the aircraft's own east and north, so that the heading
    // allows for the meridians converging across the circle.
    LocalAxes axes = AxesAt(latitude, longitude);
    double heading =
        std::atan2(Dot(velocity, axes.east), Dot(velocity, axes.north)) / kRadiansPerDegree;
    if (heading < 0) {
        heading += 360;
    }

    Pose pose;
    pose.roll = turn * OrbitBank(orbit);
    pose.pitch = 0;
    pose.heading = heading >= 360 ? heading - 360 : heading;
    pose.latitude = latitude / kRadiansPerDegree;
    pose.longitude = longitude / kRadiansPerDegree;
    pose.elevation = orbit.altitude;
    return pose;
}

}  // namespace posesend
