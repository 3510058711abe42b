#include <dlfcn.h>

#include "PluginLibrary.h"
#include "Simulator.h"

namespace standin {
namespace {

// Without a slash dlopen would search the library path; a plug-in is named by its file.
std::string FilePath(const std::string& path) {
    return path.find('/') == std::string::npos ? "./" + path : path;
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path)
    : handle_(dlopen(FilePath(path).c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        throw StandinError("cannot load plug-in " + path + ": " +
                           (reason != nullptr ? reason : "unknown loader error"));
    }
}

PluginLibrary::~PluginLibrary() {
    dlclose(handle_);
}

void* PluginLibrary::symbol(const char* name) const {
    dlerror();
    return dlsym(handle_, name);
}

}  // namespace standin
