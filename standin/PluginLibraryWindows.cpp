#include <windows.h>

#include "PluginLibrary.h"
#include "Simulator.h"

namespace standin {
namespace {

// Without a directory LoadLibrary would search the system's DLL path; a plug-in is named by its
// file.
std::string FilePath(const std::string& path) {
    return path.find_first_of("/\\") == std::string::npos ? ".\\" + path : path;
}

std::wstring Wide(const std::string& text) {
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          length);
    return wide;
}

// The loader's reason: the system's message and its number, or the number alone.
std::string LoaderReason(DWORD error) {
    char message[512];
    DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, error, 0, message, sizeof message, nullptr);
    while (length > 0 && (message[length - 1] == ' ' || message[length - 1] == '\r' ||
                          message[length - 1] == '\n')) {
        --length;
    }
    const std::string number = "error " + std::to_string(error);
    return length == 0 ? number : std::string(message, length) + " (" + number + ")";
}

}  // namespace

// The plug-in's own imports are resolved as the simulator's are: XPLM_64.dll is the module of
// that name already loaded in the process, or else the one beside the program.
PluginLibrary::PluginLibrary(const std::string& path)
    : handle_(::LoadLibraryW(Wide(FilePath(path)).c_str())) {
    if (handle_ == nullptr) {
        throw StandinError("cannot load plug-in " + path + ": " + LoaderReason(::GetLastError()));
    }
}

PluginLibrary::~PluginLibrary() {
    ::FreeLibrary(static_cast<HMODULE>(handle_));
}

void* PluginLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace standin
