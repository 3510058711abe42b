/*
 * Loads a recorded flight from memory or from a file or standard input. Both ways push the bytes
 * through Gunzip into TextInput and then share ParseText, which detects the format, runs the
 * reader for it and sorts the problems found. Errors are joined into one exception, while warnings
 * travel with the recording. The table dialects are tied to their formats in one list, used both
 * to detect a format and to read it.
 */
#include "FlightReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "GpxReader.h"
#include "Gunzip.h"
#include "IgcReader.h"
#include "InputFile.h"
#include "NmeaReader.h"
#include "OpenSkyReader.h"
#include "PoseSendError.h"
#include "ReadsbTraceReader.h"
#include "SbsReader.h"
#include "TableReader.h"
#include "TextInput.h"

namespace posesend {

namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// Only `text` is folded to lower case, and only its ASCII letters, so `suffix` has to be given in
// lower case: "FLIGHT.GPX" ends with ".gpx".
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
// A new dialect needs its row here. Without one, DetectFormat finds the dialect but no format for
// it and goes on to the later tests, and DialectOf returns null.
constexpr DialectFormat kDialectFormats[] = {
    {FlightFormat::flightradar24Csv, &kFlightradar24Csv},
    {FlightFormat::foreFlightCsv, &kForeFlightCsv},
    {FlightFormat::garminLog, &kGarminLog},
    {FlightFormat::xPlaneDataTxt, &kXPlaneDataTxt},
};

// Null for a format with no row, the plain table among them; ReadAs passes that on to ReadTable.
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

// The first test that fits wins, so the order is part of the result: a text that would pass two of
// them gets the format of the earlier one. File names are looked at only after every test of the
// contents has failed.
FlightFormat DetectFormat(std::string_view text, std::string_view path) {
    if (text.starts_with(kByteOrderMark)) {
        // This shortens the local view only; ReadAs gets the text with the mark still in front, if
        // it was there.
        text.remove_prefix(kByteOrderMark.size());
    }
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '<') {
        return FlightFormat::gpx;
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

namespace {

bool IsAdsb(FlightFormat format) {
    return format == FlightFormat::readsbTrace || format == FlightFormat::openSky ||
           format == FlightFormat::sbs;
}

ReadResult ReadAs(FlightFormat format, std::string_view text, const std::string& aircraft) {
    switch (format) {
        case FlightFormat::gpx:
            return ReadGpx(text);
        case FlightFormat::igc:
            return ReadIgc(text);
        case FlightFormat::readsbTrace:
            return ReadReadsbTrace(text, aircraft);
        case FlightFormat::openSky:
            return ReadOpenSky(text, aircraft);
        case FlightFormat::sbs:
            return ReadSbs(text, aircraft);
        case FlightFormat::nmea:
            return ReadNmea(text);
        case FlightFormat::table:
        case FlightFormat::flightradar24Csv:
        case FlightFormat::foreFlightCsv:
        case FlightFormat::garminLog:
        case FlightFormat::xPlaneDataTxt:
            break;
    }
    // The plain table and its dialects share one reader and differ only in the dialect passed.
    return ReadTable(text, DialectOf(format));
}

// `text` as TextInput gives it.
LoadedFlight ParseText(std::string_view text, const std::string& sourceName, std::string_view path,
                       const std::string& aircraft) {
    LoadedFlight flight;
    flight.format = DetectFormat(text, path);
    // Checked before reading, because ReadAs would drop `aircraft` without a word for the other
    // formats.
    if (!aircraft.empty() && !IsAdsb(flight.format)) {
        throw PoseSendError(PoseSendError::Kind::input,
                            sourceName +
                                ": --aircraft picks an aircraft of an ADS-B file (a readsb "
                                "trace, OpenSky state vectors, an SBS-1 log); this file is none");
    }
    ReadResult result = ReadAs(flight.format, text, aircraft);
    std::string errors;
    for (const Problem& problem : result.problems) {
        if (problem.severity == Problem::Severity::error) {
            // Every error on a line of its own, each with the program's name as the first has.
            errors += (errors.empty() ? "" : "\npose-send: ") + Where(sourceName, problem);
        } else {
            flight.warnings.push_back(Where(sourceName, problem));
        }
    }
    // Thrown only after the loop, so that the user sees every error the reader noted at once. The
    // warnings gathered so far go down with `flight`.
    if (!errors.empty()) {
        throw PoseSendError(PoseSendError::Kind::input, errors);
    }
    flight.recording = std::move(result.recording);
    return flight;
}

}  // namespace

LoadedFlight ParseFlight(std::string_view bytes, const std::string& sourceName,
                         std::string_view path, const std::string& aircraft) {
    TextInput input(sourceName);
    Gunzip unpacked(sourceName, [&](std::string_view text) { input.append(text); });
    unpacked.append(bytes);
    // Gunzip is finished before TextInput, as it is the one that feeds it.
    unpacked.finish();
    return ParseText(input.finish(), sourceName, path, aircraft);
}

LoadedFlight ReadFlight(const std::string& path, const std::string& aircraft) {
    bool fromStdin = path == "-";
    std::string sourceName = fromStdin ? "stdin" : path;
    // Closes only a file opened here. Standard input goes into `file` alone, never into `opened`,
    // so it stays open on return and on a throw.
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
    // none): the text grows as it is read, and TextInput stops it at the limits.
    TextInput input(sourceName);
    Gunzip unpacked(sourceName, [&](std::string_view text) { input.append(text); });
    std::string chunk(65536, '\0');
    std::size_t got = 0;
    // fread returns 0 at the end of the file and on an error alike, so ferror has to tell them
    // apart afterwards; otherwise a file that broke off would pass for a whole one.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        unpacked.append(std::string_view(chunk.data(), got));
    }
    if (std::ferror(file)) {
        int error = errno;
        throw PoseSendError(PoseSendError::Kind::failure,
                            "cannot read \"" + sourceName + "\": " + std::strerror(error));
    }
    unpacked.finish();
    // Standard input has no file name, so an empty path leaves the decision to the contents alone.
    return ParseText(input.finish(), sourceName, fromStdin ? std::string_view() : path, aircraft);
}

}  // namespace posesend
