// The stand-in's own bookkeeping: its datarefs, registrations, journal and faults, and the
// flight-loop schedule, as the host-side API and the XPLM calls both use them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "SimulatorState.h"

namespace standin {
namespace {

// The clock is a running sum of frame lengths, so rounding can leave it a hair short of a due
// time. Sixty frames of 1/60 s may add up to just under 1.0, and without this margin a callback
// due at 1 s would wait one frame more.
constexpr double kDueTolerance = 1e-6;

// Accepts both separators, so "a/b\c.xpl" gives "c.xpl"; a path without a separator comes back
// whole.
std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string KeyText(char key) {
    char text[8];
    // The cast keeps codes from 0x80 up at two digits. Where char is signed, such a code would
    // otherwise widen to a negative int and print as eight digits, cut short by the buffer.
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned char>(key));
    return text;
}

}  // namespace

// The table only fixes names, types and sizes. The int array is still empty at this point, and
// restart() gives it its elements and puts the aircraft at its start position.
Simulator::State::State()
    : dataRefs{{{kOverridePlanePath, DataType::IntArray, kOverrideSlots},
                {kLocalX, DataType::Double, 1},
                {kLocalY, DataType::Double, 1},
                {kLocalZ, DataType::Double, 1},
                {kTheta, DataType::Float, 1},
                {kPhi, DataType::Float, 1},
                {kPsi, DataType::Float, 1},
                {kLatitude, DataType::Double, 1},
                {kLongitude, DataType::Double, 1},
                {kElevation, DataType::Double, 1}}} {
    restart();
}

// Entries are reset in place, never rebuilt, because a dataref handle is an entry's address and
// has to survive a restart. nextPlugin and nextSerial are left to run on, so a handle or serial
// kept from before the restart can't match something made after it.
void Simulator::State::restart() {
    for (DataRef& entry : dataRefs) {
        entry.doubleValue = 0;
        entry.floatValue = 0;
        // The override array becomes kOverrideSlots zeros, while a scalar entry gets an empty
        // vector.
        entry.ints.assign(entry.type == DataType::IntArray ? entry.size : 0, 0);
    }
    // The frame has to be set before place(), which computes the local coordinates through it.
    frame = LocalFrame(kStartLatitude, kStartLongitude);
    place(kStartLatitude, kStartLongitude, kStartElevation, kStartHeading);
    clock = 0;
    frames = 0;
    cycles = 0;
    journal.clear();
    faults.clear();
    throwing.clear();
    plugins.clear();
    current = kNoPlugin;
    hotKeys.clear();
    flightLoops.clear();
    runningLoop = 0;
}

Simulator::State::DataRef* Simulator::State::find(const void* handle) {
    for (DataRef& entry : dataRefs) {
        if (static_cast<const void*>(&entry) == handle) {
            return &entry;
        }
    }
    return nullptr;
}

