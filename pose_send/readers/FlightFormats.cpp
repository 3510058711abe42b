// To add a format: write its reader, a file of its own here (a function from the data to a
// ReadResult), and add its row to kFormats below: its names, its detection (for a format of
// bytes, on the first bytes: MagicAt), its reader (ReadAlone<ReadFoo> for a function of the
// data alone) and a sample of it among the test flights (tests/pose_send/flights). --format,
// the messages, detection, --aircraft and the tests that hold for every format take it from
// there. A table dialect is its TableDialect (TableDialects.cpp) and a row here that reads
// tables with it.
#include "FlightFormats.h"

#include <algorithm>

#include "AsciiText.h"
#include "FitReader.h"
#include "GpxReader.h"
#include "IgcReader.h"
#include "KmlReader.h"
#include "KmzReader.h"
#include "NmeaReader.h"
#include "OpenSkyReader.h"
#include "PoseSendError.h"
#include "ReadsbTraceReader.h"
#include "SbsReader.h"
#include "TableDialects.h"
#include "TableReader.h"
#include "TcxReader.h"

namespace posesend {

namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

bool IsXml(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<';
}

// The local name of the root element of an XML text, from its first few KiB: after the
// declaration, comments, processing instructions and a document type.
std::string_view XmlRootName(std::string_view text) {
    text = text.substr(0, 65536);
    std::size_t at = 0;
    while (true) {
        at = text.find('<', at);
        if (at == std::string_view::npos || at + 1 >= text.size()) {
            return {};
        }
        std::string_view rest = text.substr(at);
        if (rest.starts_with("<?") || rest.starts_with("<!--") || rest.starts_with("<!")) {
            std::string_view close = rest.starts_with("<?")     ? "?>"
                                     : rest.starts_with("<!--") ? "-->"
                                                                : ">";
            std::size_t end = rest.find(close);
            if (end == std::string_view::npos) {
                return {};
            }
            at += end + close.size();
            continue;
        }
        std::size_t end = rest.find_first_of(" \t\r\n/>", 1);
        std::string_view name = rest.substr(1, end == std::string_view::npos ? end : end - 1);
        std::size_t colon = name.find(':');
        return colon == std::string_view::npos ? name : name.substr(colon + 1);
    }
}

// XML of this root is this format; other XML and other text are if the name says so.
FormatMatch XmlRooted(std::string_view text, std::string_view root) {
    return IsXml(text) && XmlRootName(text) == root ? FormatMatch::signature : FormatMatch::ifNamed;
}

// Text that is not XML: `looks` tells it, else the name does.
FormatMatch TextLooking(std::string_view text, bool looks, FormatMatch otherwise) {
    return IsXml(text) ? FormatMatch::no : looks ? FormatMatch::content : otherwise;
}

FormatMatch DetectGpx(std::string_view text) {
    if (!IsXml(text)) {
        return FormatMatch::ifNamed;
    }
    // XML whose root no format claims is GPX, unless its name asks for another.
    return XmlRootName(text) == "gpx" ? FormatMatch::signature : FormatMatch::fallback;
}

FormatMatch DetectIgc(std::string_view text) {
    return IsXml(text)          ? FormatMatch::no
           : LooksLikeIgc(text) ? FormatMatch::shape
                                : FormatMatch::ifNamed;
}

// A format of bytes whose files have `magic` at `offset`; nothing else is, whatever its name.
FormatMatch MagicAt(std::string_view head, std::size_t offset, std::string_view magic) {
    return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic
               ? FormatMatch::signature
               : FormatMatch::no;
}

FormatMatch DetectZip(std::string_view head) {
    // A zip's local file header, or the end of an empty zip.
    if (head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06")) {
        return FormatMatch::signature;
    }
    return IsXml(head) ? FormatMatch::no : FormatMatch::ifNamed;
}

template <const TableDialect& dialect>
FormatMatch DetectDialect(std::string_view text) {
    return ShowsTableDialect(text, dialect) ? FormatMatch::content : FormatMatch::no;
}

template <const TableDialect* dialect>
ReadResult ReadTableOf(std::string_view text, FormatContext& /*context*/) {
    return ReadTable(text, dialect);
}

// A reader of the data alone (text or bytes).
template <ReadResult (*reader)(std::string_view)>
ReadResult ReadAlone(std::string_view text, FormatContext& /*context*/) {
    return reader(text);
}

template <ReadResult (*reader)(std::string_view, const std::string&)>
ReadResult ReadAircraft(std::string_view text, FormatContext& context) {
    return reader(text, context.aircraft);
}

// Short names for the matches in the rows below (GCC 10, which builds the released pose-send,
// has no `using enum`).
constexpr FormatMatch no = FormatMatch::no;
constexpr FormatMatch ifNamed = FormatMatch::ifNamed;

const FormatDescriptor kFormats[] = {
    {.name = "table",
     .description = "a table",
     .input = FormatInput::text,
     .detect = [](std::string_view) { return no; },  // what nothing else fits
     .read = ReadTableOf<nullptr>,
     .sample = "csv-repeated-times.csv"},
    {.name = "GPX",
     .description = "a GPX file",
     .endings = ".gpx",
     .input = FormatInput::text,
     .detect = DetectGpx,
     .read = ReadAlone<ReadGpx>,
     .sample = "gpx-1.1.gpx"},
    {.name = "IGC",
     .description = "an IGC log",
     .endings = ".igc",
     .input = FormatInput::text,
     .detect = DetectIgc,
     .read = ReadAlone<ReadIgc>,
     .sample = "igc-new-date.igc"},
    {.name = "KML",
     .description = "a KML file",
     .endings = ".kml",
     .input = FormatInput::text,
     .detect = [](std::string_view text) { return XmlRooted(text, "kml"); },
     .read = ReadAlone<ReadKml>,
     .sample = "kml-track-interleaved.kml"},
    {.name = "KMZ",
     .description = "a KMZ file",
     .endings = ".kmz",
     .input = FormatInput::bytes,
     .detect = DetectZip,
     .read = ReadKmz,
     .sample = "kmz-climb-east.kmz"},
    {.name = "TCX",
     .description = "a TCX file",
     .endings = ".tcx",
     .input = FormatInput::text,
     .detect = [](std::string_view text) { return XmlRooted(text, "TrainingCenterDatabase"); },
     .read = ReadAlone<ReadTcx>,
     .sample = "tcx-activity.tcx"},
    {.name = "NMEA",
     .description = "an NMEA log",
     .endings = ".nmea",
     .input = FormatInput::text,
     .detect =
         [](std::string_view text) { return TextLooking(text, LooksLikeNmea(text), ifNamed); },
     .read = ReadAlone<ReadNmea>,
     .sample = "nmea-new-year.nmea"},
    {.name = "Flightradar24",
     .description = "a Flightradar24 export",
     .input = FormatInput::text,
     .detect = DetectDialect<kFlightradar24Csv>,
     .read = ReadTableOf<&kFlightradar24Csv>,
     .sample = "fr24-export.csv"},
    {.name = "ForeFlight",
     .description = "a ForeFlight track log",
     .input = FormatInput::text,
     .detect = DetectDialect<kForeFlightCsv>,
     .read = ReadTableOf<&kForeFlightCsv>,
     .sample = "foreflight-track.csv"},
    {.name = "Garmin",
     .description = "a Garmin avionics log",
     .input = FormatInput::text,
     .detect = DetectDialect<kGarminLog>,
     .read = ReadTableOf<&kGarminLog>,
     .sample = "garmin-g1000.csv"},
    {.name = "X-Plane-Data",
     .description = "an X-Plane Data.txt",
     .input = FormatInput::text,
     .detect = DetectDialect<kXPlaneDataTxt>,
     .read = ReadTableOf<&kXPlaneDataTxt>,
     .sample = "xplane-data.txt"},
    {.name = "readsb",
     .description = "a readsb trace",
     .input = FormatInput::text,
     .detect = [](std::string_view text) { return TextLooking(text, LooksLikeJson(text), no); },
     .read = ReadAircraft<ReadReadsbTrace>,
     .severalAircraft = true,
     .sample = "readsb-trace-short-entries.json"},
    {.name = "OpenSky",
     .description = "OpenSky state vectors",
     .input = FormatInput::text,
     .detect = [](std::string_view text) { return TextLooking(text, LooksLikeOpenSky(text), no); },
     .read = ReadAircraft<ReadOpenSky>,
     .severalAircraft = true,
     .sample = "opensky-one-aircraft.csv"},
    {.name = "SBS-1",
     .description = "an SBS-1 log",
     .input = FormatInput::text,
     .detect = [](std::string_view text) { return TextLooking(text, LooksLikeSbs(text), no); },
     .read = ReadAircraft<ReadSbs>,
     .severalAircraft = true,
     .sample = "sbs1-one-aircraft.sbs"},
    {.name = "FIT",
     .description = "a FIT file",
     .endings = ".fit",
     .input = FormatInput::bytes,
     // Named .fit without the magic: damaged, as the reader says.
     .detect = [](std::string_view head) { return std::max(MagicAt(head, 8, ".FIT"), ifNamed); },
     .read = ReadAlone<ReadFit>,
     .sample = "fit-climb-east.fit"},
};

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           SameIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

bool NamedFor(const FormatDescriptor& format, std::string_view path) {
    std::string_view endings = format.endings;
    while (!endings.empty()) {
        std::size_t blank = endings.find(' ');
        if (EndsWith(path, endings.substr(0, blank))) {
            return true;
        }
        endings = blank == std::string_view::npos ? std::string_view() : endings.substr(blank + 1);
    }
    return false;
}

// The format of `input` the data tells: the strongest match of its contents, else its name,
// else a fallback; none when nothing fits.
std::optional<FlightFormat> Detect(FormatInput input, std::string_view data,
                                   std::string_view path) {
    FlightFormat best = nullptr;
    FormatMatch bestMatch = FormatMatch::ifNamed;
    FlightFormat named = nullptr;
    FlightFormat fallback = nullptr;
    for (const FormatDescriptor& format : kFormats) {
        if (format.input != input) {
            continue;
        }
        FormatMatch match = format.detect(data);
        if (match > bestMatch && match >= FormatMatch::shape) {
            best = &format;
            bestMatch = match;
        }
        if (!named && match >= FormatMatch::ifNamed && NamedFor(format, path)) {
            named = &format;
        }
        if (!fallback && match == FormatMatch::fallback) {
            fallback = &format;
        }
    }
    if (FlightFormat chosen = best ? best : named ? named : fallback) {
        return chosen;
    }
    return std::nullopt;
}

}  // namespace

