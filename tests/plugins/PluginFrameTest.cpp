// Both real plug-in files in the stand-in simulator: identification, registrations, the F9
// override switch and the F5 listening switch while not listening.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PluginFiles.h"
#include "PluginFixture.h"
#include "Simulator.h"

namespace {

using standin::Call;

// The override array with none of its twenty slots set.
const std::vector<int> kAllClear(20, 0);

// The array as Halvex writes it when the override is on: 1 in the first slot, 0 in the other
// nineteen.
std::vector<int> OverrideSet() {
    std::vector<int> slots(20, 0);
    slots[0] = 1;
    return slots;
}

// The path is a std::string because PluginPath builds it at run time from the environment; the
// texts are literals to compare with.
struct Identity {
    std::string file;
    const char* name;
    const char* signature;
    const char* description;
};

void PrintTo(const Identity& identity, std::ostream* out) {
    *out << identity.name;
}

// Adds the parameter through WithParamInterface because StandinTest already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class Identification : public StandinTest, public ::testing::WithParamInterface<Identity> {};

TEST_P(Identification, TextsAsTheHostShowsThem) {
    const Identity& expected = GetParam();
    const standin::PluginHandle plugin = sim.load(expected.file);
    EXPECT_EQ(sim.info(plugin).name, expected.name);
    EXPECT_EQ(sim.info(plugin).signature, expected.signature);
    EXPECT_EQ(sim.info(plugin).description, expected.description);
}

// The texts are compared whole, so a change of a single character in a plug-in's description has
// to be made here as well.
INSTANTIATE_TEST_SUITE_P(
    BothPlugins, Identification,
    ::testing::Values(
        Identity{HALVEX_XPL, "Halvex", "xplanesdk.examples.Halvex",
                 "A plugin that disables X-Planes internal physics engine (F9 to disable physics "
                 "engine)."},
        Identity{CORVIAL_XPL, "Corvial", "xplanesdk.examples.Corvial",
                 "A plugin that listens to UDP packets and position and orientation based on "
                 "this."}));

class Halvex : public StandinTest {
  protected:
    // Loaded in an initialiser, which runs after the StandinTest constructor has reset the
    // simulator. The journal therefore begins with the calls made at start, and tests that look
    // only at later calls clear it first.
    standin::PluginHandle plugin = sim.load(HALVEX_XPL);

    std::vector<int> overrideSlots() const { return sim.readInts(standin::kOverridePlanePath); }
};

// Halvex must look up the array before it registers the key, since the entries are checked by
// position in the journal.
TEST_F(Halvex, StartLooksUpTheOverrideAndRegistersF9) {
    const std::vector<Call> all = sim.journal();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].function, "XPLMFindDataRef");
    EXPECT_EQ(all[0].text, standin::kOverridePlanePath);
    EXPECT_NE(all[0].handle, nullptr);
    EXPECT_EQ(all[1].function, "XPLMRegisterHotKey");
    EXPECT_EQ(all[1].numbers, (std::vector<double>{0x78, 8}));
    EXPECT_EQ(all[1].text, "Disable Physics Engine");
    EXPECT_EQ(all[1].reference, nullptr);
    EXPECT_NE(all[1].callback, nullptr);
    EXPECT_TRUE(writesIn(all).empty()) << "start writes nothing to the override";
    EXPECT_EQ(sim.hotKeyCount(), 1);
    EXPECT_EQ(sim.flightLoopCount(), 0);
}

TEST_F(Halvex, EachF9WritesAllTwentySlotsFlippingTheUserSlot) {
    // The sevens make a partial write visible: if a press wrote only the first slot, the other
    // nineteen would still read 7.
    sim.writeInts(standin::kOverridePlanePath, std::vector<int>(20, 7));  // another party's
    sim.clearJournal();
    const std::vector<std::vector<int>> expected = {OverrideSet(), kAllClear, OverrideSet()};
    for (const std::vector<int>& slots : expected) {
        sim.pressKey(0x78);
        EXPECT_EQ(overrideSlots(), slots);
    }
    const std::vector<Call> writes = sim.callsTo("XPLMSetDatavi");
    ASSERT_EQ(writes.size(), 3u);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].dataRef, standin::kOverridePlanePath);
        // A write is journalled as offset, count and then the values, so the first press gives 0,
        // 20, 1 and nineteen zeros.
        std::vector<double> numbers = {0, 20};
        numbers.insert(numbers.end(), expected[i].begin(), expected[i].end());
        EXPECT_EQ(writes[i].numbers, numbers) << "press " << i + 1;
    }
    // The overrideSlots() calls in the loop above add nothing to this count, because the test's
    // own reads are not journalled.
    EXPECT_EQ(sim.journal().size(), 3u) << "a press reads nothing and writes only the array";
}

