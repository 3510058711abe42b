// Opens each plug-in file given with every symbol bound at once, as the simulator's loader does,
// and takes it through its life: start, enable, each registered key pressed twice, each flight
// loop run once, disable, stop. The XPLM calls are provided here and check what they are given.
// Prints one line per file and exits non-zero at the first file that fails.
//
//   plugin_load_check FILE.xpl...
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "XplmApi.h"

namespace {

// What the current plug-in has looked up and registered. The XPLM functions below fill it and
// CheckLifecycle judges it.
struct HostState {
    // The address of a stored name is its handle. A std::set does not move its elements, so
    // earlier handles stay valid as names are added, and looking up the same name twice gives the
    // same handle.
    std::set<std::string> dataRefs;
    std::map<HotKeyId, std::pair<HotKeyCallback, void*>> hotKeys;
    // Keyed by the callback alone, so one function registered with two different references counts
    // as a double registration.
    std::map<FlightLoopCallback, void*> flightLoops;
    int nextHotKey = 1;
    std::string misuse;
};

HostState host;

// Notes the first misuse and drops later ones, which may only follow from it. It does not throw,
// because its callers run beneath plug-in code that an exception would have to unwind through;
// ThrowOnMisuse raises it once the plug-in has returned.
void Misuse(const std::string& what) {
    if (host.misuse.empty()) {
        host.misuse = what;
    }
}

// Compares addresses and never follows the handle, so a stray pointer is reported instead of read.
// Null matches no stored name and is a misuse too.
void CheckDataRef(DataRefHandle dataRef, const char* call) {
    for (const std::string& name : host.dataRefs) {
        if (static_cast<const void*>(&name) == dataRef) {
            return;
        }
    }
    Misuse(std::string(call) + " with a handle XPLMFindDataRef did not return");
}

}  // namespace

XPLM_API DataRefHandle XPLMFindDataRef(const char* name) {
    if (name == nullptr) {
        Misuse("XPLMFindDataRef without a name");
        return nullptr;
    }
    // For a name already present, insert adds nothing and returns the existing element.
    const std::string& stored = *host.dataRefs.insert(name).first;
    return const_cast<std::string*>(&stored);
}

XPLM_API void XPLMSetDatavi(DataRefHandle dataRef, int* values, int offset, int count) {
    CheckDataRef(dataRef, "XPLMSetDatavi");
    // A count of 0 passes, but null values are a misuse even then.
    if (values == nullptr || offset < 0 || count < 0) {
        Misuse("XPLMSetDatavi without values or with a negative range");
    }
}

XPLM_API void XPLMSetDataf(DataRefHandle dataRef, float /*value*/) {
    CheckDataRef(dataRef, "XPLMSetDataf");
}

XPLM_API void XPLMSetDatad(DataRefHandle dataRef, double /*value*/) {
    CheckDataRef(dataRef, "XPLMSetDatad");
}

XPLM_API void XPLMWorldToLocal(double /*latitude*/, double /*longitude*/, double /*altitude*/,
                               double* outX, double* outY, double* outZ) {
    if (outX == nullptr || outY == nullptr || outZ == nullptr) {
        Misuse("XPLMWorldToLocal without somewhere to write");
        return;
    }
    *outX = *outY = *outZ = 0.0;
}

XPLM_API HotKeyId XPLMRegisterHotKey(char /*virtualKey*/, KeyFlags /*flags*/,
                                     const char* description, HotKeyCallback callback,
                                     void* reference) {
    if (description == nullptr || callback == nullptr) {
        Misuse("XPLMRegisterHotKey without a description or callback");
    }
    // Ids are distinct small numbers, never dereferenced.
    const auto id = reinterpret_cast<HotKeyId>(static_cast<std::uintptr_t>(host.nextHotKey++));
    // Stored even after a misuse was noted, so the plug-in still gets an id that it can
    // unregister.
    host.hotKeys[id] = {callback, reference};
    return id;
}

XPLM_API void XPLMUnregisterHotKey(HotKeyId hotKey) {
    if (host.hotKeys.erase(hotKey) != 1) {
        Misuse("XPLMUnregisterHotKey with an id that is not registered");
    }
}

XPLM_API void XPLMRegisterFlightLoopCallback(FlightLoopCallback callback, float interval,
                                             void* reference) {
    // Written as a negated comparison so that a NaN interval is refused along with zero and
    // negative ones.
    if (callback == nullptr || !(interval > 0.0f)) {
        Misuse("XPLMRegisterFlightLoopCallback without a callback or a positive interval");
    }
    // On a repeated callback emplace keeps the first reference, which is the one that
    // unregistering must then give.
    if (!host.flightLoops.emplace(callback, reference).second) {
        Misuse("XPLMRegisterFlightLoopCallback twice with the same callback");
    }
}

XPLM_API void XPLMUnregisterFlightLoopCallback(FlightLoopCallback callback, void* reference) {
    const auto found = host.flightLoops.find(callback);
    // Callback and reference must both match the registration; otherwise it stays and
    // CheckLifecycle finds it left over.
    if (found == host.flightLoops.end() || found->second != reference) {
        Misuse("XPLMUnregisterFlightLoopCallback for a callback that is not registered");
        return;
    }
    host.flightLoops.erase(found);
}