std::span<const FormatDescriptor> FlightFormats() {
    return kFormats;
}

FlightFormat TableFormat() {
    return &kFormats[0];
}

std::string_view FlightFormatName(FlightFormat format) {
    return format ? format->name : "unknown";
}

std::optional<FlightFormat> FlightFormatNamed(std::string_view name) {
    for (const FormatDescriptor& format : kFormats) {
        if (SameIgnoringCase(format.name, name)) {
            return &format;
        }
    }
    return std::nullopt;
}

std::string FlightFormatNames() {
    std::string names;
    for (const FormatDescriptor& format : kFormats) {
        names += (names.empty() ? "" : ", ") + std::string(format.name);
    }
    return names;
}

std::optional<FlightFormat> DetectBytesFormat(std::string_view head, std::string_view path) {
    return Detect(FormatInput::bytes, head.substr(0, kFormatHeadBytes), path);
}

FlightFormat DetectTextFormat(std::string_view text, std::string_view path) {
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return Detect(FormatInput::text, text, path).value_or(TableFormat());
}

FlightFormat DetectFormat(std::string_view bytes, std::string_view path) {
    if (std::optional<FlightFormat> format = DetectBytesFormat(bytes, path)) {
        return *format;
    }
    return DetectTextFormat(bytes, path);
}

void CheckAircraftOption(FlightFormat format, const std::string& sourceName,
                         const std::string& aircraft) {
    if (aircraft.empty() || format->severalAircraft) {
        return;
    }
    std::string several;
    for (const FormatDescriptor& other : kFormats) {
        if (other.severalAircraft) {
            several += (several.empty() ? "" : ", ") + std::string(other.description);
        }
    }
    throw PoseSendError(PoseSendError::Kind::input,
                        sourceName + ": --aircraft picks an aircraft of an ADS-B file (" + several +
                            "); this file is none");
}

}  // namespace posesend
