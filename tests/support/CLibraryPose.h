// The pose the C library's own strtok and atof read from a datagram's text in the "C" locale,
// where the plug-in takes one at all: six fields, all finite, roll, pitch and heading within a
// float's range. The independent reading the parser is checked against. Header only, so that
// the fuzz target builds it with its own instrumentation.
#pragma once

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
    for (double& field : fields) {
        if (token == nullptr) {
            return std::nullopt;
        }
        field = std::atof(token);
        if (!std::isfinite(field)) {
            return std::nullopt;
        }
        token = strtok_r(nullptr, " ", &state);
    }
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(fields[i]) > FLT_MAX) {
            return std::nullopt;
        }
    }
    return PoseValues{static_cast<float>(fields[0]),
                      static_cast<float>(fields[1]),
                      static_cast<float>(fields[2]),
                      fields[3],
                      fields[4],
                      fields[5]};
}
