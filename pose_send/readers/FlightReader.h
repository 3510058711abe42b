// A recorded flight file of any format we read (FlightFormats.h): the format told from its
// contents, the reader's problems turned into one error or into warnings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FlightFormats.h"
#include "Recording.h"

namespace posesend {

struct LoadedFlight {
    FlightFormat format = TableFormat();
    Recording recording;
    std::vector<std::string> warnings;  // "flight.csv:12: ..." each
    // What starts the file's messages: "flight.csv", or "flight.kmz:doc.kml" for a KMZ.
    std::string sourceName;
};

// Reads the whole file, its bytes as they are, gzip-compressed or not: once unpacked, its first
// bytes tell a format of bytes (a zip is KMZ), else TextInput makes them text, or refuses them,
// and the text tells its format.
// `sourceName` starts every message, as in "flight.csv:7: ...". Throws PoseSendError (input)
// with every error found, one a line, when the file is not good.
// `forced` is the format to read it in, whatever its contents tell; a KMZ's messages name
// both, as in "flight.kmz:doc.kml:7: ...". `aircraft` (--aircraft) picks one aircraft of an
// ADS-B file (AdsbTracks.h); other formats refuse it.
LoadedFlight ParseFlight(std::string_view bytes, const std::string& sourceName,
                         std::string_view path, std::optional<FlightFormat> forced = std::nullopt,
                         const std::string& aircraft = {});

// Reads the file at `path`, or standard input for "-", chunk by chunk as ParseFlight does, so
// that endless input, and binary input of no format of bytes, is refused as it is read. Throws
// PoseSendError: failure when the file cannot be read, input when its contents are bad.
LoadedFlight ReadFlight(const std::string& path, std::optional<FlightFormat> forced = std::nullopt,
                        const std::string& aircraft = {});

}  // namespace posesend
