// The built-in flight model: the aircraft moves along its heading unless the plane-path
// override holds it, and its geographic position follows its local one.
#include <cmath>
#include <numbers>
#include <vector>

#include "SimulatorTest.h"

namespace {

using standin::AircraftState;
using standin::Simulator;

using FlightModelTest = SimulatorTest;

// The local Y equals the elevation because the local origin lies at elevation 0 below the start
// point: 4.0 up there is 4.0 on the local axis too. Stored values are compared exactly, and only
// the local coordinates get a tolerance.
TEST_F(FlightModelTest, StartsParkedAtSanFranciscoWithTheOverrideOff) {
    const AircraftState parked = sim.aircraft();
    EXPECT_EQ(parked.latitude, 37.6188);
    EXPECT_EQ(parked.longitude, -122.3750);
    EXPECT_EQ(parked.elevation, 4.0);
    EXPECT_EQ(parked.psi, 298.0f);
    EXPECT_EQ(parked.theta, 0.0f);
    EXPECT_EQ(parked.phi, 0.0f);
    EXPECT_NEAR(parked.localX, 0.0, 1e-6) << "the reference point is the start point";
    EXPECT_NEAR(parked.localY, 4.0, 1e-6);
    EXPECT_NEAR(parked.localZ, 0.0, 1e-6);
    EXPECT_EQ(sim.readInts(standin::kOverridePlanePath), std::vector<int>(20, 0));
    EXPECT_EQ(sim.clock(), 0.0);
    EXPECT_EQ(sim.frameCount(), 0);
    EXPECT_EQ(sim.cycleCount(), 0);
}

struct HeadingCase {
    // Degrees clockwise from north, so 90 is due east.
    float heading;
    int northward;  // sign of the latitude change
    int eastward;   // sign of the longitude change
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const HeadingCase& c, std::ostream* out) {
    *out << "heading " << c.heading;
}

class FlightModelHeading : public SimulatorTest,
                           public ::testing::WithParamInterface<HeadingCase> {};

// Ten frames of 0.1 s add up to one second, so the distance covered is the ground speed times 1.0.
// Splitting the second into frames also checks that steps accumulate without loss beyond the
// tolerance.
TEST_P(FlightModelHeading, MovesAlongTheHeadingAtGroundSpeed) {
    const HeadingCase& course = GetParam();
    sim.writeDouble(standin::kPsi, course.heading);
    const AircraftState start = sim.aircraft();
    for (int i = 0; i < 10; ++i) {
        sim.runFrame(0.1);
    }
    const AircraftState moved = sim.aircraft();
    const double heading = course.heading * std::numbers::pi / 180;
    const double distance = Simulator::kGroundSpeed * 1.0;
    EXPECT_NEAR(moved.localX - start.localX, distance * std::sin(heading), 1e-6);
    // The local Z axis points south, hence the minus: heading 0 lowers Z by the full distance and
    // raises the latitude, and heading 180 does the reverse.
    EXPECT_NEAR(moved.localZ - start.localZ, -distance * std::cos(heading), 1e-6);
    // The model moves the aircraft only within the local horizontal plane, so the height must stay
    // bit for bit the same.
    EXPECT_EQ(moved.localY, start.localY);

    double latitude, longitude, elevation;
    // Exact equality below requires the frame to derive the geographic position from the final
    // local one through this same conversion, not by stepping latitude and longitude separately.
    sim.localToWorld(moved.localX, moved.localY, moved.localZ, latitude, longitude, elevation);
    EXPECT_EQ(moved.latitude, latitude);
    EXPECT_EQ(moved.longitude, longitude);
    EXPECT_EQ(moved.elevation, elevation);
    // A change under 1e-7 degrees, about a centimetre of latitude, counts as none. A due-east
    // course still shifts the latitude minutely, through rounding and the curve of the parallel.
    auto sign = [](double value) { return std::abs(value) < 1e-7 ? 0 : value > 0 ? 1 : -1; };
    EXPECT_EQ(sign(moved.latitude - start.latitude), course.northward);
    EXPECT_EQ(sign(moved.longitude - start.longitude), course.eastward);
}

// The four cardinal headings leave one axis still, and the last two move both: 298 has a negative
// sine and a positive cosine, so it goes west and north, while 135 goes east and south.
INSTANTIATE_TEST_SUITE_P(Cases, FlightModelHeading,
                         ::testing::Values(HeadingCase{0, 1, 0}, HeadingCase{90, 0, 1},
                                           HeadingCase{180, -1, 0}, HeadingCase{270, 0, -1},
                                           HeadingCase{298, 1, -1}, HeadingCase{135, -1, 1}));

TEST_F(FlightModelTest, TheOverrideHoldsAWrittenPose) {
    const standin::PluginHandle probe = sim.load(PROBE_XPL);
    double x, y, z;
    sim.worldToLocal(37.63, -122.36, 500.0, x, y, z);
    inside(probe, [&] {
        // Only slot 0 is 1; the initializer fills the other nineteen with zeros.
        int slots[20] = {1};
        XPLMSetDatavi(XPLMFindDataRef(standin::kOverridePlanePath), slots, 0, 20);
        XPLMSetDataf(XPLMFindDataRef(standin::kPsi), 45.0f);
        XPLMSetDatad(XPLMFindDataRef(standin::kLocalX), x);
        XPLMSetDatad(XPLMFindDataRef(standin::kLocalY), y);
        XPLMSetDatad(XPLMFindDataRef(standin::kLocalZ), z);
    });
    // Five simulated seconds, long enough for an aircraft that was not held to leave the written
    // position.
    for (int i = 0; i < 100; ++i) {
        sim.runFrame(0.05);
    }
    const AircraftState held = sim.aircraft();
    EXPECT_EQ(held.localX, x);
    EXPECT_EQ(held.localY, y);
    EXPECT_EQ(held.localZ, z);
    EXPECT_NEAR(held.latitude, 37.63, 1e-9) << "derived from the local position";
    EXPECT_NEAR(held.longitude, -122.36, 1e-9);
    EXPECT_NEAR(held.elevation, 500.0, 1e-6);
}

// The reverse of a held pose: slots 1 to 19 are on and slot 0 is off, so the aircraft must still
// move. The hypotenuse of the X and Z changes gives the distance whatever the heading, and one
// frame of 1.0 s makes it equal the ground speed.
TEST_F(FlightModelTest, OnlyTheUsersSlotOfTheOverrideHoldsTheUsersAircraft) {
    std::vector<int> others(20, 1);
    others[0] = 0;
    sim.writeInts(standin::kOverridePlanePath, others);
    const AircraftState start = sim.aircraft();
    sim.runFrame(1.0);
    EXPECT_NEAR(
        std::hypot(sim.aircraft().localX - start.localX, sim.aircraft().localZ - start.localZ),
        Simulator::kGroundSpeed, 1e-6);
}

// The local position is the master. With the override on it stays at the start point, so a written
// latitude of 10 is readable until the next frame, which converts the untouched local position and
// brings back 37.6188 and 4.0.
TEST_F(FlightModelTest, GeographicWritesAreKeptUntilTheFrameDerivesThemAgain) {
    const standin::PluginHandle probe = sim.load(PROBE_XPL);
    sim.writeInts(standin::kOverridePlanePath, {1});
    inside(probe, [] {
        XPLMSetDatad(XPLMFindDataRef(standin::kLatitude), 10.0);
        XPLMSetDatad(XPLMFindDataRef(standin::kElevation), 9000.0);
    });
    EXPECT_EQ(sim.readDouble(standin::kLatitude), 10.0);
    EXPECT_EQ(sim.readDouble(standin::kElevation), 9000.0);
    // Stops the test here if a write is absent, since the next line indexes the result.
    ASSERT_EQ(sim.callsTo("XPLMSetDatad").size(), 2u);
    EXPECT_EQ(sim.callsTo("XPLMSetDatad")[0].numbers[0], 10.0);
    sim.runFrame(0.05);
    EXPECT_NEAR(sim.readDouble(standin::kLatitude), 37.6188, 1e-9);
    EXPECT_NEAR(sim.readDouble(standin::kElevation), 4.0, 1e-6);
    EXPECT_TRUE(sim.faults().empty()) << joined(sim.faults());
}

TEST_F(FlightModelTest, PluginPosesHoldUnderTheOverrideAndTheAircraftMovesOnWithoutIt) {
    sim.load(PILOT_XPL);
    sim.pressKey(kVirtualKeyF9);  // override on
    sim.pressKey(kVirtualKeyF5);  // fly
    // Half a second of frames against the plug-in's 0.05 s callback interval gives 10 cycles, so
    // most frames pass without a new write and must keep the last pose.
    for (int i = 0; i < 30; ++i) {
        sim.runFrame(1.0 / 60);
        const std::vector<standin::Call> writes = sim.callsTo("XPLMSetDatad");
        if (!writes.empty()) {
            // The plug-in writes local Z last in a cycle, so the newest XPLMSetDatad call holds
            // it. Before the first cycle there are no writes to compare with.
            EXPECT_EQ(sim.aircraft().localZ, writes.back().numbers[0]);
        }
    }
    ASSERT_EQ(sim.cycleCount(), 10);

    sim.pressKey(kVirtualKeyF5);  // stop flying: nothing writes any more
    const AircraftState last = sim.aircraft();
    for (int i = 0; i < 60; ++i) {
        sim.runFrame(1.0 / 60);
    }
    EXPECT_EQ(sim.aircraft().localX, last.localX);
    EXPECT_EQ(sim.aircraft().localZ, last.localZ);

    sim.pressKey(kVirtualKeyF9);  // override off: the simulator flies on along psi
    // Sixty frames of 1/60 s make one second, so the displacement is the ground speed resolved
    // along the heading the plug-in wrote last.
    for (int i = 0; i < 60; ++i) {
        sim.runFrame(1.0 / 60);
    }
    const double heading = last.psi * std::numbers::pi / 180;
    EXPECT_NEAR(sim.aircraft().localX - last.localX, Simulator::kGroundSpeed * std::sin(heading),
                1e-6);
    EXPECT_NEAR(sim.aircraft().localZ - last.localZ, -Simulator::kGroundSpeed * std::cos(heading),
                1e-6);
}

// A new reference point changes the local coordinates of a fixed place. The aircraft must stay
// where it is on the globe and have its local position recomputed, not the other way round.
TEST_F(FlightModelTest, MovingTheReferencePointKeepsTheGeographicPosition) {
    sim.placeAircraft(37.65, -122.30, 1200.0, 90.0f);
    const AircraftState before = sim.aircraft();
    sim.setReferencePoint(37.7, -122.4);
    const AircraftState after = sim.aircraft();
    EXPECT_NEAR(after.latitude, before.latitude, 1e-9);
    EXPECT_NEAR(after.longitude, before.longitude, 1e-9);
    EXPECT_NEAR(after.elevation, before.elevation, 1e-6);
    double x, y, z;
    sim.worldToLocal(37.65, -122.30, 1200.0, x, y, z);
    EXPECT_NEAR(after.localX, x, 1e-6);
    EXPECT_NEAR(after.localZ, z, 1e-6);
    // The reference moves 0.025 degrees west, roughly 2.2 km, so local X must change by more than
    // a kilometre. Without this check, a call that ignored the new point could pass the geographic
    // comparisons.
    EXPECT_GT(std::abs(after.localX - before.localX), 1000.0);
    sim.worldToLocal(37.7, -122.4, 0.0, x, y, z);
    EXPECT_NEAR(std::hypot(x, y, z), 0.0, 1e-6);
}

}  // namespace