// 0x74 is the key Corvial registers and 0x77 is the code just below F9, so a handler answering to
// more than its own key would be noticed.
TEST_F(Halvex, OtherKeysDoNothing) {
    sim.clearJournal();
    sim.pressKey(0x74);
    sim.pressKey(0x77);
    EXPECT_TRUE(sim.journal().empty());
}

// The closing press shows that the plug-in's own flag was kept: the override is on, so the press
// must clear it. Had enabling reset the flag, that press would set the override again and the
// slots would stay as they were.
TEST_F(Halvex, EnableAndDisableChangeNothing) {
    sim.pressKey(0x78);
    sim.clearJournal();
    sim.disable(plugin);
    sim.enable(plugin);
    sim.sendMessage(plugin, 0, 12345, nullptr);
    EXPECT_TRUE(sim.journal().empty());
    EXPECT_EQ(overrideSlots(), OverrideSet());
    sim.pressKey(0x78);
    EXPECT_EQ(overrideSlots(), kAllClear) << "the state survived disable and enable";
}

// Unloading gives back the hot key, identified by the handle that registration returned, but
// leaves the array alone, so the first slot is still 1 with no plug-in there to clear it.
TEST_F(Halvex, StoppingWhileOverriddenLeavesTheOverrideInPlace) {
    sim.pressKey(0x78);
    sim.unload(plugin);
    EXPECT_EQ(overrideSlots(), OverrideSet());
    EXPECT_EQ(sim.hotKeyCount(), 0);
    ASSERT_FALSE(sim.callsTo("XPLMUnregisterHotKey").empty());
    EXPECT_EQ(sim.callsTo("XPLMUnregisterHotKey").back().handle,
              sim.callsTo("XPLMRegisterHotKey").front().handle);
}

// Each loop runs 100 frames of 0.05 s, which is 5 s. With the override on the position must stay
// exactly equal; after release the distance covered must be the ground speed times 5, within 1.
// Measuring from the parked position works for the second loop because the first one moved
// nothing.
TEST_F(Halvex, OverrideHoldsThePoseAndReleasingItLetsTheAircraftMove) {
    const standin::AircraftState parked = sim.aircraft();
    sim.pressKey(0x78);
    for (int i = 0; i < 100; ++i) {
        sim.runFrame(0.05);
    }
    EXPECT_EQ(sim.aircraft().localX, parked.localX);
    EXPECT_EQ(sim.aircraft().localZ, parked.localZ);
    EXPECT_EQ(sim.aircraft().latitude, parked.latitude);

    sim.pressKey(0x78);
    for (int i = 0; i < 100; ++i) {
        sim.runFrame(0.05);
    }
    const double dx = sim.aircraft().localX - parked.localX;
    const double dz = sim.aircraft().localZ - parked.localZ;
    EXPECT_NEAR(std::hypot(dx, dz), standin::Simulator::kGroundSpeed * 5.0, 1.0);
}

class CorvialFrame : public StandinTest {
  protected:
    standin::PluginHandle plugin = sim.load(CORVIAL_XPL);
};

// The order is part of the check: entry i of the journal must name entry i of this list, so
// reordering the plug-in's table means reordering the list too.
TEST_F(CorvialFrame, StartLooksUpTheNineDataRefsInTableOrder) {
    const std::vector<Call> lookUps = sim.callsTo("XPLMFindDataRef");
    const std::vector<std::string> expected = {
        standin::kLocalX,   standin::kLocalY,    standin::kLocalZ,
        standin::kTheta,    standin::kPhi,       standin::kPsi,
        standin::kLatitude, standin::kLongitude, standin::kElevation};
    ASSERT_EQ(lookUps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lookUps[i].text, expected[i]);
        EXPECT_NE(lookUps[i].handle, nullptr) << expected[i];
    }
}

