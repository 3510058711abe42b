// Datagram text taken apart at each single space, so that a doubled space shows as an empty
// field instead of being skipped.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> splitOnSingleSpaces(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = text.find(' ', start);
        fields.push_back(text.substr(start, space - start));
        if (space == std::string::npos) {
            return fields;
        }
        start = space + 1;
    }
}
