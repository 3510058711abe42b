// The XPLM calls as the stand-in simulator provides them. A plug-in's misuse is recorded as a
// fault and the call does nothing more; the host never crashes for it.
#include <cmath>
#include <cstdio>
#include <string>

#include "SimulatorState.h"

namespace standin {
namespace {

// Hot-key ids are tokens, not addresses: a stale or made-up id matches nothing.
constexpr std::uintptr_t kHotKeyIdBase = 0x4b000000;

// The text %p gives depends on the platform, so it suits messages but not comparisons.
std::string HandleText(const void* handle) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", handle);
    return text;
}

// The article is part of the text because the result is put into "which is ... dataref".
const char* TypeName(DataType type) {
    switch (type) {
        case DataType::Float:
            return "a float";
        case DataType::Double:
            return "a double";
        case DataType::IntArray:
            break;
    }
    return "an int array";
}

// Turns a callback into a plain address so that the journal can hold callbacks of different types
// in one field. The address is for comparing, not for calling.
template <class Function>
const void* Address(Function function) {
    return reinterpret_cast<const void*>(function);
}

}  // namespace

// Each call follows the same path: record() journals it and may throw, the arguments are added to
// the entry, misuse becomes a fault, and only then does the shared state change. The exported
// functions at the end carry no object, so the methods are static and reach the one simulator
// through state().
class XplmProvider {
  public:
    using State = Simulator::State;

    static State& state() { return *Simulator::instance().state_; }

    // The entry a write goes to, or null after recording why there is none.
    static State::DataRef* target(State& s, Call& call, const char* function, void* handle,
                                  DataType type) {
        // Journaled before the lookup, so a rejected call still shows which handle was passed.
        call.handle = handle;
        State::DataRef* entry = s.find(handle);
        if (entry == nullptr) {
            s.fault(std::string(function) +
                    (handle == nullptr ? " through a null handle"
                                       : " through a foreign handle " + HandleText(handle)));
            return nullptr;
        }
        call.dataRef = entry->name;
        // Types must match exactly, with no conversion: XPLMSetDataf on the double local x is a
        // fault and leaves the value alone.
        if (entry->type != type) {
            s.fault(std::string(function) + " on " + entry->name + ", which is " +
                    TypeName(entry->type) + " dataref");
            return nullptr;
        }
        return entry;
    }

    // An unknown name is not misuse: it returns null without a fault, and the journal keeps the
    // name that was asked for. Only a null name is a fault. The handle given out is the entry's
    // own address, which is what find() later compares.
    static DataRefHandle findDataRef(const char* name) {
        State& s = state();
        Call& call = s.record("XPLMFindDataRef");
        if (name == nullptr) {
            s.fault("XPLMFindDataRef with a null name");
            return nullptr;
        }
        call.text = name;
        State::DataRef* entry = s.findByName(name);
        if (entry != nullptr) {
            call.dataRef = entry->name;
            call.handle = entry;
        }
        return entry;
    }

    // Writes all the values or none, since every check comes before the first store. The journal
    // entry starts with offset and count, followed by the values only if the write was accepted.
    static void setDatavi(DataRefHandle handle, int* values, int offset, int count) {
        State& s = state();
        Call& call = s.record("XPLMSetDatavi");
        call.numbers = {static_cast<double>(offset), static_cast<double>(count)};
        State::DataRef* entry = target(s, call, "XPLMSetDatavi", handle, DataType::IntArray);
        if (entry == nullptr) {
            return;
        }
        // Subtracting from the size avoids the overflow that offset + count could have. With 20
        // slots, offset 18 and count 2 passes because 18 is not above 18, while count 3 fails
        // because 18 is above 17. The sign tests must come first, since a negative count would
        // make the subtraction itself unsafe.
        if (offset < 0 || count < 0 || offset > entry->size - count) {
            s.fault(std::string("XPLMSetDatavi out of bounds on ") + entry->name + ": offset " +
                    std::to_string(offset) + ", count " + std::to_string(count) + ", size " +
                    std::to_string(entry->size));
            return;
        }
        // A null array is accepted when count is 0, because nothing is read from it.
        if (count > 0 && values == nullptr) {
            s.fault(std::string("XPLMSetDatavi on ") + entry->name + " with null values");
            return;
        }
        for (int i = 0; i < count; ++i) {
            call.numbers.push_back(values[i]);
            entry->ints[offset + i] = values[i];
        }
    }

