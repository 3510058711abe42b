// The C library's fopen takes the system's code page, in which most names outside it cannot be
// written; the wide form takes every name.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <string>

#include "InputFile.h"

namespace posesend {

std::FILE* OpenInputFile(const std::string& path) {
    const int size =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (size <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), size);
    std::FILE* file = ::_wfopen(wide.c_str(), L"rb");
    // Windows refuses to open a folder as "access denied": say what it is, as POSIX does.
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (file == nullptr && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;
    }
    return file;
}

std::FILE* StandardInput() {
    static_cast<void>(::_setmode(::_fileno(stdin), _O_BINARY));
    return stdin;
}

}  // namespace posesend
