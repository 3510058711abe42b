#include "Simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "SimulatorState.h"

namespace standin {
namespace {

constexpr char kBufferFill = 0x7f;  // any non-zero byte: tells an unterminated text
constexpr double kDueTolerance = 1e-6;
constexpr const char* kTextNames[3] = {"name", "signature", "description"};

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string KeyText(char key) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned char>(key));
    return text;
}

template <class Function>
Function EntryPoint(const PluginLibrary& library, const std::string& path, const char* name) {
    void* address = library.symbol(name);
    if (address == nullptr) {
        throw StandinError("plug-in " + path + " does not export " + name);
    }
    return reinterpret_cast<Function>(address);
}

}  // namespace

// --- State ---------------------------------------------------------------------------------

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

void Simulator::State::restart() {
    for (DataRef& entry : dataRefs) {
        entry.doubleValue = 0;
        entry.floatValue = 0;
        entry.ints.assign(entry.type == DataType::IntArray ? entry.size : 0, 0);
    }
    frame = LocalFrame(kStartLatitude, kStartLongitude);
    byName(kLatitude).doubleValue = kStartLatitude;
    byName(kLongitude).doubleValue = kStartLongitude;
    byName(kElevation).doubleValue = kStartElevation;
    byName(kPsi).floatValue = kStartHeading;
    double x, y, z;
    frame.toLocal(kStartLatitude, kStartLongitude, kStartElevation, x, y, z);
    setLocal(x, y, z);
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
    return const_cast<State*>(this)->byName(name);
}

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

Simulator::State::Plugin* Simulator::State::loadedPlugin(PluginHandle plugin) {
    auto found = plugins.find(plugin);
    return found != plugins.end() && found->second.loaded ? &found->second : nullptr;
}

bool Simulator::State::callbacksAllowed(PluginHandle owner) const {
    if (owner == kNoPlugin) {
        return true;
    }
    auto found = plugins.find(owner);
    return found != plugins.end() && found->second.loaded && found->second.enabled;
}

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

Call& Simulator::State::record(const char* function) {
    Call& call = journal.emplace_back();
    call.function = function;
    call.plugin = currentName();
    if (auto failing = throwing.find(function); failing != throwing.end()) {
        if (--failing->second == 0) {
            throwing.erase(failing);
        }
        throw HostCallFailure(std::string(function) + " failed inside the host");
    }
    return call;
}

void Simulator::State::fault(const std::string& what) {
    faults.push_back(label(current) + ": " + what);
}

