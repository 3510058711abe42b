#include "Orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Wgs84.h"

namespace posesend {
namespace {

using namespace testing_wgs84;

TEST(Orbit, FliesARoundCoordinatedClockwiseCircle) {
    const OrbitParameters orbits[] = {
        {47.26, 11.35, 1500, 300, 60},
        {0, 0, 1500, 300, 60},
        {-33.946, 151.177, 800, 1200, 40},
        {37.6188, -179.99, 5000, 3000, 120},  // crosses the antimeridian
        {70, 25, 20000, 8000, 230},
        {89, 0, 50000, 10000, 250},
    };
    for (const OrbitParameters& orbit : orbits) {
        SCOPED_TRACE(testing::Message() << orbit.centreLatitude << " " << orbit.centreLongitude
                                        << " r=" << orbit.radius);
        Point centre = earthCentred(orbit.centreLatitude, orbit.centreLongitude, orbit.altitude);
        double expectedBank = std::atan(orbit.speed * orbit.speed / (9.80665 * orbit.radius));
        double period = 2 * std::numbers::pi * orbit.radius / orbit.speed;
        for (int step = 0; step < 24; ++step) {
            double t = period * step / 24 + 0.37;
            Pose pose = OrbitPose(orbit, t);
            SCOPED_TRACE(FormatPoseText(pose));
            Point here = earthCentred(pose.latitude, pose.longitude, pose.elevation);
            EXPECT_NEAR(distance(centre, here), orbit.radius, 1.0);
            EXPECT_EQ(pose.elevation, orbit.altitude);
            EXPECT_EQ(pose.pitch, 0);
            EXPECT_NEAR(pose.roll, expectedBank / kDegree, 1e-9);
            EXPECT_GE(pose.heading, 0);
            EXPECT_LT(pose.heading, 360);
            EXPECT_GE(pose.longitude, -180);
            EXPECT_LE(pose.longitude, 180);

            // The heading points where the aircraft goes next.
            Pose next = OrbitPose(orbit, t + 0.01);
            double track = bearing(pose.latitude, pose.longitude,
                                   earthCentred(next.latitude, next.longitude, 0));
            EXPECT_NEAR(angleDifference(pose.heading, track), 0, 0.05);

            // Clockwise: the bearing from the centre grows at speed / radius.
            double from = bearing(orbit.centreLatitude, orbit.centreLongitude, here);
            Point later = [&] {
                Pose p = OrbitPose(orbit, t + 1);
                return earthCentred(p.latitude, p.longitude, p.elevation);
            }();
            double to = bearing(orbit.centreLatitude, orbit.centreLongitude, later);
            EXPECT_NEAR(angleDifference(to, from), orbit.speed / orbit.radius / kDegree, 1e-3);
        }
    }
}

TEST(Orbit, StartsNorthOfTheCentreHeadingEast) {
    OrbitParameters orbit{47.26, 11.35, 1500, 300, 60};
    Pose start = OrbitPose(orbit, 0);
    EXPECT_GT(start.latitude, orbit.centreLatitude);
    EXPECT_NEAR(start.longitude, orbit.centreLongitude, 1e-12);
    EXPECT_NEAR(start.heading, 90, 1e-9);
    EXPECT_GT(start.roll, 0);  // right wing down in the right turn
}

}  // namespace
}  // namespace posesend
