// KMZ: a zip archive whose first ".kml" member is a KML document (KmlReader.h).
#pragma once

#include <string_view>

#include "FlightFormats.h"
#include "Recording.h"

namespace posesend {

// The archive's document, checked as the text of any file is and read as KML; its messages
// name both, as in "flight.kmz:doc.kml:7: ...", for which `context.sourceName` gains the
// member's name. Throws PoseSendError (input) when the archive holds no document to read.
ReadResult ReadKmz(std::string_view archive, FormatContext& context);

}  // namespace posesend