void Simulator::State::schedule(FlightLoop& loop, float delay) {
    if (std::isnan(delay)) {
        fault("flight-loop callback returned NaN; it is not called again");
        loop.schedule = Schedule::Stopped;
    } else if (delay > 0) {
        loop.schedule = Schedule::AtTime;
        loop.dueTime = clock + delay;
    } else if (delay < 0) {
        loop.schedule = Schedule::AtLoop;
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
    std::erase_if(hotKeys, [plugin](const HotKey& hotKey) { return hotKey.owner == plugin; });
    std::erase_if(flightLoops, [plugin](const FlightLoop& loop) { return loop.owner == plugin; });
    current = previous;
}

void Simulator::State::deriveGeographic() {
    frame.toWorld(byName(kLocalX).doubleValue, byName(kLocalY).doubleValue,
                  byName(kLocalZ).doubleValue, byName(kLatitude).doubleValue,
                  byName(kLongitude).doubleValue, byName(kElevation).doubleValue);
}

void Simulator::State::setLocal(double x, double y, double z) {
    byName(kLocalX).doubleValue = x;
    byName(kLocalY).doubleValue = y;
    byName(kLocalZ).doubleValue = z;
}

// --- Simulator -----------------------------------------------------------------------------

Simulator& Simulator::instance() {
    // Never destroyed: plug-in libraries may still be mapped when static destructors run.
    static Simulator* simulator = new Simulator;
    return *simulator;
}

Simulator::Simulator() : state_(new State) {}
Simulator::~Simulator() {
    delete state_;
}

void Simulator::reset() {
    for (const auto& [handle, plugin] : state_->plugins) {
        if (plugin.loaded) {
            throw StandinError("cannot reset while plug-in " + state_->label(handle) +
                               " is loaded");
        }
    }
    state_->restart();
}

PluginHandle Simulator::load(const std::string& path) {
    State& s = *state_;
    auto library = std::make_unique<PluginLibrary>(path);
    for (const auto& [handle, plugin] : s.plugins) {
        if (plugin.loaded && plugin.library->identity() == library->identity()) {
            throw StandinError("plug-in " + path + " is already loaded");
        }
    }
    using St = State;
    auto startEntry = EntryPoint<St::StartFunction>(*library, path, "XPluginStart");
    auto stopEntry = EntryPoint<St::StopFunction>(*library, path, "XPluginStop");
    auto enableEntry = EntryPoint<St::EnableFunction>(*library, path, "XPluginEnable");
    auto disableEntry = EntryPoint<St::DisableFunction>(*library, path, "XPluginDisable");
    auto messageEntry = EntryPoint<St::MessageFunction>(*library, path, "XPluginReceiveMessage");

    const PluginHandle handle = s.nextPlugin++;
    St::Plugin& plugin = s.plugins[handle];
    plugin.info.path = path;
    plugin.library = std::move(library);
    plugin.start = startEntry;
    plugin.stop = stopEntry;
    plugin.enable = enableEntry;
    plugin.disable = disableEntry;
    plugin.message = messageEntry;
    plugin.loaded = true;
    plugin.starting = true;

    char texts[3][kPluginTextBufferSize];
    std::memset(texts, kBufferFill, sizeof texts);
    int started = 0;
    s.callInto(handle, "XPluginStart", [&] { started = startEntry(texts[0], texts[1], texts[2]); });
    plugin.starting = false;

    auto reject = [&](const std::string& reason) {
        s.releaseRegistrations(handle, "when the plug-in was refused");
        s.plugins.erase(handle);  // closes the library
        throw StandinError("plug-in " + path + ": " + reason);
    };
    if (started == 0) {
        reject("XPluginStart returned 0");
    }
    for (int i = 0; i < 3; ++i) {
        if (std::memchr(texts[i], 0, kPluginTextBufferSize) == nullptr) {
            s.callInto(handle, "XPluginStop", stopEntry);
            reject(std::string("XPluginStart left the ") + kTextNames[i] +
                   " text without a terminating zero in its 256-byte buffer");
        }
    }
    plugin.info.name = texts[0];
    plugin.info.signature = texts[1];
    plugin.info.description = texts[2];
    enable(handle);
    return handle;
}

void Simulator::unload(PluginHandle handle) {
    State& s = *state_;
    State::Plugin* plugin = s.loadedPlugin(handle);
    if (plugin == nullptr) {
        throw StandinError("no plug-in with handle " + std::to_string(handle) + " is loaded");
    }
    disable(handle);
    s.callInto(handle, "XPluginStop", plugin->stop);
    s.releaseRegistrations(handle, "when the plug-in was unloaded");
    plugin->library.reset();
    plugin->loaded = false;
}

void Simulator::unloadAll() {
    std::vector<PluginHandle> loaded;
    for (const auto& [handle, plugin] : state_->plugins) {
        if (plugin.loaded) {
            loaded.push_back(handle);
        }
    }
    // Last loaded goes first.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
        if (state_->loadedPlugin(*it) != nullptr) {
            unload(*it);
        }
    }
}

const PluginInfo& Simulator::info(PluginHandle handle) const {
    auto found = state_->plugins.find(handle);
    if (found == state_->plugins.end()) {
        throw StandinError("no plug-in with handle " + std::to_string(handle));
    }
    return found->second.info;
}