// Compares the text, not the pointer, and needs a non-null name; the XPLM lookup rejects null
// before it comes here.
Simulator::State::DataRef* Simulator::State::findByName(const char* name) {
    for (DataRef& entry : dataRefs) {
        if (std::strcmp(entry.name, name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

Simulator::State::DataRef& Simulator::State::byName(const std::string& name) {
    if (DataRef* entry = findByName(name.c_str())) {
        return *entry;
    }
    throw StandinError("unknown dataref " + name);
}

const Simulator::State::DataRef& Simulator::State::byName(const std::string& name) const {
    // Casting const away is harmless because the other overload only searches, and the result is
    // handed back as const.
    return const_cast<State*>(this)->byName(name);
}

// The pointer is good only until hotKeys changes. Code that runs callbacks therefore keeps the
// serial and searches again.
Simulator::State::HotKey* Simulator::State::findHotKey(std::uint64_t serial) {
    for (HotKey& hotKey : hotKeys) {
        if (hotKey.serial == serial) {
            return &hotKey;
        }
    }
    return nullptr;
}

Simulator::State::FlightLoop* Simulator::State::findFlightLoop(std::uint64_t serial) {
    for (FlightLoop& loop : flightLoops) {
        if (loop.serial == serial) {
            return &loop;
        }
    }
    return nullptr;
}

// A plug-in's record can be in the map with loaded false, so finding the handle is not enough.
Simulator::State::Plugin* Simulator::State::loadedPlugin(PluginHandle plugin) {
    auto found = plugins.find(plugin);
    return found != plugins.end() && found->second.loaded ? &found->second : nullptr;
}

Simulator::State::Plugin& Simulator::State::requireLoaded(PluginHandle plugin) {
    if (Plugin* loaded = loadedPlugin(plugin)) {
        return *loaded;
    }
    throw StandinError("no plug-in with handle " + std::to_string(plugin) + " is loaded");
}

// An entry registered while no plug-in was running has kNoPlugin as its owner and may run at any
// time. Any other owner must be both loaded and enabled, so a disabled plug-in keeps its
// registrations but they are passed over.
bool Simulator::State::callbacksAllowed(PluginHandle owner) const {
    if (owner == kNoPlugin) {
        return true;
    }
    auto found = plugins.find(owner);
    return found != plugins.end() && found->second.loaded && found->second.enabled;
}

// Falls back to the file name when the plug-in has not given a name, as during XPluginStart, so
// that a fault still says whose it is.
std::string Simulator::State::label(PluginHandle plugin) const {
    auto found = plugins.find(plugin);
    if (found == plugins.end()) {
        return "(no plug-in)";
    }
    const PluginInfo& info = found->second.info;
    return info.name.empty() ? BaseName(info.path) : info.name;
}

std::string Simulator::State::currentName() const {
    auto found = plugins.find(current);
    return found == plugins.end() ? std::string() : found->second.info.name;
}

// The entry is added before the failure check, so a call made to fail is still journaled, though
// without its arguments. The returned reference points into the journal vector and lasts only
// until the next call is recorded; callers fill it in at once.
Call& Simulator::State::record(const char* function) {
    Call& call = journal.emplace_back();
    call.function = function;
    call.plugin = currentName();
    if (auto failing = throwing.find(function); failing != throwing.end()) {
        // The count is of failures left: with 2, the first call throws and leaves 1, the second
        // throws and removes the entry, and the third goes through.
        if (--failing->second == 0) {
            throwing.erase(failing);
        }
        throw HostCallFailure(std::string(function) + " failed inside the host");
    }
    return call;
}

// The blame goes to whichever plug-in is current, so code that reports outside a plug-in call sets
// current first.
void Simulator::State::fault(const std::string& what) {
    faults.push_back(label(current) + ": " + what);
}

// A positive delay is in seconds and a negative one in frames, both counted from now; zero keeps
// the callback registered but idle. At clock 10 a delay of 0.5 is due at 10.5, and at frame 7 a
// delay of -2 is due at frame 9.
void Simulator::State::schedule(FlightLoop& loop, float delay) {
    // NaN is tested first because it is neither above nor below zero and would otherwise end up in
    // the last branch without a fault.
    if (std::isnan(delay)) {
        fault("flight-loop callback returned NaN; it is not called again");
        loop.schedule = Schedule::Stopped;
    } else if (delay > 0) {
        loop.schedule = Schedule::AtTime;
        loop.dueTime = clock + delay;
    } else if (delay < 0) {
        loop.schedule = Schedule::AtLoop;
        // Rounds to whole frames but never below one: -0.3 rounds to 0 and is raised to 1, so a
        // callback can't come due again in the same frame.
        loop.dueLoop = frames + std::max(1L, std::lround(-static_cast<double>(delay)));
    } else {
        loop.schedule = Schedule::Stopped;
    }
}

bool Simulator::State::due(const FlightLoop& loop) const {
    switch (loop.schedule) {
        case Schedule::AtTime:
            return clock + kDueTolerance >= loop.dueTime;
        case Schedule::AtLoop:
            return frames >= loop.dueLoop;
        case Schedule::Stopped:
            break;
    }
    return false;
}

void Simulator::State::releaseRegistrations(PluginHandle plugin, const char* when) {
    const PluginHandle previous = current;
    // Makes the faults below carry the name of the plug-in that left the registrations, not of
    // whatever was running before.
    current = plugin;
    for (const HotKey& hotKey : hotKeys) {
        if (hotKey.owner == plugin) {
            fault("hot key " + KeyText(hotKey.key) + " (\"" + hotKey.description +
                  "\") still registered " + when + "; the simulator would call unloaded code");
        }
    }
    for (const FlightLoop& loop : flightLoops) {
        if (loop.owner == plugin) {
            fault(std::string("flight-loop callback still registered ") + when +
                  "; the simulator would call unloaded code");
        }
    }
    // Erased only after both loops have reported, since the fault texts come from these entries.
    // Once they are gone, no later key press or frame can reach the plug-in's callbacks.
    std::erase_if(hotKeys, [plugin](const HotKey& hotKey) { return hotKey.owner == plugin; });
    std::erase_if(flightLoops, [plugin](const FlightLoop& loop) { return loop.owner == plugin; });
    current = previous;
}

// Reads the three local values and has the frame write the three geographic ones in place. Run it
// after the local side has changed; deriveLocal() goes the other way and would overwrite that
// change.
void Simulator::State::deriveGeographic() {
    frame.toWorld(byName(kLocalX).doubleValue, byName(kLocalY).doubleValue,
                  byName(kLocalZ).doubleValue, byName(kLatitude).doubleValue,
                  byName(kLongitude).doubleValue, byName(kElevation).doubleValue);
}

void Simulator::State::deriveLocal() {
    frame.toLocal(byName(kLatitude).doubleValue, byName(kLongitude).doubleValue,
                  byName(kElevation).doubleValue, byName(kLocalX).doubleValue,
                  byName(kLocalY).doubleValue, byName(kLocalZ).doubleValue);
}

void Simulator::State::place(double latitude, double longitude, double elevation, float heading) {
    byName(kLatitude).doubleValue = latitude;
    byName(kLongitude).doubleValue = longitude;
    byName(kElevation).doubleValue = elevation;
    byName(kPsi).floatValue = heading;
    // Comes last because it reads the three values just stored. Pitch and bank stay as they were.
    deriveLocal();
}

}  // namespace standin
