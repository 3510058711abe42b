// The stand-in simulator: a small host that provides the XPLM calls the plug-ins use, loads real
// plug-in files the way the simulator does, and lets tests drive it step by step.
//
// Everything runs on the thread that calls into the simulator, as in the real host: plug-in
// callbacks are called from pressKey() and runFrame() on the caller's thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "XplmApi.h"

#if defined(_WIN32)
#if defined(XPLM_PROVIDER_BUILD)
#define STANDIN_API __declspec(dllexport)
#else
#define STANDIN_API __declspec(dllimport)
#endif
#else
#define STANDIN_API __attribute__((visibility("default")))
#endif

namespace standin {

// Thrown for host-side misuse: a plug-in file that cannot be loaded, an unknown dataref name
// asked for by a test, a bad runner script.
class StandinError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a call made to fail with throwFrom throws.
class HostCallFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class DataType { Float, Double, IntArray };

// One XPLM call made by a plug-in, in the order the calls were made.
struct Call {
    std::string function;  // "XPLMSetDatad", "XPLMRegisterHotKey", ...
    std::string plugin;    // name the plug-in gave in XPluginStart ("" while it starts)
    std::string dataRef;   // dataref the handle refers to, "" for none, a null or foreign handle
    std::string text;      // name for XPLMFindDataRef, description for XPLMRegisterHotKey
    // Numeric arguments:
    //   XPLMSetDataf / XPLMSetDatad: {value}
    //   XPLMSetDatavi: {offset, count, values...}
    //   XPLMWorldToLocal: {latitude, longitude, altitude, x, y, z} (the outputs it returned)
    //   XPLMRegisterHotKey: {virtual key, flags}
    //   XPLMRegisterFlightLoopCallback: {interval}
    std::vector<double> numbers;
    const void* callback = nullptr;   // callback argument of (un)registrations
    const void* reference = nullptr;  // reference value of (un)registrations
    const void* handle = nullptr;     // handle argument or result (dataref, hot-key id)
};

struct PluginInfo {
    std::string path;
    std::string name;
    std::string signature;
    std::string description;
};

// Geographic position of the user aircraft and its local frame coordinates.
struct AircraftState {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
    double elevation = 0;  // metres above mean sea level
    double localX = 0;     // metres, +x east
    double localY = 0;     // metres, +y up
    double localZ = 0;     // metres, +z south
    float theta = 0;       // pitch, degrees
    float phi = 0;         // roll, degrees
    float psi = 0;         // true heading, degrees
};

using PluginHandle = int;

class STANDIN_API Simulator {
  public:
    // The one simulator of the process: the XPLM calls act on it.
    static Simulator& instance();

    // Back to the start state: datarefs at their initial values (aircraft parked at the
    // default position, override array all 0), empty journal, no faults, clock at 0.
    // Fails with StandinError while plug-ins are loaded.
    void reset();

    // --- Plug-ins -----------------------------------------------------------------------
    // Loads a plug-in file as the simulator does: dlopen(RTLD_NOW | RTLD_LOCAL), look up the
    // five entry points, XPluginStart with three 256-byte buffers, then XPluginEnable.
    // Throws StandinError naming the file and what failed (a missing entry point by name,
    // an unterminated identification text, XPluginStart returning 0).
    PluginHandle load(const std::string& path);
    // XPluginDisable, XPluginStop, then reports as a fault each hot key or flight-loop
    // callback the plug-in left registered (and drops it), then dlclose.
    void unload(PluginHandle plugin);
    void unloadAll();
    // Identification texts of a plug-in loaded since the last reset (also after its unload).
    const PluginInfo& info(PluginHandle plugin) const;
    // A plug-in whose XPluginEnable returned 0 stays loaded but disabled. A disabled plug-in
    // gets no hot-key or flight-loop callbacks; its registrations wait for it to be enabled.
    void enable(PluginHandle plugin);   // XPluginEnable, if disabled
    void disable(PluginHandle plugin);  // XPluginDisable, if enabled
    bool isEnabled(PluginHandle plugin) const;
    void sendMessage(PluginHandle plugin, PluginId from, int message, void* parameter);

