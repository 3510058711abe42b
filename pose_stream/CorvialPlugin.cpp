// Entry points of Corvial.xpl. Nothing thrown inside them reaches the host: start, stop and the
// callbacks guard their work, and the others do nothing that can throw.
#include "PluginText.h"
#include "PoseStream.h"
#include "XplmApi.h"

PLUGIN_API int XPluginStart(char* name, char* signature, char* description) {
    CopyPluginText(name, "Corvial");
    CopyPluginText(signature, "xplanesdk.examples.Corvial");
    CopyPluginText(description,
                   "A plugin that listens to UDP packets and position and orientation based on "
                   "this.");
    // 0 has the host unload the plug-in at once.
    return StartPoseStream() ? 1 : 0;
}

#if defined(__GLIBCXX__)
// The C++ runtime linked into this file keeps a buffer for exceptions thrown when memory is
// short; this releases it, since the simulator may unload and load the plug-in again.
namespace __gnu_cxx {
void __freeres() noexcept;
}
#endif

PLUGIN_API void XPluginStop() {
    StopPoseStream();
#if defined(__GLIBCXX__)
    __gnu_cxx::__freeres();
#endif
}

PLUGIN_API int XPluginEnable() {
    return 1;
}

PLUGIN_API void XPluginDisable() {}

PLUGIN_API void XPluginReceiveMessage(PluginId /*from*/, int /*message*/, void* /*parameter*/) {}
