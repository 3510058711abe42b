/*
 * Opens flight files through plain fopen, which takes the path's bytes unchanged.
 */
#include "InputFile.h"

namespace posesend {

std::FILE* OpenInputFile(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

std::FILE* StandardInput() {
    return stdin;
}

}  // namespace posesend
