/*
 * Converts positions by way of earth-centred coordinates, which both directions share as their
 * middle step. Going to local, a point becomes earth-centred, has the frame's origin subtracted
 * and is turned onto the local axes; going back, the turn is undone, the origin added and the
 * latitude found by iteration. Angles are degrees at the interface and radians inside. A frame's
 * origin, sines and cosines are worked out once, in its constructor.
 */
#include "Geodesy.h"

#include <cmath>
#include <numbers>

namespace standin {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Radius of curvature in the prime vertical.
double PrimeVerticalRadius(double sinLatitude) {
    return kWgs84SemiMajorAxis /
           std::sqrt(1.0 - kWgs84EccentricitySquared * sinLatitude * sinLatitude);
}

}  // namespace

Ecef GeodeticToEcef(double latitude, double longitude, double height) {
    const double lat = latitude * kRadiansPerDegree;
    const double lon = longitude * kRadiansPerDegree;
    const double sinLat = std::sin(lat);
    const double cosLat = std::cos(lat);
    const double n = PrimeVerticalRadius(sinLat);
    // Latitude 0, longitude 0, height 0 gives {6378137, 0, 0}: there n is the semi-major axis
    // itself.
    return {(n + height) * cosLat * std::cos(lon), (n + height) * cosLat * std::sin(lon),
            (n * (1.0 - kWgs84EccentricitySquared) + height) * sinLat};
}

void EcefToGeodetic(const Ecef& point, double& latitude, double& longitude, double& height) {
    const double p = std::hypot(point.x, point.y);
    // This first guess is already exact for a point on the ellipsoid; the loop corrects for
    // height.
    double lat = std::atan2(point.z, p * (1.0 - kWgs84EccentricitySquared));
    for (int i = 0; i < 20; ++i) {
        const double sinLat = std::sin(lat);
        const double next = std::atan2(
            point.z + kWgs84EccentricitySquared * PrimeVerticalRadius(sinLat) * sinLat, p);
        // Compared before lat is overwritten, or the difference would be zero at once. The cap of
        // 20 rounds ends the loop if rounding keeps the value from settling.
        const bool settled = std::abs(next - lat) < 1e-15;
        lat = next;
        if (settled) {
            break;
        }
    }
    const double sinLat = std::sin(lat);
    // This form of the height stays exact at the poles, where p / cos(lat) does not.
    height = p * std::cos(lat) + point.z * sinLat -
             kWgs84SemiMajorAxis * std::sqrt(1.0 - kWgs84EccentricitySquared * sinLat * sinLat);
    latitude = lat / kRadiansPerDegree;
    longitude = std::atan2(point.y, point.x) / kRadiansPerDegree;
}

LocalFrame::LocalFrame(double referenceLatitude, double referenceLongitude)
    : referenceLatitude_(referenceLatitude),
      referenceLongitude_(referenceLongitude),
      origin_(GeodeticToEcef(referenceLatitude, referenceLongitude, 0.0)),
      sinLat_(std::sin(referenceLatitude * kRadiansPerDegree)),
      cosLat_(std::cos(referenceLatitude * kRadiansPerDegree)),
      sinLon_(std::sin(referenceLongitude * kRadiansPerDegree)),
      cosLon_(std::cos(referenceLongitude * kRadiansPerDegree)) {}

void LocalFrame::toLocal(double latitude, double longitude, double height, double& x, double& y,
                         double& z) const {
    const Ecef point = GeodeticToEcef(latitude, longitude, height);
    const double dx = point.x - origin_.x;
    const double dy = point.y - origin_.y;
    const double dz = point.z - origin_.z;
    // Each line projects the offset onto one unit vector of the frame. With the reference at 0, 0
    // they reduce to east = dy, north = dz and up = dx, so a point 100 m above it gets y = 100.
    const double east = -sinLon_ * dx + cosLon_ * dy;
    const double north = -sinLat_ * cosLon_ * dx - sinLat_ * sinLon_ * dy + cosLat_ * dz;
    const double up = cosLat_ * cosLon_ * dx + cosLat_ * sinLon_ * dy + sinLat_ * dz;
    x = east;
    y = up;
    z = -north;
}

void LocalFrame::toWorld(double x, double y, double z, double& latitude, double& longitude,
                         double& height) const {
    const double east = x;
    const double up = y;
    const double north = -z;
    // The same rotation transposed, which is its inverse; a sign changed here must change in
    // toLocal too.
    const Ecef point{
        origin_.x - sinLon_ * east - sinLat_ * cosLon_ * north + cosLat_ * cosLon_ * up,
        origin_.y + cosLon_ * east - sinLat_ * sinLon_ * north + cosLat_ * sinLon_ * up,
        origin_.z + cosLat_ * north + sinLat_ * up};
    EcefToGeodetic(point, latitude, longitude, height);
}

}  // namespace standin
