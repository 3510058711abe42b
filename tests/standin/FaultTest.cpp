// Misuse by a plug-in is recorded as a fault naming the plug-in, changes nothing, and never
// brings the host down.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "SimulatorTest.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Filled in while the probe is the caller, before the faulty call. The three datarefs cover an int
// array, a double and a float, so each setter can be tried on a type that is not its own.
struct Handles {
    DataRefHandle override;
    DataRefHandle localX;
    DataRefHandle psi;
    HotKeyId hotKey;
};

// Not mapped in any process: a host that dereferenced it would crash the test.
void* const kUnmapped = reinterpret_cast<void*>(std::uintptr_t{16});

// Sevens differ from the zeros the override slots start with, so a write that gets through is
// visible. The array's address also serves as a flight-loop reference.
int values[8] = {7, 7, 7, 7, 7, 7, 7, 7};

// Registered only so that there is a callback to register; these tests look at the registration
// and not at the call.
void Key(void*) {}
float Loop(float, float, int, void*) {
    return 0;
}

// The action is a plain function pointer, so the lambdas below cannot capture anything and get the
// handles as an argument. The fault text needs to be only a part of the recorded message.
struct FaultCase {
    const char* title;
    void (*act)(const Handles&);
    const char* fault;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.title;
}

class PluginFault : public SimulatorTest, public ::testing::WithParamInterface<FaultCase> {
  protected:
    // Every dataref value, to show that a faulty call changed none of them.
    std::vector<double> snapshot() const {
        std::vector<double> all;
        for (const char* name :
             {standin::kLocalX, standin::kLocalY, standin::kLocalZ, standin::kTheta, standin::kPhi,
              standin::kPsi, standin::kLatitude, standin::kLongitude, standin::kElevation}) {
            all.push_back(sim.readDouble(name));
        }
        // A double holds each int exactly, so the slots can join the other values in one list and
        // one comparison covers them all.
        for (int slot : sim.readInts(standin::kOverridePlanePath)) {
            all.push_back(slot);
        }
        return all;
    }
};

// Sets up valid handles and one hot key as the probe, notes the state, then makes the faulty call
// as the probe as well. Faults are charged to the plug-in that is running, which is why the call
// cannot be made directly from the test.
TEST_P(PluginFault, IsRecordedAndChangesNothing) {
    const FaultCase& fault = GetParam();
    const standin::PluginHandle probe = sim.load(PROBE_XPL);
    Handles handles{};
    inside(probe, [&] {
        handles.override = XPLMFindDataRef(standin::kOverridePlanePath);
        handles.localX = XPLMFindDataRef(standin::kLocalX);
        handles.psi = XPLMFindDataRef(standin::kPsi);
        handles.hotKey = XPLMRegisterHotKey(0x41, kKeyDownFlag, "A", Key, nullptr);
    });
    const std::vector<double> before = snapshot();
    // Taken after the setup calls, which are journalled themselves, so that any growth comes from
    // the faulty call.
    const std::size_t journalled = sim.journal().size();

    inside(probe, [&] { fault.act(handles); });

    // This has to stop the test when it fails, because the next lines read the first fault.
    ASSERT_EQ(sim.faults().size(), 1u) << joined(sim.faults());
    EXPECT_THAT(sim.faults()[0], StartsWith("Probe: "));
    EXPECT_THAT(sim.faults()[0], HasSubstr(fault.fault));
    EXPECT_EQ(snapshot(), before);
    EXPECT_GT(sim.journal().size(), journalled) << "the faulty call is journalled too";
    // The key from the setup is still there, and a refused registration has added none.
    EXPECT_EQ(sim.hotKeyCount(), 1);
    EXPECT_EQ(sim.flightLoopCount(), 0);
    // A key still registered when the probe is unloaded would count as a further fault.
    inside(probe, [&] { XPLMUnregisterHotKey(handles.hotKey); });
}

