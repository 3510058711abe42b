// The pose the C library's own strtok, strtod and atof read from a datagram's text in the "C"
// locale, where the plug-in takes one at all: the independent reading the parser is checked
// against. Header only, so that the fuzz target builds it with its own instrumentation.
//
// A pose is taken when each of the first six strtok tokens holds a number that strtod reads:
// in tokens one to five only white space may follow it, in the sixth it must be followed by the
// token's end or by white space. Every value must be finite, roll, pitch and heading within a
// float's range and the latitude within -90 to 90. The values are atof's.
#pragma once

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "PoseDatagram.h"

inline std::optional<PoseValues> CLibraryPose(std::string_view bytes) {
    std::string text(bytes.substr(0, kReceiveBufferSize));
    double fields[6];
    char* state = nullptr;
    char* token = strtok_r(text.data(), " ", &state);
    for (int i = 0; i < 6; ++i) {
        if (token == nullptr) {
            return std::nullopt;
        }
        char* numberEnd = nullptr;
        static_cast<void>(std::strtod(token, &numberEnd));
        if (numberEnd == token) {
            return std::nullopt;
        }
        if (i < 5) {
            while (*numberEnd != '\0') {
                if (!std::isspace(static_cast<unsigned char>(*numberEnd++))) {
                    return std::nullopt;
                }
            }
        } else if (*numberEnd != '\0' && !std::isspace(static_cast<unsigned char>(*numberEnd))) {
            return std::nullopt;
        }
        fields[i] = std::atof(token);
        if (!std::isfinite(fields[i])) {
            return std::nullopt;
        }
        token = strtok_r(nullptr, " ", &state);
    }
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(fields[i]) > FLT_MAX) {
            return std::nullopt;
        }
    }
    if (!(std::fabs(fields[3]) <= 90.0)) {
        return std::nullopt;
    }
    return PoseValues{static_cast<float>(fields[0]),
                      static_cast<float>(fields[1]),
                      static_cast<float>(fields[2]),
                      fields[3],
                      fields[4],
                      fields[5]};
}
