// A recorded flight file of any format we read: the format told from its contents, the
// reader's problems turned into one error or into warnings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Recording.h"

namespace posesend {

enum class FlightFormat {
    table,
    gpx,
    igc,
    kml,
    kmz,
    tcx,
    nmea,
    flightradar24Csv,
    foreFlightCsv,
    garminLog,
    xPlaneDataTxt,
    readsbTrace,
    openSky,
    sbs,
};

struct NamedFlightFormat {
    FlightFormat format;
    std::string_view name;  // as --format takes it, in any case, and as messages show it
};
// One line per format.
inline constexpr NamedFlightFormat kFlightFormatNames[] = {
    {FlightFormat::table, "table"},
    {FlightFormat::gpx, "GPX"},
    {FlightFormat::igc, "IGC"},
    {FlightFormat::kml, "KML"},
    {FlightFormat::kmz, "KMZ"},
    {FlightFormat::tcx, "TCX"},
    {FlightFormat::nmea, "NMEA"},
    {FlightFormat::flightradar24Csv, "Flightradar24"},
    {FlightFormat::foreFlightCsv, "ForeFlight"},
    {FlightFormat::garminLog, "Garmin"},
    {FlightFormat::xPlaneDataTxt, "X-Plane-Data"},
    {FlightFormat::readsbTrace, "readsb"},
    {FlightFormat::openSky, "OpenSky"},
    {FlightFormat::sbs, "SBS-1"},
};

// "KML"; a name from kFlightFormatNames, which lives as long as the program.
std::string_view FlightFormatName(FlightFormat format);
// The format named so, whatever the case; none for a name not in kFlightFormatNames.
std::optional<FlightFormat> FlightFormatNamed(std::string_view name);

// A zip is KMZ; XML is told by its root element (<kml>, <TrainingCenterDatabase>, else GPX);
// "$" sentences with RMC or GGA among them are NMEA; a JSON object is a readsb trace; SBS-1
// messages are an SBS-1 log; a header naming icao24 and lastposupdate is OpenSky's state
// vectors; a table whose first lines have the full
// signature of a dialect is that dialect; a file whose records have IGC's shapes (LooksLikeIgc)
// is IGC; anything else is a table. A ".gpx", ".igc", ".nmea", ".kml", ".kmz" or ".tcx" name
// decides when the contents do not.
FlightFormat DetectFormat(std::string_view text, std::string_view path);

struct LoadedFlight {
    FlightFormat format = FlightFormat::table;
    Recording recording;
    std::vector<std::string> warnings;  // "flight.csv:12: ..." each
    // What starts the file's messages: "flight.csv", or "flight.kmz:doc.kml" for a KMZ.
    std::string sourceName;
};

// Reads the whole file, its bytes as they are (gzip-compressed or not; TextInput makes them
// text, or refuses them).
// `sourceName` starts every message, as in "flight.csv:7: ...". Throws PoseSendError (input)
// with every error found, one a line, when the file is not good.
// `forced` is the format to read it in, whatever its contents tell; a KMZ's messages name
// both, as in "flight.kmz:doc.kml:7: ...". `aircraft` (--aircraft) picks one aircraft of an
// ADS-B file (AdsbTracks.h); other formats refuse it.
LoadedFlight ParseFlight(std::string_view bytes, const std::string& sourceName,
                         std::string_view path, std::optional<FlightFormat> forced = std::nullopt,
                         const std::string& aircraft = {});

// Reads the file at `path`, or standard input for "-", chunk by chunk through TextInput, so
// that binary or endless input is refused as it is read. Throws PoseSendError: failure when
// the file cannot be read, input when its contents are bad.
LoadedFlight ReadFlight(const std::string& path, std::optional<FlightFormat> forced = std::nullopt,
                        const std::string& aircraft = {});

}  // namespace posesend
