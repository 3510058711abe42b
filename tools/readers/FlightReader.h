// A recorded flight file of any format we read: the format told from its contents, the
// reader's problems turned into one error or into warnings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Recording.h"

namespace posesend {

enum class FlightFormat {
    table,
    gpx,
    igc,
    nmea,
    flightradar24Csv,
    foreFlightCsv,
    garminLog,
    xPlaneDataTxt,
    readsbTrace,
    openSky,
    sbs,
};

// XML is GPX; "$" sentences with RMC or GGA among them are NMEA; a JSON object is a readsb
// trace; SBS-1 messages are an SBS-1 log; a header naming icao24 and lastposupdate is OpenSky's
// state vectors; a table whose first lines have the full signature of a dialect is that
// dialect; a file whose records have IGC's shapes (LooksLikeIgc) is IGC; anything else is a
// table. A ".gpx", ".igc" or ".nmea" name decides
// when the contents do not.
FlightFormat DetectFormat(std::string_view text, std::string_view path);

struct LoadedFlight {
    FlightFormat format = FlightFormat::table;
    Recording recording;
    std::vector<std::string> warnings;  // "flight.csv:12: ..." each
};

// Reads the whole file, its bytes as they are (gzip-compressed or not; TextInput makes them
// text, or refuses them). `sourceName` starts every message, as in "flight.csv:7: ...".
// `aircraft` (--aircraft) picks one aircraft of an ADS-B file (AdsbTracks.h); other formats
// refuse it. Throws PoseSendError (input) with every error found, one a line, when the file is
// not good.
LoadedFlight ParseFlight(std::string_view bytes, const std::string& sourceName,
                         std::string_view path, const std::string& aircraft = {});

// Reads the file at `path`, or standard input for "-", chunk by chunk through TextInput, so
// that binary or endless input is refused as it is read. Throws PoseSendError: failure when
// the file cannot be read, input when its contents are bad.
LoadedFlight ReadFlight(const std::string& path, const std::string& aircraft = {});

}  // namespace posesend
