// Files written as each platform needs them: names in UTF-8 whatever the system's code page,
// and a finished file put in place of an older one at once.
#pragma once

#include <cstdio>
#include <string>

namespace posesend {

// Opens `path` for writing in binary mode, emptied; nullptr, with errno set, when it cannot.
std::FILE* OpenOutputFile(const std::string& path);

bool OutputPathExists(const std::string& path);

// Renames `from` to `to`, replacing a file there; false, with errno set, when it cannot.
bool RenameReplacing(const std::string& from, const std::string& to);

}  // namespace posesend
