// Opening a flight file as each platform needs it.
#pragma once

#include <cstdio>
#include <string>

namespace posesend {

// Opens the file named `path` (UTF-8, whatever the system's code page) for reading, in binary
// mode. nullptr, with errno set, when it cannot.
std::FILE* OpenInputFile(const std::string& path);

// Standard input, in binary mode where the C library would otherwise turn CR LF into LF and
// stop at a Ctrl-Z (Windows): the readers take the bytes as they are.
std::FILE* StandardInput();

}  // namespace posesend
