// Hot-key presses and the flight loop: who is called, when, and with what.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SimulatorTest.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// --- Hot keys ------------------------------------------------------------------------------

struct KeyLog {
    // One entry per call, in call order. All targets of a test share the log, so the order between
    // different registrations shows here.
    std::vector<std::string> presses;
    std::function<void()> during;  // runs once, inside the next callback
};

// What a registration hands the host as its reference. The host keeps the bare address, so a
// target has to stay where it is for as long as its key is registered.
struct KeyTarget {
    KeyLog* log;
    std::string name;
};

// Logs the press before running the one-off action, so the log shows this callback first even if
// the action changes the registrations.
void Pressed(void* reference) {
    auto* target = static_cast<KeyTarget*>(reference);
    target->log->presses.push_back(target->name);
    // The slot is emptied before the action runs. Otherwise the next press, or the next target
    // sharing the log, would run it again.
    if (std::function<void()> during = std::exchange(target->log->during, nullptr)) {
        during();
    }
}

struct Registration {
    char key;
    KeyFlags flags;
    const char* name;
};

// The registrations are made in the order listed, and the names in called are expected in that
// same order; an empty list means that the press reaches nobody.
struct PressCase {
    const char* title;
    std::vector<Registration> registrations;
    char pressed;
    std::vector<std::string> called;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const PressCase& c, std::ostream* out) {
    *out << c.title;
}

class HotKeyPress : public SimulatorTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(HotKeyPress, CallsEachKeyDownRegistrationForTheKeyOnce) {
    const PressCase& press = GetParam();
    KeyLog log;
    std::vector<KeyTarget> targets;
    // The host gets the address of each element as it is added. Without room for all of them up
    // front, a growing vector would move the earlier ones and leave the host with dangling
    // references.
    targets.reserve(press.registrations.size());
    for (const Registration& registration : press.registrations) {
        targets.push_back({&log, registration.name});
        XPLMRegisterHotKey(registration.key, registration.flags, registration.name, Pressed,
                           &targets.back());
    }
    sim.pressKey(press.pressed);
    // Comparing whole lists checks the names, their order and that none is called twice.
    EXPECT_EQ(log.presses, press.called);
}

// A press is matched on the key and on the flags: a registration for key-up alone or with shift
// gets nothing from a plain press. Code 0x90 is negative where char is signed, so comparing a
// widened signed value with an unsigned one, -112 against 144, would miss it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HotKeyPress,
    ::testing::Values(
        PressCase{"KeyDown", {{kVirtualKeyF9, kKeyDownFlag, "f9"}}, kVirtualKeyF9, {"f9"}},
        PressCase{"OtherKey", {{kVirtualKeyF5, kKeyDownFlag, "f5"}}, kVirtualKeyF9, {}},
        PressCase{"KeyUpOnly", {{kVirtualKeyF9, kKeyUpFlag, "up"}}, kVirtualKeyF9, {}},
        PressCase{"WithModifier",
                  {{kVirtualKeyF9, kKeyDownFlag | kShiftFlag, "shift"}},
                  kVirtualKeyF9,
                  {}},
        PressCase{"TwoForTheKey",
                  {{kVirtualKeyF9, kKeyDownFlag, "first"},
                   {kVirtualKeyF5, kKeyDownFlag, "other"},
                   {kVirtualKeyF9, kKeyDownFlag, "second"}},
                  kVirtualKeyF9,
                  {"first", "second"}},
        PressCase{"KeyCodeAboveAscii",
                  {{static_cast<char>(0x90), kKeyDownFlag, "high"}},
                  static_cast<char>(0x90),
                  {"high"}}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return info.param.title; });

using HotKeyTest = SimulatorTest;

TEST_F(HotKeyTest, UnregisteredKeyIsNotCalled) {
    KeyLog log;
    KeyTarget target{&log, "f9"};
    HotKeyId id = XPLMRegisterHotKey(kVirtualKeyF9, kKeyDownFlag, "f9", Pressed, &target);
    sim.pressKey(kVirtualKeyF9);
    XPLMUnregisterHotKey(id);
    sim.pressKey(kVirtualKeyF9);
    EXPECT_THAT(log.presses, ElementsAre("f9"));
    EXPECT_EQ(sim.hotKeyCount(), 0);
}

// In the first press, the first callback removes the second before its turn and adds another for
// the same key. The removed one must not be called, and the new one must wait, so the log holds
// one name; the second press then adds "first" and "added".
TEST_F(HotKeyTest, CallbacksMayRegisterAndUnregisterDuringAPress) {
    KeyLog log;
    KeyTarget first{&log, "first"}, second{&log, "second"}, added{&log, "added"};
    XPLMRegisterHotKey(kVirtualKeyF9, kKeyDownFlag, "first", Pressed, &first);
    HotKeyId secondId = XPLMRegisterHotKey(kVirtualKeyF9, kKeyDownFlag, "second", Pressed, &second);
    log.during = [&] {
        XPLMUnregisterHotKey(secondId);
        XPLMRegisterHotKey(kVirtualKeyF9, kKeyDownFlag, "added", Pressed, &added);
    };
    sim.pressKey(kVirtualKeyF9);
    EXPECT_THAT(log.presses, ElementsAre("first"))
        << "a key added during a press waits for the next";
    sim.pressKey(kVirtualKeyF9);
    EXPECT_THAT(log.presses, ElementsAre("first", "first", "added"));
    EXPECT_TRUE(sim.faults().empty());
}

