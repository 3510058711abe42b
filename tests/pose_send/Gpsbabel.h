// A GPX track made into another format by GPSBabel, the converter users run on their logs: what
// real conversions write, for the readers' tests. gpsbabel is in ./dev's packages.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace posesend::testing_flights {

inline bool HaveGpsbabel() {
#ifdef _WIN32
    return false;
#else
    return std::system("command -v gpsbabel >/dev/null 2>&1") == 0;
#endif
}

// A level track flying east at about 50 m/s from 47.26 N 11.35 E, a fix a second for `seconds`,
// climbing 3 m a second from 1000 m, each fix with <fix>3d</fix>.
inline std::string EastboundGpx(int seconds) {
    std::string gpx =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    char point[200];
    for (int i = 0; i < seconds; ++i) {
        std::snprintf(point, sizeof point,
                      "<trkpt lat=\"47.26\" lon=\"%.6f\"><ele>%d</ele>"
                      "<time>2024-05-01T12:%02d:%02dZ</time><fix>3d</fix></trkpt>\n",
                      11.35 + i * 0.00066, 1000 + 3 * i, i / 60, i % 60);
        gpx += point;
    }
    return gpx + "</trkseg></trk></gpx>\n";
}

// `gpx` written by `gpsbabel -o format`; none (with a failure) when the conversion fails.
inline std::optional<std::string> ConvertedByGpsbabel(const std::string& gpx,
                                                      const std::string& format) {
    std::filesystem::path directory = std::filesystem::path(::testing::TempDir()) /
                                      ("gpsbabel-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "track.gpx", std::ios::binary) << gpx;
    std::string command = "gpsbabel -i gpx -f '" + (directory / "track.gpx").string() + "' -o " +
                          format + " -F '" + (directory / "converted").string() + "'";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command;
        return std::nullopt;
    }
    std::ifstream file(directory / "converted", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace posesend::testing_flights
