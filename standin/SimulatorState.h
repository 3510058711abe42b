// What the stand-in simulator holds, shared by the host-side API and the XPLM calls.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Geodesy.h"
#include "PluginLibrary.h"
#include "Simulator.h"

namespace standin {

// Start state: parked at San Francisco International, which is also the frame's reference.
inline constexpr double kStartLatitude = 37.6188;
inline constexpr double kStartLongitude = -122.3750;
inline constexpr double kStartElevation = 4.0;
inline constexpr float kStartHeading = 298.0f;

inline constexpr int kOverrideSlots = 20;
inline constexpr PluginHandle kNoPlugin = 0;

struct Simulator::State {
    struct DataRef {
        DataRef(const char* name, DataType type, int size) : name(name), type(type), size(size) {}
        const char* name;
        DataType type;
        int size;                // elements; 1 for a scalar
        double doubleValue = 0;  // DataType::Double
        float floatValue = 0;    // DataType::Float
        std::vector<int> ints;   // DataType::IntArray
    };

    using StartFunction = int (*)(char*, char*, char*);
    using StopFunction = void (*)();
    using EnableFunction = int (*)();
    using DisableFunction = void (*)();
    using MessageFunction = void (*)(int, int, void*);

    struct Plugin {
        PluginInfo info;
        std::unique_ptr<PluginLibrary> library;
        StartFunction start = nullptr;
        StopFunction stop = nullptr;
        EnableFunction enable = nullptr;
        DisableFunction disable = nullptr;
        MessageFunction message = nullptr;
        bool loaded = false;
        bool starting = false;  // inside XPluginStart: no name yet, no local frame yet
        bool enabled = false;
    };

    struct HotKey {
        std::uint64_t serial;
        void* id;
        char key;
        KeyFlags flags;
        std::string description;
        HotKeyCallback callback;
        void* reference;
        PluginHandle owner;
    };

    enum class Schedule { Stopped, AtTime, AtLoop };

    struct FlightLoop {
        std::uint64_t serial;
        FlightLoopCallback callback;
        void* reference;
        PluginHandle owner;
        Schedule schedule = Schedule::Stopped;
        double dueTime = 0;
        long dueLoop = 0;
        double lastCallTime = 0;
    };

    // Fixed for the life of the process: a handle is the address of its entry.
    std::array<DataRef, 10> dataRefs;
    LocalFrame frame{kStartLatitude, kStartLongitude};

    double clock = 0;
    int frames = 0;
    long cycles = 0;

    std::vector<Call> journal;
    std::vector<std::string> faults;
    std::map<std::string, int> throwing;  // calls still to throw, by function

    std::map<PluginHandle, Plugin> plugins;
    PluginHandle nextPlugin = 1;
    PluginHandle current = kNoPlugin;  // plug-in whose code is running now

    std::vector<HotKey> hotKeys;
    std::vector<FlightLoop> flightLoops;
    std::uint64_t nextSerial = 1;
    std::uint64_t runningLoop = 0;  // serial of the flight-loop callback being called, 0 for none

    State();
    void restart();

    // The table entry a handle stands for; null for a null or foreign handle. Compares
    // addresses only, so a foreign handle is never dereferenced.
    DataRef* find(const void* handle);
    DataRef* findByName(const char* name);
    DataRef& byName(const std::string& name);  // throws StandinError for an unknown name
    const DataRef& byName(const std::string& name) const;

    HotKey* findHotKey(std::uint64_t serial);
    FlightLoop* findFlightLoop(std::uint64_t serial);

    Plugin* loadedPlugin(PluginHandle plugin);
    Plugin& requireLoaded(PluginHandle plugin);  // throws StandinError unless loaded
    bool callbacksAllowed(PluginHandle owner) const;
    std::string label(PluginHandle plugin) const;  // for fault texts
    std::string currentName() const;               // for the journal

    // Journals a call, then throws HostCallFailure if the call is to fail.
    Call& record(const char* function);
    void fault(const std::string& what);  // misuse by the running plug-in

    void schedule(FlightLoop& loop, float delay);
    bool due(const FlightLoop& loop) const;
    void releaseRegistrations(PluginHandle plugin, const char* when);
    // The two views of the position, each derived from the other through the local frame.
    void deriveGeographic();
    void deriveLocal();
    // Sets the geographic position and heading, and the local coordinates that go with them.
    void place(double latitude, double longitude, double elevation, float heading);

    // Runs a call into plug-in code with the calls it makes attributed to that plug-in. An
    // exception that escapes plug-in code would end the real simulator: here it is a fault.
    template <class Function>
    void callInto(PluginHandle plugin, const char* what, Function&& function) {
        const PluginHandle previous = current;
        current = plugin;
        try {
            function();
        } catch (...) {
            fault(std::string("an exception escaped from ") + what);
        }
        current = previous;
    }
};

}  // namespace standin
