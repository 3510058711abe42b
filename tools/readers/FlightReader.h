// A recorded flight file of any format we read: the format told from its contents, the
// reader's problems turned into one error or into warnings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Recording.h"

namespace posesend {

enum class FlightFormat { table, gpx, igc, kml, kmz, tcx };

struct NamedFlightFormat {
    FlightFormat format;
    std::string_view name;  // as --format takes it, in any case, and as messages show it
};
// One line per format.
inline constexpr NamedFlightFormat kFlightFormatNames[] = {
    {FlightFormat::table, "table"}, {FlightFormat::gpx, "GPX"}, {FlightFormat::igc, "IGC"},
    {FlightFormat::kml, "KML"},     {FlightFormat::kmz, "KMZ"}, {FlightFormat::tcx, "TCX"},
};

// "KML"; a name from kFlightFormatNames, which lives as long as the program.
std::string_view FlightFormatName(FlightFormat format);
// The format named so, whatever the case; none for a name not in kFlightFormatNames.
std::optional<FlightFormat> FlightFormatNamed(std::string_view name);

// A zip is KMZ; XML is told by its root element (<kml>, <TrainingCenterDatabase>, else GPX); a
// file whose records have IGC's shapes (LooksLikeIgc) is IGC; anything else is a table. A ".gpx",
// ".igc", ".kml", ".kmz" or ".tcx" name decides when the contents do not.
FlightFormat DetectFormat(std::string_view text, std::string_view path);

struct LoadedFlight {
    FlightFormat format = FlightFormat::table;
    Recording recording;
    std::vector<std::string> warnings;  // "flight.csv:12: ..." each
    // What starts the file's messages: "flight.csv", or "flight.kmz:doc.kml" for a KMZ.
    std::string sourceName;
};

// Reads the whole text, in `forced` format when it is given, else in the one its contents tell.
// `sourceName` starts every message, as in "flight.csv:7: ..." (for a KMZ,
// "flight.kmz:doc.kml:7: ..."). Throws PoseSendError (input) with every error found, one a
// line, when the file is not good.
LoadedFlight ParseFlight(std::string_view text, const std::string& sourceName,
                         std::string_view path, std::optional<FlightFormat> forced = std::nullopt);

// Reads the file at `path`, or standard input for "-". Throws PoseSendError: failure when the
// file cannot be read, input when its contents are bad.
LoadedFlight ReadFlight(const std::string& path, std::optional<FlightFormat> forced = std::nullopt);

}  // namespace posesend
