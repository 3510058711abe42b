// Entry points of Halvex.xpl.
#include "PhysicsOverride.h"
#include "PluginText.h"
#include "XplmApi.h"

PLUGIN_API int XPluginStart(char* name, char* signature, char* description) {
    CopyPluginText(name, "Halvex");
    CopyPluginText(signature, "xplanesdk.examples.Halvex");
    CopyPluginText(description,
                   "A plugin that disables X-Planes internal physics engine (F9 to disable "
                   "physics engine).");
    StartPhysicsOverride();
    return 1;
}

PLUGIN_API void XPluginStop() {
    StopPhysicsOverride();
}

PLUGIN_API int XPluginEnable() {
    return 1;
}

PLUGIN_API void XPluginDisable() {}

PLUGIN_API void XPluginReceiveMessage(PluginId /*from*/, int /*message*/, void* /*parameter*/) {}