// Each case must cause exactly one fault. The override array has 20 slots, so offset 15 with count
// 6 would end at 21, and offset 20 with count 1 also ends at 21. Offset 1 with count INT_MAX does
// not fit an int when added up, so a bounds check that forms the sum in int could take it for a
// small end. HotKeyIdAsDataRef passes an id that is live, but of the wrong kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluginFault,
    ::testing::Values(
        FaultCase{"NullHandle", [](const Handles&) { XPLMSetDatad(nullptr, 1.0); },
                  "XPLMSetDatad through a null handle"},
        FaultCase{"NullArrayHandle", [](const Handles&) { XPLMSetDatavi(nullptr, values, 0, 1); },
                  "XPLMSetDatavi through a null handle"},
        FaultCase{"ForeignHandleDouble", [](const Handles&) { XPLMSetDatad(kUnmapped, 1.0); },
                  "XPLMSetDatad through a foreign handle"},
        FaultCase{"ForeignHandleFloat", [](const Handles&) { XPLMSetDataf(kUnmapped, 1.0f); },
                  "XPLMSetDataf through a foreign handle"},
        FaultCase{"ForeignHandleArray",
                  [](const Handles&) { XPLMSetDatavi(kUnmapped, values, 0, 1); },
                  "XPLMSetDatavi through a foreign handle"},
        FaultCase{"HotKeyIdAsDataRef", [](const Handles& h) { XPLMSetDatad(h.hotKey, 1.0); },
                  "through a foreign handle"},
        FaultCase{"FloatIntoDouble", [](const Handles& h) { XPLMSetDataf(h.localX, 1.0f); },
                  "XPLMSetDataf on sim/flightmodel/position/local_x, which is a double dataref"},
        FaultCase{"DoubleIntoFloat", [](const Handles& h) { XPLMSetDatad(h.psi, 1.0); },
                  "XPLMSetDatad on sim/flightmodel/position/psi, which is a float dataref"},
        FaultCase{"IntsIntoFloat", [](const Handles& h) { XPLMSetDatavi(h.psi, values, 0, 1); },
                  "which is a float dataref"},
        FaultCase{"DoubleIntoIntArray", [](const Handles& h) { XPLMSetDatad(h.override, 1.0); },
                  "which is an int array dataref"},
        FaultCase{"PastTheEnd", [](const Handles& h) { XPLMSetDatavi(h.override, values, 15, 6); },
                  "XPLMSetDatavi out of bounds on sim/operation/override/override_planepath: "
                  "offset 15, count 6, size 20"},
        FaultCase{"OffsetAtTheEnd",
                  [](const Handles& h) { XPLMSetDatavi(h.override, values, 20, 1); },
                  "out of bounds"},
        FaultCase{"NegativeOffset",
                  [](const Handles& h) { XPLMSetDatavi(h.override, values, -1, 2); },
                  "out of bounds"},
        FaultCase{"NegativeCount",
                  [](const Handles& h) { XPLMSetDatavi(h.override, values, 0, -1); },
                  "out of bounds"},
        FaultCase{"CountThatWouldOverflow",
                  [](const Handles& h) { XPLMSetDatavi(h.override, values, 1, INT_MAX); },
                  "out of bounds"},
        FaultCase{"NullValues", [](const Handles& h) { XPLMSetDatavi(h.override, nullptr, 0, 3); },
                  "with null values"},
        FaultCase{"UnknownHotKeyId", [](const Handles&) { XPLMUnregisterHotKey(kUnmapped); },
                  "XPLMUnregisterHotKey with an unknown hot-key id"},
        FaultCase{"NullHotKeyId", [](const Handles&) { XPLMUnregisterHotKey(nullptr); },
                  "unknown hot-key id"},
        FaultCase{"UnknownFlightLoop",
                  [](const Handles&) { XPLMUnregisterFlightLoopCallback(Loop, nullptr); },
                  "XPLMUnregisterFlightLoopCallback for a callback that is not registered"},
        FaultCase{"FlightLoopWithOtherReference",
                  [](const Handles&) {
                      XPLMRegisterFlightLoopCallback(Loop, 0, values);
                      // A registration is identified by callback and reference together, so this
                      // call with another reference is the one fault of the case.
                      XPLMUnregisterFlightLoopCallback(Loop, nullptr);
                      // The matching pair removes the registration, which brings the flight-loop
                      // count back to the zero that the test expects.
                      XPLMUnregisterFlightLoopCallback(Loop, values);
                  },
                  "not registered"},
        FaultCase{
            "NullHotKeyCallback",
            [](const Handles&) { XPLMRegisterHotKey(0x41, kKeyDownFlag, "A", nullptr, nullptr); },
            "XPLMRegisterHotKey with a null callback"},
        FaultCase{"NullFlightLoopCallback",
                  [](const Handles&) { XPLMRegisterFlightLoopCallback(nullptr, 1, nullptr); },
                  "XPLMRegisterFlightLoopCallback with a null callback"},
        FaultCase{"NullName", [](const Handles&) { XPLMFindDataRef(nullptr); },
                  "XPLMFindDataRef with a null name"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.title; });

