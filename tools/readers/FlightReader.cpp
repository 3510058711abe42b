#include "FlightReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "GpxReader.h"
#include "IgcReader.h"
#include "NmeaReader.h"
#include "PoseSendError.h"
#include "TableReader.h"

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

FlightFormat DetectFormat(std::string_view text, std::string_view path) {
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '<') {
        return FlightFormat::gpx;
    }
    if (LooksLikeNmea(text)) {
        return FlightFormat::nmea;
    }
    if (const TableDialect* dialect = FindTableDialect(text)) {
        for (const DialectFormat& known : kDialectFormats) {
            if (known.dialect == dialect) {
                return known.format;
            }
        }
    }
    if (first != std::string_view::npos && text[first] == 'A' &&
        (text.find("\nB") != std::string_view::npos ||
         text.find("\nH") != std::string_view::npos)) {
        return FlightFormat::igc;
    }
    if (first != std::string_view::npos &&
        (text.substr(first).starts_with("HF") || text.find("\nHFDTE") != std::string_view::npos) &&
        text.find("\nB") != std::string_view::npos) {
        return FlightFormat::igc;
    }
    if (EndsWith(path, ".gpx")) {
        return FlightFormat::gpx;
    }
    if (EndsWith(path, ".igc")) {
        return FlightFormat::igc;
    }
    if (EndsWith(path, ".nmea")) {
        return FlightFormat::nmea;
    }
    return FlightFormat::table;
}

LoadedFlight ParseFlight(std::string_view text, const std::string& sourceName,
                         std::string_view path) {
    LoadedFlight flight;
    flight.format = DetectFormat(text, path);
    if (text.starts_with(kByteOrderMark) && flight.format != FlightFormat::gpx) {
        text.remove_prefix(kByteOrderMark.size());  // the XML parser reads the mark itself
    }
    ReadResult result = flight.format == FlightFormat::gpx   ? ReadGpx(text)
                        : flight.format == FlightFormat::igc ? ReadIgc(text)
                        : flight.format == FlightFormat::nmea
                            ? ReadNmea(text)
                            : ReadTable(text, DialectOf(flight.format));
    std::string errors;
    for (const Problem& problem : result.problems) {
        if (problem.severity == Problem::Severity::error) {
            // Every error on a line of its own, each with the program's name as the first has.
            errors += (errors.empty() ? "" : "\npose-send: ") + Where(sourceName, problem);
        } else {
            flight.warnings.push_back(Where(sourceName, problem));
        }
    }
    if (!errors.empty()) {
        throw PoseSendError(PoseSendError::Kind::input, errors);
    }
    flight.recording = std::move(result.recording);
    return flight;
}

LoadedFlight ReadFlight(const std::string& path) {
    bool fromStdin = path == "-";
    std::string sourceName = fromStdin ? "stdin" : path;
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> opened;
    std::FILE* file = stdin;
    if (!fromStdin) {
        opened.reset(std::fopen(path.c_str(), "rb"));
        if (!opened) {
            throw PoseSendError(PoseSendError::Kind::failure,
                                "cannot open \"" + path + "\": " + std::strerror(errno));
        }
        file = opened.get();
    }

    std::string text;
    // A file's size, when it has one, so that a big file is read without growing the text.
    if (!fromStdin && std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        std::rewind(file);
        if (size > 0) {
            text.reserve(static_cast<std::size_t>(size));
        }
    }
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
    }
    if (std::ferror(file)) {
        throw PoseSendError(PoseSendError::Kind::failure,
                            "cannot read \"" + sourceName + "\": " + std::strerror(errno));
    }
    return ParseFlight(text, sourceName, fromStdin ? std::string_view() : path);
}

}  // namespace posesend