void Simulator::enable(PluginHandle handle) {
    State::Plugin* plugin = state_->loadedPlugin(handle);
    if (plugin == nullptr) {
        throw StandinError("no plug-in with handle " + std::to_string(handle) + " is loaded");
    }
    if (!plugin->enabled) {
        int enabled = 0;
        state_->callInto(handle, "XPluginEnable", [&] { enabled = plugin->enable(); });
        plugin->enabled = enabled != 0;
    }
}

void Simulator::disable(PluginHandle handle) {
    State::Plugin* plugin = state_->loadedPlugin(handle);
    if (plugin == nullptr) {
        throw StandinError("no plug-in with handle " + std::to_string(handle) + " is loaded");
    }
    if (plugin->enabled) {
        plugin->enabled = false;
        state_->callInto(handle, "XPluginDisable", plugin->disable);
    }
}

bool Simulator::isEnabled(PluginHandle handle) const {
    State::Plugin* plugin = state_->loadedPlugin(handle);
    if (plugin == nullptr) {
        throw StandinError("no plug-in with handle " + std::to_string(handle) + " is loaded");
    }
    return plugin->enabled;
}

void Simulator::sendMessage(PluginHandle handle, PluginId from, int message, void* parameter) {
    State::Plugin* plugin = state_->loadedPlugin(handle);
    if (plugin == nullptr) {
        throw StandinError("no plug-in with handle " + std::to_string(handle) + " is loaded");
    }
    auto receive = plugin->message;
    state_->callInto(handle, "XPluginReceiveMessage", [&] { receive(from, message, parameter); });
}

void Simulator::pressKey(char virtualKey) {
    State& s = *state_;
    constexpr KeyFlags kModifiers = kShiftFlag | kOptionAltFlag | kControlFlag;
    // Callbacks may register or unregister keys: go by serial, not by position.
    std::vector<std::uint64_t> matching;
    for (const State::HotKey& hotKey : s.hotKeys) {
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
        const HotKeyCallback callback = hotKey->callback;
        void* reference = hotKey->reference;
        s.callInto(hotKey->owner, "a hot-key callback", [&] { callback(reference); });
    }
}

