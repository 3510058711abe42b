// XPLMWorldToLocal's conversion: WGS-84 to the east-up-south frame at the reference point.
#include <cmath>
#include <numbers>

#include "SimulatorTest.h"

namespace {

// The WGS-84 ellipsoid in metres: the equatorial radius and the flattening are the defining
// values, and the polar radius and the squared eccentricity follow from them.
constexpr double kA = 6378137.0;
constexpr double kF = 1 / 298.257223563;
constexpr double kB = kA * (1 - kF);
constexpr double kE2 = kF * (2 - kF);
// The simulator's start point, repeated here so that the expected values do not come from the
// host.
constexpr double kStartLatitude = 37.6188;
constexpr double kStartLongitude = -122.3750;

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}
double Degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

// Textbook radii of curvature, independent of how the host converts.
double MeridianRadius(double latitude) {
    // The radius for north-south arcs, smallest at the equator and largest at the poles. At the
    // start latitude it is about 6359 km.
    const double s = std::sin(Radians(latitude));
    return kA * (1 - kE2) / std::pow(1 - kE2 * s * s, 1.5);
}
double PrimeVerticalRadius(double latitude) {
    // The radius for east-west curvature, about 6386 km at the start latitude. Multiplied by the
    // cosine of the latitude, it gives the radius of the parallel.
    const double s = std::sin(Radians(latitude));
    return kA / std::sqrt(1 - kE2 * s * s);
}

struct KnownPoint {
    const char* title;
    // Degrees, with the local origin at elevation 0 on this point.
    double referenceLatitude, referenceLongitude;
    double latitude, longitude, elevation;
    // Expected position in metres: x east, y up, z south.
    double x, y, z;
    double tolerance;  // metres
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const KnownPoint& c, std::ostream* out) {
    *out << c.title;
}

class LocalFrameKnown : public SimulatorTest, public ::testing::WithParamInterface<KnownPoint> {};

TEST_P(LocalFrameKnown, ConvertsToTheExpectedLocalPoint) {
    const KnownPoint& point = GetParam();
    sim.setReferencePoint(point.referenceLatitude, point.referenceLongitude);
    double x, y, z;
    sim.worldToLocal(point.latitude, point.longitude, point.elevation, x, y, z);
    EXPECT_NEAR(x, point.x, point.tolerance);
    EXPECT_NEAR(y, point.y, point.tolerance);
    EXPECT_NEAR(z, point.z, point.tolerance);
}

// An arc of 1000 m divided by its radius gives radians: about 0.00901 degrees of latitude here,
// and about 0.01133 degrees of longitude below, where the circle is smaller.
const double kKmNorth = Degrees(1000 / MeridianRadius(kStartLatitude));
const double kKmEast =
    Degrees(1000 / (PrimeVerticalRadius(kStartLatitude) * std::cos(Radians(kStartLatitude))));
// A kilometre along the surface drops below the tangent plane by about d^2 / 2R.
const double kDrop = -1000.0 * 1000.0 / (2 * 6.37e6);
// A parallel bends away from the tangent plane's east towards the pole by d^2 tan(lat) / 2N.
const double kParallelBend =
    1000.0 * 1000.0 * std::tan(Radians(kStartLatitude)) / (2 * PrimeVerticalRadius(kStartLatitude));

