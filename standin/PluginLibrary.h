// The one place that knows how the platform opens a shared library and finds a symbol in it,
// so that another platform's loader (LoadLibrary/GetProcAddress) slots in beside this one.
#pragma once

#include <string>

namespace standin {

class PluginLibrary {
  public:
    // Opens the file with its own symbol scope, resolving every undefined symbol now (the
    // XPLM calls from the provider already loaded in the process). Throws StandinError with
    // the loader's reason.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();  // closes the library
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Address of an exported symbol, or null when the library does not export it.
    void* symbol(const char* name) const;
    // The loader's own identity of the library: two opens of one file give the same value.
    const void* identity() const { return handle_; }

  private:
    void* handle_;
};

}  // namespace standin