void Simulator::runFrame(double seconds) {
    State& s = *state_;
    if (!std::isfinite(seconds) || seconds < 0) {
        throw StandinError("a frame must last zero or more seconds, not " +
                           std::to_string(seconds));
    }
    s.clock += seconds;
    ++s.frames;

    if (s.byName(kOverridePlanePath).ints[0] == 0) {
        const double heading = s.byName(kPsi).floatValue * std::numbers::pi / 180.0;
        const double distance = kGroundSpeed * seconds;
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
        const float sinceLastCall = static_cast<float>(s.clock - loop->lastCallTime);
        const FlightLoopCallback callback = loop->callback;
        void* reference = loop->reference;
        loop->lastCallTime = s.clock;
        loop->schedule = State::Schedule::Stopped;  // until the callback says otherwise
        ++s.cycles;
        const std::uint64_t outer = s.runningLoop;
        s.runningLoop = serial;
        float delay = 0;
        s.callInto(loop->owner, "a flight-loop callback", [&] {
            delay = callback(sinceLastCall, static_cast<float>(seconds), s.frames, reference);
        });
        s.runningLoop = outer;
        if (State::FlightLoop* after = s.findFlightLoop(serial)) {
            const PluginHandle previous = s.current;
            s.current = after->owner;
            s.schedule(*after, delay);
            s.current = previous;
        }
    }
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

// --- Datarefs ------------------------------------------------------------------------------

DataType Simulator::typeOf(const std::string& name) const {
    return state_->byName(name).type;
}

double Simulator::readDouble(const std::string& name) const {
    const State::DataRef& entry = state_->byName(name);
    switch (entry.type) {
        case DataType::Double:
            return entry.doubleValue;
        case DataType::Float:
            return entry.floatValue;
        case DataType::IntArray:
            break;
    }
    throw StandinError("dataref " + name + " is an int array, not a number");
}

std::vector<int> Simulator::readInts(const std::string& name) const {
    const State::DataRef& entry = state_->byName(name);
    if (entry.type != DataType::IntArray) {
        throw StandinError("dataref " + name + " is not an int array");
    }
    return entry.ints;
}

void Simulator::writeDouble(const std::string& name, double value) {
    State::DataRef& entry = state_->byName(name);
    switch (entry.type) {
        case DataType::Double:
            entry.doubleValue = value;
            return;
        case DataType::Float:
            entry.floatValue = static_cast<float>(value);
            return;
        case DataType::IntArray:
            break;
    }
    throw StandinError("dataref " + name + " is an int array, not a number");
}

void Simulator::writeInts(const std::string& name, const std::vector<int>& values) {
    State::DataRef& entry = state_->byName(name);
    if (entry.type != DataType::IntArray) {
        throw StandinError("dataref " + name + " is not an int array");
    }
    if (values.size() > entry.ints.size()) {
        throw StandinError("dataref " + name + " holds " + std::to_string(entry.size) +
                           " ints, not " + std::to_string(values.size()));
    }
    std::copy(values.begin(), values.end(), entry.ints.begin());
}

AircraftState Simulator::aircraft() const {
    const State& s = *state_;
    AircraftState state;
    state.latitude = s.byName(kLatitude).doubleValue;
    state.longitude = s.byName(kLongitude).doubleValue;
    state.elevation = s.byName(kElevation).doubleValue;
    state.localX = s.byName(kLocalX).doubleValue;
    state.localY = s.byName(kLocalY).doubleValue;
    state.localZ = s.byName(kLocalZ).doubleValue;
    state.theta = s.byName(kTheta).floatValue;
    state.phi = s.byName(kPhi).floatValue;
    state.psi = s.byName(kPsi).floatValue;
    return state;
}

void Simulator::placeAircraft(double latitude, double longitude, double elevation, float heading) {
    State& s = *state_;
    s.byName(kLatitude).doubleValue = latitude;
    s.byName(kLongitude).doubleValue = longitude;
    s.byName(kElevation).doubleValue = elevation;
    s.byName(kPsi).floatValue = heading;
    double x, y, z;
    s.frame.toLocal(latitude, longitude, elevation, x, y, z);
    s.setLocal(x, y, z);
}

// --- The local frame -----------------------------------------------------------------------

void Simulator::worldToLocal(double latitude, double longitude, double elevation, double& x,
                             double& y, double& z) const {
    state_->frame.toLocal(latitude, longitude, elevation, x, y, z);
}

void Simulator::localToWorld(double x, double y, double z, double& latitude, double& longitude,
                             double& elevation) const {
    state_->frame.toWorld(x, y, z, latitude, longitude, elevation);
}

void Simulator::setReferencePoint(double latitude, double longitude) {
    State& s = *state_;
    s.deriveGeographic();
    s.frame = LocalFrame(latitude, longitude);
    double x, y, z;
    s.frame.toLocal(s.byName(kLatitude).doubleValue, s.byName(kLongitude).doubleValue,
                    s.byName(kElevation).doubleValue, x, y, z);
    s.setLocal(x, y, z);
}

// --- What the plug-ins did -----------------------------------------------------------------

const std::vector<Call>& Simulator::journal() const {
    return state_->journal;
}
void Simulator::clearJournal() {
    state_->journal.clear();
}

std::vector<Call> Simulator::callsTo(const std::string& function) const {
    std::vector<Call> calls;
    for (const Call& call : state_->journal) {
        if (call.function == function) {
            calls.push_back(call);
        }
    }
    return calls;
}

const std::vector<std::string>& Simulator::faults() const {
    return state_->faults;
}
void Simulator::clearFaults() {
    state_->faults.clear();
}

void Simulator::throwFrom(const std::string& function, int count) {
    if (count > 0) {
        state_->throwing[function] += count;
    }
}

}  // namespace standin