TEST_F(CorvialFrame, StartRegistersF5AndTheReceiveCycle) {
    const std::vector<Call> keys = sim.callsTo("XPLMRegisterHotKey");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].numbers, (std::vector<double>{0x74, 8}));
    EXPECT_EQ(keys[0].text, "Toggle listening/stop listening for UDP packets");
    EXPECT_EQ(keys[0].reference, nullptr);

    const std::vector<Call> loops = sim.callsTo("XPLMRegisterFlightLoopCallback");
    ASSERT_EQ(loops.size(), 1u);
    // The interval was passed as a float and is journalled as a double. The f suffix is needed
    // because 0.05f widened to double is not equal to 0.05.
    EXPECT_EQ(loops[0].numbers, (std::vector<double>{0.05f}));
    EXPECT_EQ(loops[0].reference, nullptr);
    EXPECT_NE(loops[0].callback, nullptr);
}

// The frame length equals the requested interval, so 20 frames should bring 20 calls. In X-Plane a
// callback that returns 0 is not called again, which would leave the count at 1.
TEST_F(CorvialFrame, NotListeningTheCycleReturnsAtOnceAndWritesNothing) {
    sim.clearJournal();
    for (int i = 0; i < 20; ++i) {
        sim.runFrame(0.05);
    }
    EXPECT_EQ(sim.cycleCount(), 20) << "each call asked to be called again 0.05 s later";
    EXPECT_TRUE(sim.journal().empty());
}

TEST_F(CorvialFrame, F5TwiceIsBackToNotListening) {
    // One press would make the next cycle wait for a datagram; two leave it idle.
    sim.pressKey(0x74);
    sim.pressKey(0x74);
    // Disabling and enabling in between must not start listening either. The two frames must then
    // give two cycles and no journal entries.
    sim.disable(plugin);
    sim.enable(plugin);
    sim.clearJournal();
    sim.runFrame(0.05);
    sim.runFrame(0.05);
    EXPECT_EQ(sim.cycleCount(), 2);
    EXPECT_TRUE(sim.journal().empty());
}

// X-Plane identifies a flight-loop callback by function and reference together, so both must match
// what was registered; the hot key is identified by its handle alone.
TEST_F(CorvialFrame, StopUnregistersTheCycleAndTheKey) {
    sim.unload(plugin);
    const std::vector<Call> loops = sim.callsTo("XPLMUnregisterFlightLoopCallback");
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].callback, sim.callsTo("XPLMRegisterFlightLoopCallback")[0].callback);
    EXPECT_EQ(loops[0].reference, nullptr);
    const std::vector<Call> keys = sim.callsTo("XPLMUnregisterHotKey");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].handle, sim.callsTo("XPLMRegisterHotKey")[0].handle);
    EXPECT_EQ(sim.hotKeyCount(), 0);
    EXPECT_EQ(sim.flightLoopCount(), 0);
}

TEST_F(CorvialFrame, BothPluginsLoadedTogetherLeaveNothingRegistered) {
    sim.load(HALVEX_XPL);
    EXPECT_EQ(sim.hotKeyCount(), 2);
    sim.unloadAll();
    EXPECT_EQ(sim.hotKeyCount(), 0);
    EXPECT_EQ(sim.flightLoopCount(), 0);
}

// --- A host call that throws --------------------------------------------------------------
// The stand-in records any exception that leaves plug-in code as a fault; the fixture fails the
// test on any fault it did not expect.

struct ThrowingStart {
    const char* name;
    std::string file;
    const char* function;
};

void PrintTo(const ThrowingStart& entry, std::ostream* out) {
    *out << entry.name;
}

class StartWithAThrowingHostCall : public StandinTest,
                                   public ::testing::WithParamInterface<ThrowingStart> {};

