// Entry points of Corvial.xpl. Nothing thrown inside them reaches the host: start, stop and the
// callbacks guard their work, and the others do nothing that can throw.
#include "PluginRuntime.h"
#include "PluginText.h"
#include "PoseStream.h"
#include "XplmApi.h"

PLUGIN_API int XPluginStart(char* name, char* signature, char* description) {
    CopyPluginText(name, "Corvial");
    CopyPluginText(signature, "xplanesdk.examples.Corvial");
    CopyPluginText(description,
                   "A plugin that listens to UDP packets and position and orientation based on "
                   "this.");
    if (!StartPoseStream()) {
        // 0 has the host unload the plug-in at once, without XPluginStop.
        ReleaseRuntimeBuffers();
        return 0;
    }
    return 1;
}

PLUGIN_API void XPluginStop() {
    StopPoseStream();
    ReleaseRuntimeBuffers();
}

PLUGIN_API int XPluginEnable() {
    return 1;
}

PLUGIN_API void XPluginDisable() {}

PLUGIN_API void XPluginReceiveMessage(PluginId /*from*/, int /*message*/, void* /*parameter*/) {}