    static void setDataf(DataRefHandle handle, float value) {
        State& s = state();
        Call& call = s.record("XPLMSetDataf");
        // Noted before the target is checked, so the journal shows the value of a refused write
        // too.
        call.numbers = {value};
        if (State::DataRef* entry = target(s, call, "XPLMSetDataf", handle, DataType::Float)) {
            entry->floatValue = value;
        }
    }

    // Changes just this one entry. After a write to a local coordinate, latitude, longitude and
    // elevation follow when runFrame() next derives them.
    static void setDatad(DataRefHandle handle, double value) {
        State& s = state();
        Call& call = s.record("XPLMSetDatad");
        call.numbers = {value};
        if (State::DataRef* entry = target(s, call, "XPLMSetDatad", handle, DataType::Double)) {
            entry->doubleValue = value;
        }
    }

    // Neither fault here ends the call: the conversion is still done and every non-null output is
    // filled in.
    static void worldToLocal(double latitude, double longitude, double altitude, double* x,
                             double* y, double* z) {
        State& s = state();
        Call& call = s.record("XPLMWorldToLocal");
        // With no plug-in running, current is kNoPlugin, which is below the first handle given
        // out, so the search finds nothing and no fault is raised.
        auto running = s.plugins.find(s.current);
        if (running != s.plugins.end() && running->second.starting) {
            s.fault("XPLMWorldToLocal during XPluginStart, before the local frame is valid");
        }
        // Held in locals first so that the journal gets all three results even when an output
        // pointer is null.
        double localX, localY, localZ;
        s.frame.toLocal(latitude, longitude, altitude, localX, localY, localZ);
        call.numbers = {latitude, longitude, altitude, localX, localY, localZ};
        if (x == nullptr || y == nullptr || z == nullptr) {
            s.fault("XPLMWorldToLocal with a null output pointer");
        }
        if (x != nullptr) {
            *x = localX;
        }
        if (y != nullptr) {
            *y = localY;
        }
        if (z != nullptr) {
            *z = localZ;
        }
    }

    // The entry belongs to the plug-in that is current, which later decides whether its callback
    // may run and who is blamed if it is left registered.
    static HotKeyId registerHotKey(char virtualKey, KeyFlags flags, const char* description,
                                   HotKeyCallback callback, void* reference) {
        State& s = state();
        Call& call = s.record("XPLMRegisterHotKey");
        // Goes through unsigned char so that a key code from 0x80 up is journaled as a positive
        // number.
        call.numbers = {static_cast<double>(static_cast<unsigned char>(virtualKey)),
                        static_cast<double>(flags)};
        // A null description is stored as empty text, since a string can't be built from a null
        // pointer.
        call.text = description != nullptr ? description : "";
        call.callback = Address(callback);
        call.reference = reference;
        if (callback == nullptr) {
            s.fault("XPLMRegisterHotKey with a null callback");
            return nullptr;
        }
        // Hot keys and flight loops draw from the same counter, so no serial is used twice between
        // them. The id follows from it: serial 3 gives 0x4b000000 + 48, which is 0x4b000030.
        const std::uint64_t serial = s.nextSerial++;
        // An opaque id, never dereferenced, as the host's own are.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        void* id = reinterpret_cast<void*>(kHotKeyIdBase + serial * 16);
        call.handle = id;
        s.hotKeys.push_back(
            {serial, id, virtualKey, flags, call.text, callback, reference, s.current});
        return id;
    }

    // Ids are never reused, so removing the same key twice is reported as an unknown id, just as a
    // null or made-up one is.
    static void unregisterHotKey(HotKeyId id) {
        State& s = state();
        Call& call = s.record("XPLMUnregisterHotKey");
        call.handle = id;
        for (auto it = s.hotKeys.begin(); it != s.hotKeys.end(); ++it) {
            if (it->id == id) {
                // The caller passes only an id, so the key's details are copied into the journal
                // here, before erase() destroys them.
                call.text = it->description;
                call.numbers = {static_cast<double>(static_cast<unsigned char>(it->key)),
                                static_cast<double>(it->flags)};
                s.hotKeys.erase(it);
                return;
            }
        }
        s.fault("XPLMUnregisterHotKey with an unknown hot-key id " + HandleText(id));
    }