// The plug-in declines to start, with nothing left registered, and starts fine the next time.
TEST_P(StartWithAThrowingHostCall, IsRefusedCleanlyAndTheNextLoadWorks) {
    // Has to be set before loading, because the calls in question happen during start. It is used
    // up by the first matching call: the second load below succeeds without anything being
    // switched off.
    sim.throwFrom(GetParam().function);
    try {
        // A refused start surfaces as a StandinError from load, so the line after it is reached
        // only if the plug-in started after all.
        sim.load(GetParam().file);
        ADD_FAILURE() << "the plug-in started";
    } catch (const standin::StandinError& error) {
        EXPECT_NE(std::string(error.what()).find("XPluginStart returned 0"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(sim.faults().empty()) << FaultList(sim.faults());
    // Corvial registers both a key and a cycle, so when the later of the two registrations fails
    // the earlier one must already have been undone for both counts to be 0.
    EXPECT_EQ(sim.hotKeyCount(), 0);
    EXPECT_EQ(sim.flightLoopCount(), 0);

    const bool corvial = GetParam().file == CORVIAL_XPL;
    sim.load(GetParam().file);
    EXPECT_EQ(sim.hotKeyCount(), 1);
    EXPECT_EQ(sim.flightLoopCount(), corvial ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachStartCall, StartWithAThrowingHostCall,
    ::testing::Values(ThrowingStart{"HalvexFindDataRef", HALVEX_XPL, "XPLMFindDataRef"},
                      ThrowingStart{"HalvexRegisterHotKey", HALVEX_XPL, "XPLMRegisterHotKey"},
                      ThrowingStart{"CorvialFindDataRef", CORVIAL_XPL, "XPLMFindDataRef"},
                      ThrowingStart{"CorvialRegisterHotKey", CORVIAL_XPL, "XPLMRegisterHotKey"},
                      ThrowingStart{"CorvialRegisterFlightLoop", CORVIAL_XPL,
                                    "XPLMRegisterFlightLoopCallback"}),
    [](const ::testing::TestParamInfo<ThrowingStart>& info) {
        return std::string(info.param.name);
    });

// The press that failed to write changes nothing; the next press makes the same switch.
TEST_F(Halvex, F9WhoseWriteThrowsIsMadeAgainByTheNextPress) {
    sim.throwFrom("XPLMSetDatavi");
    sim.pressKey(0x78);
    EXPECT_EQ(overrideSlots(), kAllClear);
    sim.pressKey(0x78);
    EXPECT_EQ(overrideSlots(), OverrideSet());
    sim.pressKey(0x78);
    EXPECT_EQ(overrideSlots(), kAllClear);
}

struct ThrowingStop {
    const char* function;
    const char* leftBehind;  // the fault the host reports for the registration it still holds
};

void PrintTo(const ThrowingStop& entry, std::ostream* out) {
    *out << entry.function << " throwing";
}

// Builds on CorvialFrame, so the plug-in has already started when the test body sets up the throw,
// and only the calls made while stopping are affected.
class CorvialStopWithAThrowingHostCall : public CorvialFrame,
                                         public ::testing::WithParamInterface<ThrowingStop> {};

// Only the registration whose own call failed stays with the host; the other is still undone.
TEST_P(CorvialStopWithAThrowingHostCall, StillUnregistersTheOther) {
    sim.throwFrom(GetParam().function);
    sim.unload(plugin);
    // Exactly one fault is expected, and it must name the registration that was left behind. A
    // second one would mean that the exception left the plug-in or that the other registration
    // stayed as well.
    ASSERT_EQ(sim.faults().size(), 1u) << FaultList(sim.faults());
    EXPECT_NE(sim.faults()[0].find(GetParam().leftBehind), std::string::npos) << sim.faults()[0];
    // A call that throws is journalled too, so both counts are 1 whichever of the two functions
    // was made to fail.
    EXPECT_EQ(sim.callsTo("XPLMUnregisterFlightLoopCallback").size(), 1u);
    EXPECT_EQ(sim.callsTo("XPLMUnregisterHotKey").size(), 1u);
    // The expected fault has been checked by now; left in place, it would fail the test in
    // TearDown.
    sim.clearFaults();
}

INSTANTIATE_TEST_SUITE_P(EachStopCall, CorvialStopWithAThrowingHostCall,
                         ::testing::Values(ThrowingStop{"XPLMUnregisterFlightLoopCallback",
                                                        "flight-loop callback"},
                                           ThrowingStop{"XPLMUnregisterHotKey", "hot key 0x74"}),
                         [](const ::testing::TestParamInfo<ThrowingStop>& info) {
                             return std::string(info.param.function);
                         });

// Unloading and loading again in one host process, as the simulator's plug-in admin does:
// each plug-in starts afresh and registers its key (and cycle) once more.
TEST_F(CorvialFrame, BothPluginsReloadedInTheSameProcessRegisterAgain) {
    const standin::PluginHandle halvex = sim.load(HALVEX_XPL);
    sim.unload(halvex);
    sim.unload(plugin);
    EXPECT_EQ(sim.hotKeyCount(), 0);
    sim.load(HALVEX_XPL);
    sim.load(CORVIAL_XPL);
    EXPECT_EQ(sim.hotKeyCount(), 2);
    EXPECT_EQ(sim.flightLoopCount(), 1);
    sim.pressKey(0x78);
    EXPECT_EQ(sim.readInts(standin::kOverridePlanePath), OverrideSet());
}

}  // namespace