// The journal is cleared after loading, so that only writes made from here on count. The single
// write after enabling shows that the press made while the plug-in was disabled is dropped and not
// delivered late.
TEST_F(HotKeyTest, ADisabledPluginGetsNoPresses) {
    const standin::PluginHandle pilot = sim.load(PILOT_XPL);
    sim.clearJournal();
    sim.disable(pilot);
    sim.pressKey(kVirtualKeyF9);
    EXPECT_TRUE(sim.callsTo("XPLMSetDatavi").empty());
    sim.enable(pilot);
    sim.pressKey(kVirtualKeyF9);
    EXPECT_EQ(sim.callsTo("XPLMSetDatavi").size(), 1u);
}

// --- Flight loop ---------------------------------------------------------------------------

struct LoopCall {
    int frame;
    float sinceLastCall;
    float sinceLastFlightLoop;
    int counter;
};

// Both the script and the record of one registration, passed as its reference. The results must
// hold at least one value, because the callback picks its return value from them.
struct LoopScript {
    std::vector<float> results;  // one per call; the last repeats
    std::vector<LoopCall> calls;
    std::function<void()> during;  // runs once, inside the next call
};

float Scripted(float sinceLastCall, float sinceLastFlightLoop, int counter, void* reference) {
    auto* script = static_cast<LoopScript*>(reference);
    script->calls.push_back(
        {standin::Simulator::instance().frameCount(), sinceLastCall, sinceLastFlightLoop, counter});
    if (std::function<void()> during = std::exchange(script->during, nullptr)) {
        during();
    }
    // The current call is already in the list, so its size is at least 1. With results -1 and 0,
    // calls 1, 2 and 3 take index 0, 1 and 1.
    const std::size_t index = std::min(script->calls.size(), script->results.size()) - 1;
    return script->results[index];
}

std::vector<int> Frames(const LoopScript& script) {
    std::vector<int> frames;
    for (const LoopCall& call : script.calls) {
        frames.push_back(call.frame);
    }
    return frames;
}

// The interval is given at registration and the results are returned by the calls. Positive values
// are seconds, negative ones a number of loops, and zero means no further call. Frames in calledIn
// count from 1.
struct ReturnCase {
    const char* title;
    float interval;
    std::vector<float> results;
    double frame;  // seconds
    int frames;
    std::vector<int> calledIn;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const ReturnCase& c, std::ostream* out) {
    *out << c.title;
}

class FlightLoopReturn : public SimulatorTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(FlightLoopReturn, DecidesTheNextCall) {
    const ReturnCase& rule = GetParam();
    LoopScript script{rule.results, {}, nullptr};
    XPLMRegisterFlightLoopCallback(Scripted, rule.interval, &script);
    for (int i = 0; i < rule.frames; ++i) {
        sim.runFrame(rule.frame);
    }
    EXPECT_THAT(Frames(script), ElementsAreArray(rule.calledIn));
    // The cycle count goes up with each callback call and not with each frame, so it equals the
    // number of expected calls.
    EXPECT_EQ(sim.cycleCount(), static_cast<long>(rule.calledIn.size()));
    EXPECT_EQ(sim.flightLoopCount(), 1) << "stopping is not unregistering";
}

// With 0.01 s frames, 0.05 s falls due in frame 5. At sixty frames a second it falls due in frame
// 3, although 0.05f is a little above 3/60, so the host has to absorb that rounding. In
// LoopsThenSeconds, -2 gives frame 2, then 0.03 s gives frames 5 and 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlightLoopReturn,
    ::testing::Values(ReturnCase{"SecondsAfterSeconds", 0.05f, {0.05f}, 0.01, 20, {5, 10, 15, 20}},
                      ReturnCase{
                          "SecondsAtSixtyFrames", 0.05f, {0.05f}, 1.0 / 60, 12, {3, 6, 9, 12}},
                      ReturnCase{"SecondsShorterThanAFrame", 0.001f, {0.001f}, 0.01, 3, {1, 2, 3}},
                      ReturnCase{"EveryLoop", -1.0f, {-1.0f}, 0.01, 4, {1, 2, 3, 4}},
                      ReturnCase{"LoopsAfterLoops", -3.0f, {-2.0f}, 0.01, 9, {3, 5, 7, 9}},
                      ReturnCase{"SecondsThenLoops", 0.1f, {-1.0f}, 0.01, 12, {10, 11, 12}},
                      ReturnCase{"LoopsThenSeconds", -2.0f, {0.03f}, 0.01, 10, {2, 5, 8}},
                      ReturnCase{"ZeroAtRegistration", 0.0f, {-1.0f}, 0.01, 5, {}},
                      ReturnCase{"ZeroStops", -1.0f, {-1.0f, 0.0f}, 0.01, 5, {1, 2}}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) { return info.param.title; });