    // The interval follows the same rules as a callback's return value: seconds if positive,
    // frames if negative, registered but idle if zero. A loop registered from inside another
    // callback is first considered in the next frame, because runFrame() lists the serials before
    // it calls anything.
    static void registerFlightLoop(FlightLoopCallback callback, float interval, void* reference) {
        State& s = state();
        Call& call = s.record("XPLMRegisterFlightLoopCallback");
        call.numbers = {interval};
        call.callback = Address(callback);
        call.reference = reference;
        if (callback == nullptr) {
            s.fault("XPLMRegisterFlightLoopCallback with a null callback");
            return;
        }
        State::FlightLoop& loop = s.flightLoops.emplace_back(
            State::FlightLoop{s.nextSerial++, callback, reference, s.current});
        // Makes the first call report the time since registration; left at 0, it would report the
        // time since the clock started.
        loop.lastCallTime = s.clock;
        s.schedule(loop, interval);
    }

    // A registration is known by callback and reference together, so one function can be
    // registered with several references and each is removed separately. If the same pair was
    // registered twice, each call removes the older one.
    static void unregisterFlightLoop(FlightLoopCallback callback, void* reference) {
        State& s = state();
        Call& call = s.record("XPLMUnregisterFlightLoopCallback");
        call.callback = Address(callback);
        call.reference = reference;
        for (auto it = s.flightLoops.begin(); it != s.flightLoops.end(); ++it) {
            if (it->callback == callback && it->reference == reference) {
                // The fault is recorded but the entry is still removed. runFrame() then no longer
                // finds the serial after the callback returns and does not schedule it again.
                if (it->serial == s.runningLoop) {
                    s.fault(
                        "XPLMUnregisterFlightLoopCallback from inside that callback's own call");
                }
                s.flightLoops.erase(it);
                return;
            }
        }
        s.fault("XPLMUnregisterFlightLoopCallback for a callback that is not registered");
    }
};

}  // namespace standin

using standin::XplmProvider;

// The exported functions only pass their arguments on. Journaling, checks and faults belong in
// XplmProvider, so that no call can get past them.
XPLM_API DataRefHandle XPLMFindDataRef(const char* name) {
    return XplmProvider::findDataRef(name);
}

XPLM_API void XPLMSetDatavi(DataRefHandle dataRef, int* values, int offset, int count) {
    XplmProvider::setDatavi(dataRef, values, offset, count);
}

XPLM_API void XPLMSetDataf(DataRefHandle dataRef, float value) {
    XplmProvider::setDataf(dataRef, value);
}

XPLM_API void XPLMSetDatad(DataRefHandle dataRef, double value) {
    XplmProvider::setDatad(dataRef, value);
}

XPLM_API void XPLMWorldToLocal(double latitude, double longitude, double altitude, double* outX,
                               double* outY, double* outZ) {
    XplmProvider::worldToLocal(latitude, longitude, altitude, outX, outY, outZ);
}

XPLM_API HotKeyId XPLMRegisterHotKey(char virtualKey, KeyFlags flags, const char* description,
                                     HotKeyCallback callback, void* reference) {
    return XplmProvider::registerHotKey(virtualKey, flags, description, callback, reference);
}

// Takes the id that XPLMRegisterHotKey returned, not the key code.
XPLM_API void XPLMUnregisterHotKey(HotKeyId hotKey) {
    XplmProvider::unregisterHotKey(hotKey);
}

XPLM_API void XPLMRegisterFlightLoopCallback(FlightLoopCallback callback, float interval,
                                             void* reference) {
    XplmProvider::registerFlightLoop(callback, interval, reference);
}

// Needs the same callback and reference that were given at registration; a different reference
// matches nothing and is a fault.
XPLM_API void XPLMUnregisterFlightLoopCallback(FlightLoopCallback callback, void* reference) {
    XplmProvider::unregisterFlightLoop(callback, reference);
}