using FaultTest = SimulatorTest;

// The counterpart of the out-of-bounds cases: writes that end exactly at slot 20 are within
// bounds.
TEST_F(FaultTest, ArrayWritesAtTheEdgesAreFine) {
    const standin::PluginHandle probe = sim.load(PROBE_XPL);
    inside(probe, [&] {
        DataRefHandle slots = XPLMFindDataRef(standin::kOverridePlanePath);
        XPLMSetDatavi(slots, values, 19, 1);
        // With a count of zero no value is read, so neither the null pointer nor the offset just
        // past the last slot is a fault.
        XPLMSetDatavi(slots, nullptr, 20, 0);
        XPLMSetDatavi(slots, values, 0, 2);
    });
    EXPECT_TRUE(sim.faults().empty()) << joined(sim.faults());
    std::vector<int> expected(20, 0);
    expected[0] = expected[1] = expected[19] = 7;
    EXPECT_EQ(sim.readInts(standin::kOverridePlanePath), expected);
}

// The first unregistration is valid and the second is not, so exactly one fault is expected; the
// id does not stay known after its key is gone.
TEST_F(FaultTest, AHotKeyIdIsGoneAfterItsUnregistration) {
    const standin::PluginHandle probe = sim.load(PROBE_XPL);
    inside(probe, [&] {
        HotKeyId id = XPLMRegisterHotKey(0x41, kKeyDownFlag, "A", Key, nullptr);
        XPLMUnregisterHotKey(id);
        XPLMUnregisterHotKey(id);
    });
    ASSERT_EQ(sim.faults().size(), 1u) << joined(sim.faults());
    EXPECT_THAT(sim.faults()[0], HasSubstr("unknown hot-key id"));
}

