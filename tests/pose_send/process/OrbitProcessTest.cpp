// The generated orbit, as the simulator receives it.
#include "PoseSendProcess.h"

namespace posesend_process {
namespace {

// Runs the built program with --orbit and checks 40 poses against geometry worked out from the
// row's own numbers: distance from the centre, altitude, level pitch, bank and heading. The child
// has exited before the first datagram is read, so the poses wait in the Receiver's socket buffer.
// The first row gives a centre and nothing else, so its radius, altitude and speed pin the
// program's defaults.
TEST(PoseSendCli, OrbitPointsLieOnTheCircleWithMatchingBankAndHeading) {
    struct Case {
        std::vector<std::string> arguments;
        double latitude, longitude, radius, altitude, speed;
        double turn = 1;  // -1 anticlockwise: banked left, heading and bearing the other way
    };
    const Case cases[] = {
        {{"--orbit", "47.26", "11.35"}, 47.26, 11.35, 1500, 300, 60},
        {{"--orbit", "-33.946", "151.177", "--radius", "800", "--altitude", "1200", "--speed", "40",
          "--rate", "200"},
         -33.946,
         151.177,
         800,
         1200,
         40},
        {{"--orbit", "47.26", "11.35", "--left", "--speed", "80"}, 47.26, 11.35, 1500, 300, 80, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1] + (c.turn < 0 ? " --left" : ""));
        Receiver receiver;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(),
                         {"--to", receiver.destination(), "--count", "40", "--quiet"});
        Finished finished = runPoseSend(arguments);
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;

        Point centre = earthCentred(c.latitude, c.longitude, c.altitude);
        // In a level turn tan(bank) is v² / (g r): 60 m/s at 1500 m gives 3600 / 14710 = 0.245,
        // about 13.75 degrees, negated by c.turn for a left turn.
        double bank = c.turn * std::atan(c.speed * c.speed / (9.80665 * c.radius)) / kDegree;
        std::optional<double> previousBearing;
        for (const std::string& datagram : receiver.receiveAll(40)) {
            SCOPED_TRACE(datagram);
            std::vector<double> v = readDatagram(datagram);
            Point here = earthCentred(v[3], v[4], v[5]);
            EXPECT_NEAR(distance(centre, here), c.radius, 1.0);
            EXPECT_EQ(v[5], c.altitude);
            EXPECT_EQ(v[1], 0);
            EXPECT_NEAR(v[0], bank, 1e-9);
            double fromCentre = bearing(c.latitude, c.longitude, here);
            EXPECT_NEAR(angleDifference(v[2], fromCentre + c.turn * 90), 0, 0.1);
            if (previousBearing) {  // the bearing from the centre never turns back
                // Multiplying by c.turn lets one comparison serve both directions.
                EXPECT_GE(c.turn * angleDifference(fromCentre, *previousBearing), 0);
            }
            previousBearing = fromCentre;
        }
    }
}

}  // namespace
}  // namespace posesend_process
