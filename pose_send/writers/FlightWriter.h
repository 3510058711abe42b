// A flight written out as a file that pose-send and other programs read back: a timed table
// (CSV), a GPX track, or a KML gx:Track with its angles. Every number has the digits it takes to
// read back as the same double, as the datagrams do.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "PoseText.h"
#include "Timeline.h"

namespace posesend {

enum class WrittenFormat { csv, gpx, kml };

// The format a file name asks for by its ending, in any case: ".csv", ".gpx", ".kml"; "-"
// (standard output) is CSV. None for any other name.
std::optional<WrittenFormat> WrittenFormatFor(std::string_view path);

// The poses to write, at seconds from the first, rising.
struct WrittenFlight {
    std::vector<double> times;
    std::vector<Pose> poses;
    // Seconds since 1970-01-01 UTC at the first pose, when the recording says when it was.
    std::optional<double> startEpoch;
    std::string name;  // shown by programs that list tracks
};

// The timeline's rows from `start` seconds on (the first of them at time 0), or, with a
// sample rate, its poses at that many a second from `start` to the end.
WrittenFlight SampleTimeline(const Timeline& timeline, double start,
                             std::optional<double> sampleRate, std::string name);

// The timed table's header and one of its rows, each with its line end: seconds from the start,
// degrees, metres above sea level.
inline constexpr std::string_view kCsvHeader = "time,lat,lon,elev,heading,pitch,roll\n";
std::string CsvRow(double time, const Pose& pose);

// "2024-05-01T12:00:00.25Z" for seconds since 1970-01-01 UTC, to the microsecond.
std::string FormatIsoDateTime(double epochSeconds);

void WriteFlight(std::ostream& out, WrittenFormat format, const WrittenFlight& flight);

}  // namespace posesend