namespace {

// Owns one dlopen handle. It cannot be copied, since two owners would each close it.
class PluginFile {
  public:
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // this plug-in's symbols from satisfying those of files loaded later.
    explicit PluginFile(const char* path) : handle_(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        // When the constructor throws, the destructor does not run, so dlclose is not given a null
        // handle.
        if (handle_ == nullptr) {
            const char* error = ::dlerror();
            throw std::runtime_error(std::string("cannot load: ") + (error ? error : "?"));
        }
    }
    ~PluginFile() { ::dlclose(handle_); }
    PluginFile(const PluginFile&) = delete;
    PluginFile& operator=(const PluginFile&) = delete;

    // Nothing checks Function against the real export, so the caller must spell out the exact
    // signature.
    template <typename Function>
    Function entryPoint(const char* name) const {
        void* address = ::dlsym(handle_, name);
        if (address == nullptr) {
            throw std::runtime_error(std::string("does not export ") + name);
        }
        return reinterpret_cast<Function>(address);
    }

  private:
    void* handle_;
};

// A text the plug-in wrote into one of the host's buffers: terminated within it.
std::string BufferText(const char (&buffer)[kPluginTextBufferSize], const char* what) {
    // The parameter is a reference to an array, so sizeof gives the whole buffer and the search
    // cannot run past it.
    const void* end = std::memchr(buffer, '\0', sizeof buffer);
    if (end == nullptr || buffer[0] == '\0') {
        throw std::runtime_error(std::string("XPluginStart left the ") + what +
                                 " empty or unterminated");
    }
    return buffer;
}

// Call it after each stage with that stage's name; an earlier unreported misuse would be blamed on
// the later stage.
void ThrowOnMisuse(const char* during) {
    if (!host.misuse.empty()) {
        throw std::runtime_error(std::string("during ") + during + ": " + host.misuse);
    }
}

std::string CheckLifecycle(const char* path) {
    // Starts afresh so that one file's registrations do not count against the next. This comes
    // before the load, because dlopen runs the plug-in's static initialisers, which may already
    // call the host.
    host = HostState{};
    PluginFile plugin(path);
    // The five entry points are looked up before the first is called, so a missing export is
    // reported before the plug-in starts.
    const auto start = plugin.entryPoint<int (*)(char*, char*, char*)>("XPluginStart");
    const auto stop = plugin.entryPoint<void (*)()>("XPluginStop");
    const auto enable = plugin.entryPoint<int (*)()>("XPluginEnable");
    const auto disable = plugin.entryPoint<void (*)()>("XPluginDisable");
    const auto receive = plugin.entryPoint<void (*)(PluginId, int, void*)>("XPluginReceiveMessage");

    // Zero-filled, so a plug-in that writes nothing leaves an empty text, which BufferText
    // refuses.
    char name[kPluginTextBufferSize] = {};
    char signature[kPluginTextBufferSize] = {};
    char description[kPluginTextBufferSize] = {};
    if (start(name, signature, description) != 1) {
        throw std::runtime_error("XPluginStart did not return 1");
    }
    const std::string identity = BufferText(name, "name") + " (" +
                                 BufferText(signature, "signature") +
                                 "): " + BufferText(description, "description");
    ThrowOnMisuse("XPluginStart");
    if (enable() != 1) {
        throw std::runtime_error("XPluginEnable did not return 1");
    }
    receive(0, 0, nullptr);
    // Twice, so that a switch ends where it began and no cycle waits for a datagram.
    for (int press = 0; press < 2; ++press) {
        for (const auto& [id, key] : host.hotKeys) {
            key.first(key.second);
        }
    }
    for (const auto& [callback, reference] : host.flightLoops) {
        // The arguments stand for 0.05 s since the last call and the last loop, and a counter of
        // 1. The negated comparison rejects a NaN result as well.
        if (!(callback(0.05f, 0.05f, 1, reference) > 0.0f)) {
            throw std::runtime_error("the flight loop asked not to be called again");
        }
    }
    // Covers XPluginEnable and the message as well, which have no check of their own.
    ThrowOnMisuse("the key presses and flight loop");
    disable();
    stop();
    ThrowOnMisuse("XPluginStop");
    // Checked after both disable and stop, so the plug-in may unregister in either. A callback
    // left behind would point into code that is about to be unloaded.
    if (!host.hotKeys.empty() || !host.flightLoops.empty()) {
        throw std::runtime_error("XPluginStop left a hot key or flight loop registered");
    }
    return identity;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.xpl...\n", argv[0]);
        return 2;
    }
    for (int index = 1; index < argc; ++index) {
        try {
            // The plug-in is closed again by the time this returns, so the success line also means
            // that dlclose came back.
            const std::string identity = CheckLifecycle(argv[index]);
            std::printf("%s: loaded, started, enabled, disabled, stopped: %s\n", argv[index],
                        identity.c_str());
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s: %s\n", argv[index], failure.what());
            return 1;
        }
    }
    return 0;
}