// The kilometre cases allow 0.03 m, less than the drop of about 0.078 m and the bend of about
// 0.060 m, so a conversion that ignored either would fail. The bend has the same sign east and
// west, as both ends of a parallel curve north. In the axis cases the origin sits on the equator,
// one radius from the Earth's centre: the antipode is two radii down, and each pole is kA down and
// kB north or south.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalFrameKnown,
    ::testing::Values(
        KnownPoint{"ReferenceAt100m", kStartLatitude, kStartLongitude, kStartLatitude,
                   kStartLongitude, 100, 0, 100, 0, 1e-6},
        KnownPoint{"KilometreNorth", kStartLatitude, kStartLongitude, kStartLatitude + kKmNorth,
                   kStartLongitude, 0, 0, kDrop, -1000, 0.03},
        KnownPoint{"KilometreSouth", kStartLatitude, kStartLongitude, kStartLatitude - kKmNorth,
                   kStartLongitude, 0, 0, kDrop, 1000, 0.03},
        KnownPoint{"KilometreEast", kStartLatitude, kStartLongitude, kStartLatitude,
                   kStartLongitude + kKmEast, 0, 1000, kDrop, -kParallelBend, 0.03},
        KnownPoint{"KilometreWest", kStartLatitude, kStartLongitude, kStartLatitude,
                   kStartLongitude - kKmEast, 0, -1000, kDrop, -kParallelBend, 0.03},
        // Exact values from the ellipsoid's axes, with the frame at latitude 0, longitude 0.
        KnownPoint{"EquatorUp", 0, 0, 0, 0, 1000, 0, 1000, 0, 1e-6},
        KnownPoint{"QuarterEast", 0, 0, 0, 90, 0, kA, -kA, 0, 1e-6},
        KnownPoint{"QuarterWest", 0, 0, 0, -90, 0, -kA, -kA, 0, 1e-6},
        KnownPoint{"Antipode", 0, 0, 0, 180, 0, 0, -2 * kA, 0, 1e-6},
        KnownPoint{"NorthPole", 0, 0, 90, 0, 0, 0, -kA, -kB, 1e-6},
        KnownPoint{"SouthPole", 0, 0, -90, 0, 0, 0, -kA, kB, 1e-6}),
    [](const ::testing::TestParamInfo<KnownPoint>& info) { return info.param.title; });

struct LocalPoint {
    double referenceLatitude, referenceLongitude;
    double x, y, z;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const LocalPoint& c, std::ostream* out) {
    *out << c.x << " " << c.y << " " << c.z;
}

class LocalFrameRoundTrip : public SimulatorTest,
                            public ::testing::WithParamInterface<LocalPoint> {};

// Starting and ending in local metres lets one tolerance, a tenth of a millimetre, serve all
// points. Longitude may jump by 180 or 360 degrees at the pole or the date line without upsetting
// the comparison.
TEST_P(LocalFrameRoundTrip, LocalToWorldIsTheInverse) {
    const LocalPoint& point = GetParam();
    sim.setReferencePoint(point.referenceLatitude, point.referenceLongitude);
    double latitude, longitude, elevation, x, y, z;
    sim.localToWorld(point.x, point.y, point.z, latitude, longitude, elevation);
    sim.worldToLocal(latitude, longitude, elevation, x, y, z);
    EXPECT_NEAR(x, point.x, 1e-4);
    EXPECT_NEAR(y, point.y, 1e-4);
    EXPECT_NEAR(z, point.z, 1e-4);
}

// The points range from the origin itself to over 200 km away. At latitude 89.99 the pole is about
// 1.1 km off, so 2000 m north passes it; at longitude 179.999 the date line is about 111 m off, so
// 500 m east crosses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalFrameRoundTrip,
    ::testing::Values(LocalPoint{kStartLatitude, kStartLongitude, 0, 0, 0},
                      LocalPoint{kStartLatitude, kStartLongitude, 1000, 50, -2000},
                      LocalPoint{kStartLatitude, kStartLongitude, -30000, 3000, 45000},
                      LocalPoint{kStartLatitude, kStartLongitude, 150000, 10000, -150000},
                      LocalPoint{-33.9, 151.2, 2500, -20, 700},
                      LocalPoint{89.99, 45, 300, 100, -2000},  // across the pole
                      LocalPoint{0, 179.999, 500, 10, 0}));    // across the date line

using LocalFrameTest = SimulatorTest;

// The round trip in the other direction, from geographic to local and back. 1e-10 degrees is about
// a hundredth of a millimetre on the ground, so the inverse must be solved almost to the limit of
// double precision.
TEST_F(LocalFrameTest, LocalToWorldFindsTheGeographicPosition) {
    double x, y, z, latitude, longitude, elevation;
    sim.worldToLocal(37.7, -122.5, 1234.5, x, y, z);
    sim.localToWorld(x, y, z, latitude, longitude, elevation);
    EXPECT_NEAR(latitude, 37.7, 1e-10);
    EXPECT_NEAR(longitude, -122.5, 1e-10);
    EXPECT_NEAR(elevation, 1234.5, 1e-6);
}

}  // namespace
