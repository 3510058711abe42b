// The flight file formats pose-send reads, one descriptor each: how --format names it, how its
// files are told, what its reader takes. Detection, the names in messages, --format and
// --aircraft all go through this registry, so that a format is one row of it (FlightFormats.cpp
// says how to add one).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Recording.h"

namespace posesend {

// How well a file's first bytes or text fit a format, weakest first. Detection takes the
// strongest of `shape` and above; failing that, the format the file's name ending gives, if it
// fits at least `ifNamed`; failing that, the first `fallback`; else a table.
enum class FormatMatch {
    no,         // it is not this format, whatever its name says
    ifNamed,    // nothing says it is, nothing rules it out: the name decides
    fallback,   // the format of its kind with nothing better (XML of an unknown root: GPX)
    shape,      // its lines have the format's shapes (IGC's records)
    content,    // its first lines are the format's own (a header, a sentence, a JSON object)
    signature,  // its first bytes are the format's magic (a zip, an XML root element)
};

// What a format's reader takes: the file's bytes once gzip is undone, or text that TextInput
// has checked (no NUL, within the input limits, UTF-16 made UTF-8).
enum class FormatInput { text, bytes };

// What a reader is given beside its data.
struct FormatContext {
    // Starts every message: "flight.csv". A reader of an archive adds its member, as in
    // "flight.kmz:doc.kml", for the messages of the member's problems.
    std::string sourceName;
    // --aircraft: the aircraft to pick, for a format of several aircraft; else empty.
    std::string aircraft;
};

struct FormatDescriptor {
    std::string_view name = {};  // as --format takes it, in any case, and as messages show it
    // Of its files, as messages describe them: "an SBS-1 log".
    std::string_view description = {};
    // The endings, lower case and separated by blanks, of the file names that tell it when the
    // contents do not (".kml"); empty for none.
    std::string_view endings = {};
    FormatInput input = FormatInput::text;
    // On the first kFormatHeadBytes of the file (fewer when it is shorter) for a format of
    // bytes, before any of it is taken as text; on the whole text, after its byte-order mark,
    // for a format of text.
    FormatMatch (*detect)(std::string_view data) = nullptr;
    ReadResult (*read)(std::string_view data, FormatContext& context) = nullptr;
    // Holds several aircraft, of which --aircraft picks one (the ADS-B formats).
    bool severalAircraft = false;
    // A small file of the format, three fixes or more, among the test flights: the tests that
    // hold for every format read it.
    std::string_view sample = {};
};

// A format: its descriptor in the registry, which lives as long as the program.
using FlightFormat = const FormatDescriptor*;

// What a format of bytes sees of a file to be told by.
inline constexpr std::size_t kFormatHeadBytes = 64;

// Every format, in the order messages list them; a table first.
std::span<const FormatDescriptor> FlightFormats();

// The plain table, the format of a file that nothing else fits.
FlightFormat TableFormat();

// "KML"; "unknown" for none.
std::string_view FlightFormatName(FlightFormat format);
// The format named so, whatever the case; none for a name no format has.
std::optional<FlightFormat> FlightFormatNamed(std::string_view name);
// "table, GPX, IGC, ...": every format's name, in one line.
std::string FlightFormatNames();

// The format of bytes that the first bytes of a file tell (its signature, or a name ending
// that they do not rule out); none when the file is text, or of no format of bytes.
std::optional<FlightFormat> DetectBytesFormat(std::string_view head, std::string_view path);
// The format of text that a file's text tells, by its contents and then by its name.
FlightFormat DetectTextFormat(std::string_view text, std::string_view path);
// Either: the format a whole file, as its bytes, tells.
FlightFormat DetectFormat(std::string_view bytes, std::string_view path);

// Throws PoseSendError (input) when --aircraft is given for a format that holds one aircraft.
void CheckAircraftOption(FlightFormat format, const std::string& sourceName,
                         const std::string& aircraft);

}  // namespace posesend
