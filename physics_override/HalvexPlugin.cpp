// Entry points of Halvex.xpl. Nothing thrown inside them reaches the host: start, stop and the
// key guard their host calls, and the others do nothing that can throw.
#include "PhysicsOverride.h"
#include "PluginRuntime.h"
#include "PluginText.h"
#include "XplmApi.h"

PLUGIN_API int XPluginStart(char* name, char* signature, char* description) {
    CopyPluginText(name, "Halvex");
    CopyPluginText(signature, "xplanesdk.examples.Halvex");
    CopyPluginText(description,
                   "A plugin that disables X-Planes internal physics engine (F9 to disable "
                   "physics engine).");
    if (!StartPhysicsOverride()) {
        // 0 has the host unload the plug-in at once, without XPluginStop.
        ReleaseRuntimeBuffers();
        return 0;
    }
    return 1;
}

PLUGIN_API void XPluginStop() {
    StopPhysicsOverride();
    ReleaseRuntimeBuffers();
}

PLUGIN_API int XPluginEnable() {
    return 1;
}

PLUGIN_API void XPluginDisable() {}

PLUGIN_API void XPluginReceiveMessage(PluginId /*from*/, int /*message*/, void* /*parameter*/) {}
