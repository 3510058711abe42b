#include "FlightReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "AsciiText.h"
#include "GpxReader.h"
#include "Gunzip.h"
#include "IgcReader.h"
#include "InputFile.h"
#include "InputLimits.h"
#include "KmlReader.h"
#include "KmzArchive.h"
#include "NmeaReader.h"
#include "OpenSkyReader.h"
#include "PoseSendError.h"
#include "ReadsbTraceReader.h"
#include "SbsReader.h"
#include "TableReader.h"
#include "TcxReader.h"
#include "TextInput.h"

namespace posesend {

namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

bool EndsWith(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

// The table dialect of each format that is one.
struct DialectFormat {
    FlightFormat format;
    const TableDialect* dialect;
};
constexpr DialectFormat kDialectFormats[] = {
    {FlightFormat::flightradar24Csv, &kFlightradar24Csv},
    {FlightFormat::foreFlightCsv, &kForeFlightCsv},
    {FlightFormat::garminLog, &kGarminLog},
    {FlightFormat::xPlaneDataTxt, &kXPlaneDataTxt},
};

const TableDialect* DialectOf(FlightFormat format) {
    for (const DialectFormat& known : kDialectFormats) {
        if (known.format == format) {
            return known.dialect;
        }
    }
    return nullptr;
}

bool IsZip(std::string_view bytes) {
    // A zip's local file header, or the end of an empty zip.
    return bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06");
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

std::string Where(const std::string& sourceName, const Problem& problem) {
    std::string text = sourceName;
    if (problem.line > 0) {
        text += ':';
        text += std::to_string(problem.line);
    }
    text += ": ";
    text += problem.message;
    return text;
}

}  // namespace

std::string_view FlightFormatName(FlightFormat format) {
    for (const NamedFlightFormat& named : kFlightFormatNames) {
        if (named.format == format) {
            return named.name;
        }
    }
    return "unknown";
}

std::optional<FlightFormat> FlightFormatNamed(std::string_view name) {
    for (const NamedFlightFormat& named : kFlightFormatNames) {
        if (SameIgnoringCase(named.name, name)) {
            return named.format;
        }
    }
    return std::nullopt;
}

FlightFormat DetectFormat(std::string_view text, std::string_view path) {
    if (IsZip(text)) {
        return FlightFormat::kmz;
    }
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '<') {
        std::string_view root = XmlRootName(text);
        if (root == "kml") {
            return FlightFormat::kml;
        }
        if (root == "TrainingCenterDatabase") {
            return FlightFormat::tcx;
        }
        // Another root: the reader the name asks for names it.
        return root != "gpx" && EndsWith(path, ".kml")   ? FlightFormat::kml
               : root != "gpx" && EndsWith(path, ".tcx") ? FlightFormat::tcx
                                                         : FlightFormat::gpx;
    }
    if (LooksLikeNmea(text)) {
        return FlightFormat::nmea;
    }
    if (LooksLikeJson(text)) {
        return FlightFormat::readsbTrace;
    }
    if (LooksLikeSbs(text)) {
        return FlightFormat::sbs;
    }
    if (LooksLikeOpenSky(text)) {
        return FlightFormat::openSky;
    }
    if (const TableDialect* dialect = FindTableDialect(text)) {
        for (const DialectFormat& known : kDialectFormats) {
            if (known.dialect == dialect) {
                return known.format;
            }
        }
    }
    if (LooksLikeIgc(text)) {
        return FlightFormat::igc;
    }
    constexpr std::pair<std::string_view, FlightFormat> kNameEndings[] = {
        {".gpx", FlightFormat::gpx}, {".igc", FlightFormat::igc}, {".nmea", FlightFormat::nmea},
        {".kml", FlightFormat::kml}, {".kmz", FlightFormat::kmz}, {".tcx", FlightFormat::tcx},
    };
    for (const auto& [ending, format] : kNameEndings) {
        if (EndsWith(path, ending)) {
            return format;
        }
    }
    return FlightFormat::table;
}

namespace {

// --aircraft is for the ADS-B formats, whose files may hold several aircraft.
void CheckAircraftOption(FlightFormat format, const std::string& sourceName,
                         const std::string& aircraft) {
    if (!aircraft.empty() && format != FlightFormat::readsbTrace &&
        format != FlightFormat::openSky && format != FlightFormat::sbs) {
        throw PoseSendError(PoseSendError::Kind::input,
                            sourceName +
                                ": --aircraft picks an aircraft of an ADS-B file (a readsb "
                                "trace, OpenSky state vectors, an SBS-1 log); this file is none");
    }
}

// `text` as TextInput gives it, read as `format`. `sourceName` starts every message.
LoadedFlight ParseText(std::string_view text, const std::string& sourceName, FlightFormat format,
                       const std::string& aircraft = {}) {
    LoadedFlight flight;
    flight.format = format;
    flight.sourceName = sourceName;
    CheckAircraftOption(format, sourceName, aircraft);
    ReadResult result;
    switch (format) {
        case FlightFormat::gpx:
            result = ReadGpx(text);
            break;
        case FlightFormat::igc:
            result = ReadIgc(text);
            break;
        case FlightFormat::kml:
        case FlightFormat::kmz:
            result = ReadKml(text);
            break;
        case FlightFormat::tcx:
            result = ReadTcx(text);
            break;
        case FlightFormat::nmea:
            result = ReadNmea(text);
            break;
        case FlightFormat::readsbTrace:
            result = ReadReadsbTrace(text, aircraft);
            break;
        case FlightFormat::openSky:
            result = ReadOpenSky(text, aircraft);
            break;
        case FlightFormat::sbs:
            result = ReadSbs(text, aircraft);
            break;
        case FlightFormat::table:
        case FlightFormat::flightradar24Csv:
        case FlightFormat::foreFlightCsv:
        case FlightFormat::garminLog:
        case FlightFormat::xPlaneDataTxt:
            result = ReadTable(text, DialectOf(format));
            break;
    }
    std::string errors;
    for (const Problem& problem : result.problems) {
        if (problem.severity == Problem::Severity::error) {
            // Every error on a line of its own, each with the program's name as the first has.
            errors += (errors.empty() ? "" : "\npose-send: ") + Where(flight.sourceName, problem);
        } else {
            flight.warnings.push_back(Where(flight.sourceName, problem));
        }
    }
    if (!errors.empty()) {
        throw PoseSendError(PoseSendError::Kind::input, errors);
    }
    flight.recording = std::move(result.recording);
    return flight;
}

// The document of a KMZ archive, checked as the text of any file is, and named after both.
LoadedFlight ParseKmz(std::string_view archive, const std::string& sourceName) {
    KmzDocument document = UnpackKmz(archive);
    std::string source = document.name.empty() ? sourceName : sourceName + ":" + document.name;
    if (!document.error.empty()) {
        throw PoseSendError(PoseSendError::Kind::input, source + ": " + document.error);
    }
    TextInput input(source);
    input.append(document.text);
    document.text = std::string();
    return ParseText(input.finish(), source, FlightFormat::kmz);
}

LoadedFlight ParseTextOf(TextInput& input, const std::string& sourceName, std::string_view path,
                         std::optional<FlightFormat> forced, const std::string& aircraft) {
    std::string text = input.finish();
    FlightFormat format = forced.value_or(DetectFormat(text, path));
    if (format == FlightFormat::kmz) {
        CheckAircraftOption(format, sourceName, aircraft);
        return ParseKmz(text, sourceName);  // named .kmz, or forced, but not a zip
    }
    return ParseText(text, sourceName, format, aircraft);
}

}  // namespace

LoadedFlight ParseFlight(std::string_view bytes, const std::string& sourceName,
                         std::string_view path, std::optional<FlightFormat> forced,
                         const std::string& aircraft) {
    if (forced ? *forced == FlightFormat::kmz : IsZip(bytes)) {
        CheckAircraftOption(FlightFormat::kmz, sourceName, aircraft);
        return ParseKmz(bytes, sourceName);
    }
    TextInput input(sourceName);
    Gunzip unpacked(sourceName, [&](std::string_view text) { input.append(text); });
    unpacked.append(bytes);
    unpacked.finish();
    return ParseTextOf(input, sourceName, path, forced, aircraft);
}

LoadedFlight ReadFlight(const std::string& path, std::optional<FlightFormat> forced,
                        const std::string& aircraft) {
    bool fromStdin = path == "-";
    std::string sourceName = fromStdin ? "stdin" : path;
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> opened;
    std::FILE* file = nullptr;
    if (fromStdin) {
        file = StandardInput();
    } else {
        opened.reset(OpenInputFile(path));
        if (!opened) {
            throw PoseSendError(PoseSendError::Kind::failure,
                                "cannot open \"" + path + "\": " + std::strerror(errno));
        }
        file = opened.get();
    }

    // Nothing is sized from what the file claims (a directory's size is LONG_MAX, a device's
    // none): the text grows as it is read, and TextInput stops it at the limits. A zip (KMZ) is
    // binary: its bytes are kept as they are, bounded as text is, and its document becomes text
    // once unpacked. gzip-compressed text is unpacked as it is read.
    TextInput input(sourceName);
    Gunzip unpacked(sourceName, [&](std::string_view text) { input.append(text); });
    std::optional<std::string> archive;
    std::string chunk(65536, '\0');
    std::size_t got = 0;
    for (bool first = true; (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;
         first = false) {
        std::string_view bytes(chunk.data(), got);
        if (first && (forced ? *forced == FlightFormat::kmz : IsZip(bytes))) {
            archive.emplace();
        }
        if (!archive) {
            unpacked.append(bytes);
        } else if (archive->size() + got > ActiveInputLimits().textBytes) {
            throw PoseSendError(PoseSendError::Kind::input,
                                sourceName + ": " + TooMuchTextMessage());
        } else {
            archive->append(bytes);
        }
    }
    if (std::ferror(file)) {
        int error = errno;
        throw PoseSendError(PoseSendError::Kind::failure,
                            "cannot read \"" + sourceName + "\": " + std::strerror(error));
    }
    if (archive) {
        CheckAircraftOption(FlightFormat::kmz, sourceName, aircraft);
        return ParseKmz(*archive, sourceName);
    }
    unpacked.finish();
    return ParseTextOf(input, sourceName, fromStdin ? std::string_view() : path, forced, aircraft);
}

}  // namespace posesend
