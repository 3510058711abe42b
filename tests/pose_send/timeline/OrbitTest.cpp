#include "Orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Wgs84.h"

namespace posesend {
namespace {

using namespace testing_wgs84;

// Either way round: clockwise (a right turn) by default, anticlockwise with leftTurn.
TEST(Orbit, FliesARoundCoordinatedCircleEitherWay) {
    std::vector<OrbitParameters> orbits = {
        {47.26, 11.35, 1500, 300, 60},
        {0, 0, 1500, 300, 60},
        {-33.946, 151.177, 800, 1200, 40},
        {37.6188, -179.99, 5000, 3000, 120},  // crosses the antimeridian
        {70, 25, 20000, 8000, 230},
        {89, 0, 50000, 10000, 250},
    };
    for (std::size_t i = 0, rightTurns = orbits.size(); i < rightTurns; ++i) {
        orbits.push_back(orbits[i]);
        orbits.back().leftTurn = true;
    }
    for (const OrbitParameters& orbit : orbits) {
        SCOPED_TRACE(testing::Message()
                     << orbit.centreLatitude << " " << orbit.centreLongitude
                     << " r=" << orbit.radius << (orbit.leftTurn ? " left" : ""));
        Point centre = earthCentred(orbit.centreLatitude, orbit.centreLongitude, orbit.altitude);
        double turn = orbit.leftTurn ? -1 : 1;  // the bank's sign and the bearing's way
        double expectedBank =
            turn * std::atan(orbit.speed * orbit.speed / (9.80665 * orbit.radius));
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

            // Clockwise the bearing from the centre grows at speed / radius; anticlockwise it
            // falls.
            double from = bearing(orbit.centreLatitude, orbit.centreLongitude, here);
            Point later = [&] {
                Pose p = OrbitPose(orbit, t + 1);
                return earthCentred(p.latitude, p.longitude, p.elevation);
            }();
            double to = bearing(orbit.centreLatitude, orbit.centreLongitude, later);
            EXPECT_NEAR(angleDifference(to, from), turn * orbit.speed / orbit.radius / kDegree,
                        1e-3);
        }
    }
}

TEST(Orbit, StartsNorthOfTheCentreHeadingEastOrOnALeftTurnWest) {
    OrbitParameters orbit{47.26, 11.35, 1500, 300, 60};
    Pose start = OrbitPose(orbit, 0);
    EXPECT_GT(start.latitude, orbit.centreLatitude);
    EXPECT_NEAR(start.longitude, orbit.centreLongitude, 1e-12);
    EXPECT_NEAR(start.heading, 90, 1e-9);
    EXPECT_GT(start.roll, 0);  // right wing down in the right turn

    orbit.leftTurn = true;
    Pose left = OrbitPose(orbit, 0);
    EXPECT_EQ(left.latitude, start.latitude);
    EXPECT_NEAR(left.longitude, orbit.centreLongitude, 1e-12);
    EXPECT_NEAR(left.heading, 270, 1e-9);
    EXPECT_EQ(left.roll, -start.roll);  // left wing down
    // A quarter of the way round it is west of the centre, where a right turn is east.
    double quarter = 2 * std::numbers::pi * orbit.radius / orbit.speed / 4;
    EXPECT_LT(OrbitPose(orbit, quarter).longitude, orbit.centreLongitude);
    orbit.leftTurn = false;
    EXPECT_GT(OrbitPose(orbit, quarter).longitude, orbit.centreLongitude);
}

}  // namespace
}  // namespace posesend