using FlightLoopTest = SimulatorTest;

TEST_F(FlightLoopTest, PassesTheTimesAndTheLoopCounter) {
    LoopScript script{{0.03f}, {}, nullptr};
    sim.runFrame(0.5);  // the registration's own time counts from here
    XPLMRegisterFlightLoopCallback(Scripted, 0.02f, &script);
    for (int i = 0; i < 7; ++i) {
        sim.runFrame(0.01);
    }
    // The 0.5 s frame is number 1, so 0.02 s after registration is frame 3, and the returned 0.03
    // s leads to frame 6. The next call would be in frame 9, after the last frame run here.
    ASSERT_THAT(Frames(script), ElementsAre(3, 6));
    EXPECT_NEAR(script.calls[0].sinceLastCall, 0.02, 1e-5) << "time since registration";
    EXPECT_NEAR(script.calls[1].sinceLastCall, 0.03, 1e-5);
    // The time since the last flight loop is one frame, even though this callback was last called
    // three frames ago.
    EXPECT_NEAR(script.calls[1].sinceLastFlightLoop, 0.01, 1e-6);
    EXPECT_LT(script.calls[0].counter, script.calls[1].counter);
}

// Returning zero stops the calls but keeps the registration, so the later unregistration still
// finds it and is no fault.
TEST_F(FlightLoopTest, StoppedCallbackWaitsUntilUnregistered) {
    LoopScript script{{0.0f}, {}, nullptr};
    XPLMRegisterFlightLoopCallback(Scripted, -1.0f, &script);
    sim.runFrame(0.01);
    sim.runFrame(0.01);
    XPLMUnregisterFlightLoopCallback(Scripted, &script);
    EXPECT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(sim.flightLoopCount(), 0);
    EXPECT_TRUE(sim.faults().empty()) << joined(sim.faults());
}

TEST_F(FlightLoopTest, CallbacksMayRegisterAndUnregisterDuringTheLoop) {
    LoopScript a{{-1.0f}, {}, nullptr}, b{{-1.0f}, {}, nullptr}, c{{-1.0f}, {}, nullptr},
        d{{-1.0f}, {}, nullptr};
    XPLMRegisterFlightLoopCallback(Scripted, -1.0f, &a);
    XPLMRegisterFlightLoopCallback(Scripted, -1.0f, &b);
    XPLMRegisterFlightLoopCallback(Scripted, -1.0f, &c);
    a.during = [&] {
        XPLMUnregisterFlightLoopCallback(Scripted, &b);
        XPLMRegisterFlightLoopCallback(Scripted, -1.0f, &d);
    };
    sim.runFrame(0.01);
    sim.runFrame(0.01);
    EXPECT_THAT(Frames(a), ElementsAre(1, 2));
    EXPECT_THAT(Frames(b), ElementsAre());
    EXPECT_THAT(Frames(c), ElementsAre(1, 2));
    EXPECT_THAT(Frames(d), ElementsAre(2)) << "a callback added during the loop waits for the next";
    // Frame 1 calls a and c, frame 2 calls a, c and d, which makes five.
    EXPECT_EQ(sim.cycleCount(), 5);
    EXPECT_TRUE(sim.faults().empty()) << joined(sim.faults());
}

// The unregistration is reported but still takes effect: the -1 returned afterwards must not bring
// the callback back, and the other callback still runs in the same frame.
TEST_F(FlightLoopTest, UnregisteringItselfFromItsOwnCallIsAFaultButHarmless) {
    LoopScript self{{-1.0f}, {}, nullptr}, other{{-1.0f}, {}, nullptr};
    XPLMRegisterFlightLoopCallback(Scripted, -1.0f, &self);
    XPLMRegisterFlightLoopCallback(Scripted, -1.0f, &other);
    self.during = [&] { XPLMUnregisterFlightLoopCallback(Scripted, &self); };
    sim.runFrame(0.01);
    sim.runFrame(0.01);
    EXPECT_THAT(Frames(self), ElementsAre(1));
    EXPECT_THAT(Frames(other), ElementsAre(1, 2));
    ASSERT_EQ(sim.faults().size(), 1u) << joined(sim.faults());
    EXPECT_THAT(sim.faults()[0], HasSubstr("from inside that callback's own call"));
}

// Four frames pass without a call while the plug-in is disabled. The first frame after enabling
// makes exactly one, so missed calls are not made up for.
TEST_F(FlightLoopTest, ADisabledPluginsCallbackWaits) {
    const standin::PluginHandle pilot = sim.load(PILOT_XPL);
    sim.disable(pilot);
    for (int i = 0; i < 4; ++i) {
        sim.runFrame(0.05);
    }
    EXPECT_EQ(sim.cycleCount(), 0);
    sim.enable(pilot);
    sim.runFrame(0.05);
    EXPECT_EQ(sim.cycleCount(), 1) << "it was due all along";
}

}  // namespace
