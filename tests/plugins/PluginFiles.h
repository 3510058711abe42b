// The plug-in files a test loads: the build's own, or, when POSE_PLUGIN_DIR names a folder laid
// out as the simulator's Resources/plugins (an unpacked release), the files in it, so that the
// same tests check what a user receives.
#pragma once

#include <cstdlib>
#include <string>

inline std::string PluginPath(const std::string& name, const std::string& built) {
    const char* folder = std::getenv("POSE_PLUGIN_DIR");
    if (folder == nullptr || *folder == '\0') {
        return built;
    }
#if defined(_WIN32)
    return std::string(folder) + "\\" + name + "\\win_x64\\" + name + ".xpl";
#else
    return std::string(folder) + "/" + name + "/lin_x64/" + name + ".xpl";
#endif
}

// The files every test here loads; the build gives BUILT_HALVEX_XPL and BUILT_CORVIAL_XPL.
#define HALVEX_XPL PluginPath("Halvex", BUILT_HALVEX_XPL)
#define CORVIAL_XPL PluginPath("Corvial", BUILT_CORVIAL_XPL)
