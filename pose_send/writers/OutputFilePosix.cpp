/*
 * Passes names to the C library as the bytes they are; rename puts the new file over an existing
 * one in one step.
 */
#include <sys/stat.h>

#include <cstdio>

#include "OutputFile.h"

namespace posesend {

std::FILE* OpenOutputFile(const std::string& path) {
    return std::fopen(path.c_str(), "wb");
}

bool OutputPathExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

bool RenameReplacing(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace posesend
