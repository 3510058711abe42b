// Loading plug-in files the way the simulator does, and their lifecycle: start, enable,
// disable, stop, messages.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "SimulatorState.h"

namespace standin {
namespace {

constexpr char kBufferFill = 0x7f;  // any non-zero byte: tells an unterminated text
constexpr const char* kTextNames[3] = {"name", "signature", "description"};

// The cast cannot check the signature: Function must be the pointer type that matches the
// plug-in's export.
template <class Function>
Function EntryPoint(const PluginLibrary& library, const std::string& path, const char* name) {
    void* address = library.symbol(name);
    if (address == nullptr) {
        throw StandinError("plug-in " + path + " does not export " + name);
    }
    return reinterpret_cast<Function>(address);
}

}  // namespace

PluginHandle Simulator::load(const std::string& path) {
    State& s = *state_;
    // Held by a unique_ptr so that any throw before the hand-over below closes the library again.
    auto library = std::make_unique<PluginLibrary>(path);
    for (const auto& [handle, plugin] : s.plugins) {
        // The loaded flag is tested first because unload() leaves the library pointer null in
        // entries that remain in the table.
        if (plugin.loaded && plugin.library->identity() == library->identity()) {
            throw StandinError("plug-in " + path + " is already loaded");
        }
    }
    using St = State;
    // All five are looked up before a handle is taken, so a missing one leaves the plug-in table
    // untouched.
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

    // Registrations go before the entry, because erasing it unmaps the code their callbacks point
    // to. The plugin reference dangles after the erase; the throw keeps the rest of load() from
    // using it.
    auto reject = [&](const std::string& reason) {
        s.releaseRegistrations(handle, "when the plug-in was refused");
        s.plugins.erase(handle);  // closes the library
        throw StandinError("plug-in " + path + ": " + reason);
    };
    if (started == 0) {
        reject("XPluginStart returned 0");
    }
    for (int i = 0; i < 3; ++i) {
        // The zero must lie within the buffer, so the longest accepted text is 255 characters.
        // Unlike the refusal above, this plug-in did start, so it is stopped first.
        if (std::memchr(texts[i], 0, kPluginTextBufferSize) == nullptr) {
            s.callInto(handle, "XPluginStop", stopEntry);
            reject(std::string("XPluginStart left the ") + kTextNames[i] +
                   " text without a terminating zero in its 256-byte buffer");
        }
    }
    // Copied only after all three texts have passed, since building a string from an unterminated
    // one would read beyond its buffer.
    plugin.info.name = texts[0];
    plugin.info.signature = texts[1];
    plugin.info.description = texts[2];
    enable(handle);
    return handle;
}

void Simulator::unload(PluginHandle handle) {
    State& s = *state_;
    State::Plugin& plugin = s.requireLoaded(handle);
    // Disable, stop, release, close: the library has to stay mapped until the plug-in's last call
    // has returned and its registrations are gone. The table entry itself is kept, marked as not
    // loaded, so info() still finds it.
    disable(handle);
    s.callInto(handle, "XPluginStop", plugin.stop);
    s.releaseRegistrations(handle, "when the plug-in was unloaded");
    plugin.library.reset();
    plugin.loaded = false;
}

void Simulator::unloadAll() {
    // Handles are collected first because unloading runs plug-in code. Handles 1, 2 and 3 are
    // unloaded as 3, 2, 1, and each is looked up again in case it is no longer loaded by its turn.
    std::vector<PluginHandle> loaded;
    for (const auto& [handle, plugin] : state_->plugins) {
        if (plugin.loaded) {
            loaded.push_back(handle);
        }
    }
    // Last loaded goes first.
    std::reverse(loaded.begin(), loaded.end());
    for (PluginHandle handle : loaded) {
        if (state_->loadedPlugin(handle) != nullptr) {
            unload(handle);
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
    State::Plugin& plugin = state_->requireLoaded(handle);
    if (!plugin.enabled) {
        int enabled = 0;
        state_->callInto(handle, "XPluginEnable", [&] { enabled = plugin.enable(); });
        // Set only after the call, so the plug-in still counts as disabled while its XPluginEnable
        // runs.
        plugin.enabled = enabled != 0;
    }
}

void Simulator::disable(PluginHandle handle) {
    State::Plugin& plugin = state_->requireLoaded(handle);
    if (plugin.enabled) {
        // Cleared before the call, so the plug-in already counts as disabled inside its own
        // XPluginDisable.
        plugin.enabled = false;
        state_->callInto(handle, "XPluginDisable", plugin.disable);
    }
}

bool Simulator::isEnabled(PluginHandle handle) const {
    return state_->requireLoaded(handle).enabled;
}

void Simulator::sendMessage(PluginHandle handle, PluginId from, int message, void* parameter) {
    // Only being loaded is required: a disabled plug-in receives messages too.
    auto receive = state_->requireLoaded(handle).message;
    state_->callInto(handle, "XPluginReceiveMessage", [&] { receive(from, message, parameter); });
}

}  // namespace standin