    // --- Input and time -----------------------------------------------------------------
    // The key goes down, without modifier keys: each callback registered for the key with the
    // key-down flag (and no modifier flag) is called once, with its reference value, in the
    // order of registration.
    void pressKey(char virtualKey);
    // One frame: the clock advances by `seconds`, the flight model moves the aircraft unless
    // element 0 of the override array is set, then each flight-loop callback that is due is
    // called with the simulator's rules for its return value. Last, as in the simulator,
    // latitude, longitude and elevation are derived again from local x, y and z.
    // A callback is due once the clock has reached its time (to within a microsecond, since
    // intervals come as floats) or the loop counter its loop.
    void runFrame(double seconds);
    double clock() const;     // seconds of simulated time since reset
    int frameCount() const;   // frames run since reset
    int hotKeyCount() const;  // registrations currently held
    int flightLoopCount() const;
    long cycleCount() const;  // flight-loop callback calls since reset

    // --- Datarefs ------------------------------------------------------------------------
    // Host-side reads and writes; not journalled. An unknown name throws StandinError.
    DataType typeOf(const std::string& name) const;
    double readDouble(const std::string& name) const;  // float and double datarefs
    std::vector<int> readInts(const std::string& name) const;
    void writeDouble(const std::string& name, double value);
    void writeInts(const std::string& name, const std::vector<int>& values);
    AircraftState aircraft() const;
    // Places the aircraft: sets its geographic position and heading and the local
    // coordinates that go with them.
    void placeAircraft(double latitude, double longitude, double elevation, float heading);

    // --- The local frame ----------------------------------------------------------------
    // WGS-84 geodetic position to the local tangent frame at the reference point:
    // +x east, +y up, +z south, metres. Also what XPLMWorldToLocal returns.
    void worldToLocal(double latitude, double longitude, double elevation, double& x, double& y,
                      double& z) const;
    void localToWorld(double x, double y, double z, double& latitude, double& longitude,
                      double& elevation) const;
    // Moves the frame's origin (sea level at the given position); the aircraft keeps its
    // geographic position, its local coordinates change.
    void setReferencePoint(double latitude, double longitude);

    // --- What the plug-ins did ----------------------------------------------------------
    const std::vector<Call>& journal() const;
    void clearJournal();
    // Calls in the journal to the given function, in order.
    std::vector<Call> callsTo(const std::string& function) const;
    // Faults: misuse by a plug-in that the real simulator would punish (a write through a
    // null or foreign handle, of the wrong type, out of an array's bounds, an unregistration
    // of something never registered, a registration left behind at unload, a flight-loop
    // callback unregistering itself from its own call, XPLMWorldToLocal during XPluginStart,
    // a null name, callback or pointer). Each text begins with the plug-in's name and ": ".
    // A faulty call changes nothing but the journal.
    const std::vector<std::string>& faults() const;
    void clearFaults();

    // --- Failures of the host itself -------------------------------------------------------
    // The next `count` calls to the XPLM function of that name ("XPLMSetDatad", ...) are
    // journalled, then throw a HostCallFailure into the plug-in instead of doing anything, as a
    // host call that fails inside would. Later calls work as usual. reset() forgets them.
    void throwFrom(const std::string& function, int count = 1);

    // Ground speed of the built-in flight model while the override is off.
    static constexpr double kGroundSpeed = 60.0;  // metres per second

    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

  private:
    friend class XplmProvider;  // the XPLM calls act on the state below
    Simulator();
    ~Simulator();
    struct State;
    State* state_;
};

// Names of the datarefs the stand-in knows.
inline constexpr const char* kOverridePlanePath = "sim/operation/override/override_planepath";
inline constexpr const char* kLocalX = "sim/flightmodel/position/local_x";
inline constexpr const char* kLocalY = "sim/flightmodel/position/local_y";
inline constexpr const char* kLocalZ = "sim/flightmodel/position/local_z";
inline constexpr const char* kTheta = "sim/flightmodel/position/theta";
inline constexpr const char* kPhi = "sim/flightmodel/position/phi";
inline constexpr const char* kPsi = "sim/flightmodel/position/psi";
inline constexpr const char* kLatitude = "sim/flightmodel/position/latitude";
inline constexpr const char* kLongitude = "sim/flightmodel/position/longitude";
inline constexpr const char* kElevation = "sim/flightmodel/position/elevation";

}  // namespace standin
