// The journal: every XPLM call a plug-in makes, in order, with its arguments.
#include <string>
#include <vector>

#include "SimulatorTest.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using standin::Call;

class JournalTest : public SimulatorTest {
  protected:
    // "function dataref" for each call, in order.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        for (const Call& call : sim.journal()) {
            // Calls that concern no data ref, such as XPLMWorldToLocal, give the bare function
            // name without a trailing space.
            lines.push_back(call.function + (call.dataRef.empty() ? "" : " " + call.dataRef));
        }
        return lines;
    }
};

TEST_F(JournalTest, RecordsTheStartOfAPluginWithItsArguments) {
    sim.load(PILOT_XPL);
    const std::vector<Call>& journal = sim.journal();
    // Ten lookups, two hot keys and one flight loop. The assertion also guards the fixed indexes
    // used below.
    ASSERT_EQ(journal.size(), 13u);
    const char* looked[] = {standin::kOverridePlanePath,
                            standin::kTheta,
                            standin::kPhi,
                            standin::kPsi,
                            standin::kLatitude,
                            standin::kLongitude,
                            standin::kElevation,
                            standin::kLocalX,
                            standin::kLocalY,
                            standin::kLocalZ};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(journal[i].function, "XPLMFindDataRef");
        EXPECT_EQ(journal[i].text, looked[i]);
        // A successful lookup records the name twice: as the text asked for and as the data ref
        // found. The two differ when the name is unknown.
        EXPECT_EQ(journal[i].dataRef, looked[i]);
        EXPECT_NE(journal[i].handle, nullptr);
        EXPECT_EQ(journal[i].plugin, "") << "the name is not known during XPluginStart";
    }
    EXPECT_EQ(journal[10].function, "XPLMRegisterHotKey");
    EXPECT_EQ(journal[10].text, "Pilot override");
    // The first number is the virtual key: 0x78 is F9 here, and 0x74 below is F5.
    EXPECT_THAT(journal[10].numbers, ElementsAre(0x78, 8));
    EXPECT_NE(journal[10].callback, nullptr);
    EXPECT_EQ(journal[10].reference, nullptr);
    EXPECT_NE(journal[10].handle, nullptr);
    EXPECT_EQ(journal[11].text, "Pilot fly");
    EXPECT_THAT(journal[11].numbers, ElementsAre(0x74, 8));
    EXPECT_NE(journal[11].handle, journal[10].handle);
    EXPECT_EQ(journal[12].function, "XPLMRegisterFlightLoopCallback");
    // The f suffix matters: the interval was passed as a float and is journalled as a double, and
    // 0.05f widened to double is not equal to the double 0.05.
    EXPECT_THAT(journal[12].numbers, ElementsAre(0.05f));
    EXPECT_NE(journal[12].callback, nullptr);
    EXPECT_NE(journal[12].callback, journal[10].callback);
}

// A failed lookup is still journalled. The text keeps the name that was asked for, while the null
// handle and the empty data ref show that nothing was found.
TEST_F(JournalTest, UnknownNameGivesANullHandle) {
    sim.load(LIFECYCLE_XPL);
    const Call look = sim.callsTo("XPLMFindDataRef").front();
    EXPECT_EQ(look.text, "lifecycle/start 1");
    EXPECT_EQ(look.handle, nullptr);
    EXPECT_EQ(look.dataRef, "");
}

