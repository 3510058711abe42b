// WGS-84 conversions between geodetic positions and a local tangent frame, the frame that
// XPLMWorldToLocal works in.
#pragma once

namespace standin {

struct Ecef {
    double x = 0;
    double y = 0;
    double z = 0;
};

inline constexpr double kWgs84SemiMajorAxis = 6378137.0;  // metres
inline constexpr double kWgs84Flattening = 1.0 / 298.257223563;
inline constexpr double kWgs84EccentricitySquared = kWgs84Flattening * (2.0 - kWgs84Flattening);

// Degrees and metres above the ellipsoid to earth-centred, earth-fixed metres.
Ecef GeodeticToEcef(double latitude, double longitude, double height);
// The inverse, by fixed-point iteration on the latitude; converges to far below a millimetre
// for any point near the earth's surface, including the poles.
void EcefToGeodetic(const Ecef& point, double& latitude, double& longitude, double& height);

// East-up-south frame with its origin on the ellipsoid at a reference latitude/longitude:
// +x east, +y up, +z south, metres.
class LocalFrame {
  public:
    LocalFrame(double referenceLatitude, double referenceLongitude);

    void toLocal(double latitude, double longitude, double height, double& x, double& y,
                 double& z) const;
    void toWorld(double x, double y, double z, double& latitude, double& longitude,
                 double& height) const;

    double referenceLatitude() const { return referenceLatitude_; }
    double referenceLongitude() const { return referenceLongitude_; }

  private:
    double referenceLatitude_;
    double referenceLongitude_;
    Ecef origin_;
    double sinLat_, cosLat_, sinLon_, cosLon_;
};

}  // namespace standin
