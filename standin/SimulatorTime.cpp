// Input and time: key presses, and frames with the built-in flight model and the flight-loop
// callbacks that are due.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "SimulatorState.h"

namespace standin {

// Works in two passes: it first notes the serials of the matching keys, then looks each one up
// again just before calling it. A key that an earlier callback removed is skipped, and one added
// by a callback waits for the next press.
void Simulator::pressKey(char virtualKey) {
    State& s = *state_;
    constexpr KeyFlags kModifiers = kShiftFlag | kOptionAltFlag | kControlFlag;
    // Callbacks may register or unregister keys: go by serial, not by position.
    std::vector<std::uint64_t> matching;
    for (const State::HotKey& hotKey : s.hotKeys) {
        // Stands for a plain press, so a key registered with shift, option or control does not
        // match, nor does one without the key-down flag.
        if (hotKey.key == virtualKey && (hotKey.flags & kKeyDownFlag) != 0 &&
            (hotKey.flags & kModifiers) == 0) {
            matching.push_back(hotKey.serial);
        }
    }
    for (std::uint64_t serial : matching) {
        const State::HotKey* hotKey = s.findHotKey(serial);
        if (hotKey == nullptr || !s.callbacksAllowed(hotKey->owner)) {
            continue;
        }
        // Copied out because the callback may change hotKeys, which can leave the hotKey pointer
        // dangling.
        const HotKeyCallback callback = hotKey->callback;
        void* reference = hotKey->reference;
        s.callInto(hotKey->owner, "a hot-key callback", [&] { callback(reference); });
    }
}

// The order matters: clock and frame count advance first, then the built-in model moves the
// aircraft, then due callbacks run and see both, and the geographic position is worked out last. A
// frame of zero seconds still counts as a frame, so callbacks scheduled by frame can come due.
void Simulator::runFrame(double seconds) {
    State& s = *state_;
    if (!std::isfinite(seconds) || seconds < 0) {
        throw StandinError("a frame must last zero or more seconds, not " +
                           std::to_string(seconds));
    }
    s.clock += seconds;
    ++s.frames;

    // While slot 0 is non-zero the model leaves the position alone, and only writes from plug-ins
    // move the aircraft.
    if (s.byName(kOverridePlanePath).ints[0] == 0) {
        const double heading = s.byName(kPsi).floatValue * std::numbers::pi / 180.0;
        const double distance = kGroundSpeed * seconds;
        // Local x points east and z south: heading 90 adds the whole distance to x, and heading 0
        // takes it from z.
        s.byName(kLocalX).doubleValue += distance * std::sin(heading);
        s.byName(kLocalZ).doubleValue -= distance * std::cos(heading);
    }

    std::vector<std::uint64_t> serials;
    for (const State::FlightLoop& loop : s.flightLoops) {
        serials.push_back(loop.serial);
    }
    for (std::uint64_t serial : serials) {
        State::FlightLoop* loop = s.findFlightLoop(serial);
        if (loop == nullptr || !s.callbacksAllowed(loop->owner) || !s.due(*loop)) {
            continue;
        }
        // Must be computed before lastCallTime is overwritten below.
        const float sinceLastCall = static_cast<float>(s.clock - loop->lastCallTime);
        const FlightLoopCallback callback = loop->callback;
        void* reference = loop->reference;
        loop->lastCallTime = s.clock;
        loop->schedule = State::Schedule::Stopped;  // until the callback says otherwise
        ++s.cycles;
        const std::uint64_t outer = s.runningLoop;
        s.runningLoop = serial;
        // Stays 0 if the callback throws, so schedule() then leaves the loop stopped.
        float delay = 0;
        s.callInto(loop->owner, "a flight-loop callback", [&] {
            delay = callback(sinceLastCall, static_cast<float>(seconds), s.frames, reference);
        });
        s.runningLoop = outer;
        // Searched again because the callback may have unregistered itself, or registered others
        // and moved the vector's elements. The owner is made current so that a NaN fault names it.
        if (State::FlightLoop* after = s.findFlightLoop(serial)) {
            const PluginHandle previous = s.current;
            s.current = after->owner;
            s.schedule(*after, delay);
            s.current = previous;
        }
    }
    // Replaces latitude, longitude and elevation with values from the local coordinates, so direct
    // writes to those three last only until here.
    s.deriveGeographic();
}

double Simulator::clock() const {
    return state_->clock;
}
int Simulator::frameCount() const {
    return state_->frames;
}
int Simulator::hotKeyCount() const {
    return static_cast<int>(state_->hotKeys.size());
}
int Simulator::flightLoopCount() const {
    return static_cast<int>(state_->flightLoops.size());
}
long Simulator::cycleCount() const {
    return state_->cycles;
}

}  // namespace standin