TEST_F(JournalTest, RecordsWritesInTheOrderThePluginMadeThem) {
    sim.load(PILOT_XPL);
    // Drops the calls made while loading, so that index 0 below is the first write caused by a
    // key.
    sim.clearJournal();
    sim.pressKey(kVirtualKeyF9);
    sim.pressKey(kVirtualKeyF5);
    // One frame as long as the callback interval gives exactly one cycle. The resulting indexes
    // are 0 for the override, 1 to 3 for the attitude, 4 to 6 for the geographic position, 7 for
    // the conversion and 8 to 10 for the local position.
    sim.runFrame(0.05);

    EXPECT_THAT(calls(), ElementsAreArray(std::vector<std::string>{
                             std::string("XPLMSetDatavi ") + standin::kOverridePlanePath,
                             std::string("XPLMSetDataf ") + standin::kTheta,
                             std::string("XPLMSetDataf ") + standin::kPhi,
                             std::string("XPLMSetDataf ") + standin::kPsi,
                             std::string("XPLMSetDatad ") + standin::kLatitude,
                             std::string("XPLMSetDatad ") + standin::kLongitude,
                             std::string("XPLMSetDatad ") + standin::kElevation, "XPLMWorldToLocal",
                             std::string("XPLMSetDatad ") + standin::kLocalX,
                             std::string("XPLMSetDatad ") + standin::kLocalY,
                             std::string("XPLMSetDatad ") + standin::kLocalZ}));
    for (const Call& call : sim.journal()) {
        EXPECT_EQ(call.plugin, "Pilot");
    }

    const std::vector<Call>& journal = sim.journal();
    std::vector<double> slots(20, 0.0);
    slots[0] = 1;
    // An array write is journalled as its offset, its count and then the values, so this call has
    // 22 numbers: 0, 20, 1 and nineteen zeros.
    std::vector<double> expected{0, 20};
    expected.insert(expected.end(), slots.begin(), slots.end());
    EXPECT_EQ(journal[0].numbers, expected);

    // The conversion is journalled with what it returned, and the plug-in wrote exactly that.
    const Call& conversion = journal[7];
    // Three inputs (latitude, longitude, elevation) followed by three results (x, y, z). Each
    // input must match the geographic write before it, and each result the local write after it.
    ASSERT_EQ(conversion.numbers.size(), 6u);
    EXPECT_EQ(conversion.numbers[0], journal[4].numbers[0]);
    EXPECT_EQ(conversion.numbers[1], journal[5].numbers[0]);
    EXPECT_EQ(conversion.numbers[2], journal[6].numbers[0]);
    EXPECT_EQ(conversion.numbers[3], journal[8].numbers[0]);
    EXPECT_EQ(conversion.numbers[4], journal[9].numbers[0]);
    EXPECT_EQ(conversion.numbers[5], journal[10].numbers[0]);

    const standin::AircraftState aircraft = sim.aircraft();
    // Attitude values were floats before being widened for the journal, so narrowing them again
    // restores the exact value and allows an exact comparison.
    EXPECT_EQ(aircraft.theta, static_cast<float>(journal[1].numbers[0]));
    EXPECT_EQ(aircraft.phi, static_cast<float>(journal[2].numbers[0]));
    EXPECT_EQ(aircraft.psi, static_cast<float>(journal[3].numbers[0]));
    EXPECT_EQ(aircraft.localX, journal[8].numbers[0]);
    EXPECT_EQ(aircraft.localZ, journal[10].numbers[0]);
    // These get a tolerance because the frame derives them back from the local position, which
    // adds the rounding of a conversion there and back.
    EXPECT_NEAR(aircraft.latitude, journal[4].numbers[0], 1e-9);
    EXPECT_NEAR(aircraft.longitude, journal[5].numbers[0], 1e-9);
    EXPECT_NEAR(aircraft.elevation, journal[6].numbers[0], 1e-6);
}

TEST_F(JournalTest, UnregistrationsCarryWhatTheRegistrationsGave) {
    const standin::PluginHandle pilot = sim.load(PILOT_XPL);
    // Both records are taken before the journal is cleared, because they are the only source of
    // the callbacks and handles to compare with.
    const Call loop = sim.callsTo("XPLMRegisterFlightLoopCallback").front();
    const std::vector<Call> keys = sim.callsTo("XPLMRegisterHotKey");
    sim.clearJournal();
    sim.unload(pilot);

    const std::vector<Call> journal = sim.journal();
    ASSERT_EQ(journal.size(), 3u);
    // The plug-in undoes its registrations in reverse: the flight loop, then the second hot key,
    // then the first. That is why keys[1] is matched before keys[0].
    EXPECT_EQ(journal[0].function, "XPLMUnregisterFlightLoopCallback");
    EXPECT_EQ(journal[0].callback, loop.callback);
    EXPECT_EQ(journal[0].reference, loop.reference);
    EXPECT_EQ(journal[1].function, "XPLMUnregisterHotKey");
    EXPECT_EQ(journal[1].handle, keys[1].handle);
    EXPECT_EQ(journal[2].handle, keys[0].handle);
    // An unregistration passes just a handle, yet the journal entry carries the description given
    // at registration.
    EXPECT_EQ(journal[2].text, "Pilot override");
    EXPECT_TRUE(sim.faults().empty()) << joined(sim.faults());
}

TEST_F(JournalTest, XplmWorldToLocalReturnsTheHostsConversion) {
    const standin::PluginHandle probe = sim.load(PROBE_XPL);
    double x = 0, y = 0, z = 0;
    // The results are captured by reference and compared exactly below, since the plug-in's call
    // and the host's own method must run the same conversion.
    inside(probe, [&] { XPLMWorldToLocal(37.62, -122.37, 250.0, &x, &y, &z); });
    double ex, ey, ez;
    sim.worldToLocal(37.62, -122.37, 250.0, ex, ey, ez);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
    EXPECT_EQ(z, ez);
    const Call call = sim.callsTo("XPLMWorldToLocal").front();
    EXPECT_EQ(call.plugin, "Probe");
    EXPECT_THAT(call.numbers, ElementsAre(37.62, -122.37, 250.0, ex, ey, ez));
}

// A call is attributed to the plug-in that is running at that moment, not to the one that obtained
// the handle. The handle found inside the probe still works outside it, but the write is
// journalled under an empty name.
TEST_F(JournalTest, CallsOutsideAnyPluginAreRecordedWithoutAName) {
    const standin::PluginHandle probe = sim.load(PROBE_XPL);
    DataRefHandle psi = nullptr;
    inside(probe, [&] { psi = XPLMFindDataRef(standin::kPsi); });
    XPLMSetDataf(psi, 90.0f);
    ASSERT_EQ(sim.journal().size(), 2u);
    EXPECT_EQ(sim.journal()[0].plugin, "Probe");
    EXPECT_EQ(sim.journal()[1].plugin, "");
    EXPECT_EQ(sim.readDouble(standin::kPsi), 90.0);
}

}  // namespace
