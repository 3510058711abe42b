// The C library's fopen takes the system's code page, and its rename will not replace a file:
// the wide forms take every name, and MoveFileExW replaces.
#include <windows.h>

#include <cerrno>
#include <string>

#include "OutputFile.h"

namespace posesend {

namespace {

std::wstring Wide(const std::string& path) {
    const int size =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), size);
    return wide;
}

}  // namespace

std::FILE* OpenOutputFile(const std::string& path) {
    std::wstring wide = Wide(path);
    if (wide.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    return ::_wfopen(wide.c_str(), L"wb");
}

bool OutputPathExists(const std::string& path) {
    std::wstring wide = Wide(path);
    return !wide.empty() && ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RenameReplacing(const std::string& from, const std::string& to) {
    std::wstring wideFrom = Wide(from);
    std::wstring wideTo = Wide(to);
    if (wideFrom.empty() || wideTo.empty() ||
        !::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        errno = EACCES;
        return false;
    }
    return true;
}

}  // namespace posesend
