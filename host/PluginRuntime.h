// The C++ runtime built into each plug-in file keeps a buffer for exceptions thrown when memory
// is short, made when the file is loaded. The simulator may unload the plug-in and load it
// again, so the buffer is given back before an unload: in XPluginStop, or when XPluginStart
// fails.
#pragma once

// Any standard header defines __GLIBCXX__ when the runtime is GCC's.
#include <cstddef>

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres() noexcept;
}
#endif

inline void ReleaseRuntimeBuffers() noexcept {
#if defined(__GLIBCXX__)
    __gnu_cxx::__freeres();
#endif
}