// Unloads the plug-ins one after another and checks the faults after each step. A plug-in that
// cleans up adds none, while each leftover hot key or flight-loop callback adds one under the name
// of the plug-in that made it, and is dropped.
TEST_F(FaultTest, LeftoverRegistrationsAtUnloadAreTheUnloadedPluginsFaults) {
    const standin::PluginHandle pilot = sim.load(PILOT_XPL);
    const standin::PluginHandle leaky = sim.load(LEAKY_XPL);
    const standin::PluginHandle probe = sim.load(PROBE_XPL);
    inside(probe, [] { XPLMRegisterHotKey(0x42, kKeyDownFlag, "Probe key", Key, nullptr); });
    XPLMRegisterHotKey(0x43, kKeyDownFlag, "Nobody's key", Key, nullptr);  // outside any plug-in
    // Two keys belong to the pilot and one each to the leaky plug-in, the probe and the test
    // itself.
    EXPECT_EQ(sim.hotKeyCount(), 5);

    // The pilot removes its own registrations on the way out, so its unloading leaves no fault
    // behind.
    sim.unload(pilot);
    EXPECT_TRUE(sim.faults().empty()) << joined(sim.faults());

    sim.unload(leaky);
    ASSERT_EQ(sim.faults().size(), 2u) << joined(sim.faults());
    EXPECT_EQ(sim.faults()[0],
              "Leaky: hot key 0x74 (\"Leaky key\") still registered when the plug-in was "
              "unloaded; the simulator would call unloaded code");
    EXPECT_THAT(sim.faults()[1], StartsWith("Leaky: flight-loop callback still registered"));
    // The leftover callback is removed as well as reported, so no later frame can call into the
    // closed library.
    EXPECT_EQ(sim.flightLoopCount(), 0);

    sim.unload(probe);
    ASSERT_EQ(sim.faults().size(), 3u) << joined(sim.faults());
    EXPECT_THAT(sim.faults()[2], StartsWith("Probe: hot key 0x42"));
    EXPECT_EQ(sim.hotKeyCount(), 1) << "a registration made outside any plug-in stays";

    // The dropped callbacks lived in closed libraries: nothing may call them now.
    sim.pressKey(kVirtualKeyF5);
    sim.pressKey(0x42);
    // Runs a frame for the flight loop too, since the leaky plug-in had left a callback there
    // besides its key.
    sim.runFrame(0.1);
    sim.clearFaults();
    EXPECT_TRUE(sim.faults().empty());
}

// A call made to fail is journalled, changes nothing and throws into the plug-in, as many times
// as asked; the exception that the probe lets out is the probe's fault.
TEST_F(FaultTest, AHostCallMadeToFailThrowsIntoThePlugInAndChangesNothing) {
    const standin::PluginHandle probe = sim.load(PROBE_XPL);
    // The next two calls are to fail; the third goes through as usual.
    sim.throwFrom("XPLMSetDatad", 2);
    int thrown = 0;
    inside(probe, [&] {
        DataRefHandle localX = XPLMFindDataRef(standin::kLocalX);
        for (int i = 0; i < 3; ++i) {
            try {
                // Each attempt writes a different value, 100, 101 and 102, so the value read back
                // tells which of them took effect.
                XPLMSetDatad(localX, 100.0 + i);
            } catch (const standin::HostCallFailure& failure) {
                EXPECT_STREQ(failure.what(), "XPLMSetDatad failed inside the host");
                ++thrown;
            }
        }
    });
    EXPECT_EQ(thrown, 2);
    // The journal holds all three attempts, including the two that threw.
    EXPECT_EQ(sim.callsTo("XPLMSetDatad").size(), 3u);
    EXPECT_EQ(sim.readDouble(standin::kLocalX), 102.0) << "only the call that did not throw";
    EXPECT_TRUE(sim.faults().empty()) << joined(sim.faults());

    sim.throwFrom("XPLMSetDatad");
    // Nothing catches the exception inside the lambda, so it leaves through the probe's message
    // handler, and the host records that as a fault instead of letting it reach the test.
    inside(probe, [&] { XPLMSetDatad(XPLMFindDataRef(standin::kLocalX), 1.0); });
    ASSERT_EQ(sim.faults().size(), 1u) << joined(sim.faults());
    EXPECT_EQ(sim.faults()[0], "Probe: an exception escaped from XPluginReceiveMessage");
    sim.clearFaults();
}

TEST_F(FaultTest, ResetClearsFaultsAndJournal) {
    sim.unload(sim.load(LEAKY_XPL));
    // Makes sure that there is something to clear; without a fault at this point the checks after
    // the reset would prove nothing.
    ASSERT_FALSE(sim.faults().empty());
    sim.reset();
    EXPECT_TRUE(sim.faults().empty());
    EXPECT_TRUE(sim.journal().empty());
    EXPECT_EQ(sim.hotKeyCount(), 0);
}

}  // namespace
