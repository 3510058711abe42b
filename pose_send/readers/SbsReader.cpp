/*
 * Reads comma-separated SBS-1 messages, gathers them by aircraft and records the positions of the
 * chosen one. Positions and tracks arrive in separate messages, so the main loop stores fixes in
 * the fleet and type 4 tracks in a parallel list that shares the fleet's indices. After the last
 * line an aircraft is chosen, its tracks are sorted by time, and each fix takes the nearest one.
 * The line parser stands apart from this: it handles one line with no memory of earlier ones.
 */
#include "SbsReader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "AdsbTracks.h"
#include "AsciiText.h"
#include "TimeText.h"

namespace posesend {

namespace {

// Places in a message counted from 0, where place 0 holds the message kind. The last one used is
// 21, hence a count of 22.
enum Field {
    kType = 1,
    kHex = 4,
    kDate = 6,
    kTime = 7,
    kCallsign = 10,
    kAltitude = 11,
    kTrack = 13,
    kLatitude = 14,
    kLongitude = 15,
    kOnGround = 21,
    kFieldCount = 22,
};

// Through the first date and time: decoders that leave the rest empty may stop there.
constexpr std::size_t kLeastFields = kTime + 1;

// Known kinds that carry nothing for this reader; they are passed over without an error.
constexpr std::array<std::string_view, 5> kOtherMessages = {"SEL", "ID", "AIR", "STA", "CLK"};

// A number field: none when empty, an error when it is not a number.
bool OptionalNumber(std::string_view text, const char* name, std::optional<double>& value,
                    std::string& error) {
    text = Trimmed(text);
    if (text.empty()) {
        // An empty field succeeds and leaves `value` unset; `error` is written only when false is
        // returned.
        return true;
    }
    ParsedNumber number = ParseNumber(text);
    if (number.status != NumberStatus::ok) {
        error = std::string("the ") + name + ": " + DescribeNumberProblem(text, number.status);
        return false;
    }
    value = number.value;
    return true;
}

struct Velocity {
    double time;
    double track;
};

using Fields = std::array<std::string_view, kFieldCount>;

// The type, the address and the time of a message into `message`; why they are bad, or "".
std::string ReadIdentity(const Fields& fields, SbsMessage& message) {
    std::string_view type = Trimmed(fields[kType]);
    // Requiring a single digit from 1 to 8 is what makes the subtraction below a valid conversion.
    if (type.size() != 1 || type[0] < '1' || type[0] > '8') {
        return "the transmission type " + Quoted(type) + " is not 1 to 8";
    }
    message.type = type[0] - '0';
    std::string_view hex = Trimmed(fields[kHex]);
    // A "~" marks an address that is not an ICAO one (TIS-B), as some decoders write it.
    std::string_view digits = hex.starts_with('~') ? hex.substr(1) : hex;
    // The length test is needed as well, because all_of is true for an empty range.
    if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            c = Lower(c);
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        })) {
        return "the aircraft's address " + Quoted(hex) + " is not six hex digits";
    }
    // The "~" stays in the address, so such an aircraft is kept apart from an ICAO one with the
    // same digits.
    for (char c : hex) {
        message.address += Lower(c);
    }
    std::string date(Trimmed(fields[kDate]));
    // Builds the ISO form that the parser takes: "2024/05/01" and "12:00:00.123" become
    // "2024-05-01T12:00:00.123".
    std::replace(date.begin(), date.end(), '/', '-');
    std::optional<double> time = ParseIsoDateTime(date + "T" + std::string(Trimmed(fields[kTime])));
    if (!time) {
        return "the date and time generated " + Quoted(fields[kDate]) + " " +
               Quoted(fields[kTime]) + " are not a date as 2024/05/01 and a time as " +
               "12:00:00.123";
    }
    message.time = *time;
    return {};
}

// The numbers of a message into `message`; why one is bad, or "".
std::string ReadNumbers(const Fields& fields, SbsMessage& message) {
    std::string error;
    if (!OptionalNumber(fields[kAltitude], "altitude", message.altitude, error) ||
        !OptionalNumber(fields[kTrack], "track", message.track, error) ||
        !OptionalNumber(fields[kLatitude], "latitude", message.latitude, error) ||
        !OptionalNumber(fields[kLongitude], "longitude", message.longitude, error)) {
        return error;
    }
    // From here on, a latitude implies a longitude; ReadSbs relies on this when it tests the
    // latitude alone.
    if (message.latitude.has_value() != message.longitude.has_value()) {
        return "a position with only one of latitude and longitude";
    }
    if (message.latitude && !(*message.latitude >= -90 && *message.latitude <= 90)) {
        return "the latitude " + std::string(Trimmed(fields[kLatitude])) + " is outside -90 to 90";
    }
    if (message.longitude && !(*message.longitude >= -180 && *message.longitude <= 180)) {
        return "the longitude " + std::string(Trimmed(fields[kLongitude])) +
               " is outside -180 to 180";
    }
    if (message.track && !(*message.track >= 0 && *message.track <= 360)) {
        return "the track " + std::string(Trimmed(fields[kTrack])) + " is outside 0 to 360 degrees";
    }
    return {};
}

}  // namespace

// There are three outcomes: a message, an error, or neither for a blank line or a kind that is
// passed over. Callers must test the error first and then whether there is a message.
SbsLine ParseSbsLine(std::string_view line) {
    SbsLine parsed;
    line = Trimmed(line);
    if (line.empty()) {
        return parsed;
    }
    Fields fields{};
    std::size_t count = 0;
    // Stops after 22 fields and ignores what follows. A shorter line leaves the remaining views
    // empty, which later read as missing values.
    for (std::size_t at = 0; count < kFieldCount;) {
        std::size_t comma = line.find(',', at);
        fields[count++] =
            line.substr(at, comma == std::string_view::npos ? line.size() - at : comma - at);
        if (comma == std::string_view::npos) {
            break;
        }
        at = comma + 1;
    }
    std::string_view kind = Trimmed(fields[0]);
    if (std::find(kOtherMessages.begin(), kOtherMessages.end(), kind) != kOtherMessages.end()) {
        return parsed;
    }
    if (kind != "MSG") {
        parsed.error = Quoted(line.substr(0, 40)) + " is not an SBS-1 message (MSG,...)";
        return parsed;
    }
    if (count < kLeastFields) {
        parsed.error = "an SBS-1 message with " + std::to_string(count) +
                       " fields; it needs at least " + std::to_string(kLeastFields) +
                       ", through the date and time generated";
        return parsed;
    }
    SbsMessage message;
    parsed.error = ReadIdentity(fields, message);
    // The numbers are read only after a good identity, so its error is not overwritten.
    if (parsed.error.empty()) {
        parsed.error = ReadNumbers(fields, message);
    }
    if (!parsed.error.empty()) {
        return parsed;
    }
    message.callsign = std::string(Trimmed(fields[kCallsign]));
    std::string_view ground = Trimmed(fields[kOnGround]);
    message.onGround = ground == "-1" || ground == "1";
    parsed.message = std::move(message);
    return parsed;
}

bool LooksLikeSbs(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    // Without a line break, find gives npos; the count is then huge and substr cuts it to the rest
    // of the text.
    std::string_view line = text.substr(first, text.find('\n', first) - first);
    if (line.starts_with("MSG,")) {
        return true;
    }
    return std::any_of(kOtherMessages.begin(), kOtherMessages.end(), [&](std::string_view kind) {
        // The comma must follow directly, so "AIRPORT" is not taken for "AIR". The size test comes
        // first to keep the index in range.
        return line.starts_with(kind) && line.size() > kind.size() && line[kind.size()] == ',';
    });
}

ReadResult ReadSbs(std::string_view text, const std::string& aircraft) {
    ReadResult result;
    AdsbFleet fleet(result);
    // Type 4 messages per aircraft, by its index in the fleet.
    std::vector<std::vector<Velocity>> velocities;
    int lineNumber = 0;
    for (std::size_t at = 0; at < text.size() && !result.tooManyErrors();) {
        std::size_t end = text.find('\n', at);
        std::string_view line =
            text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNumber;
        SbsLine parsed = ParseSbsLine(line);
        if (!parsed.error.empty()) {
            result.error(lineNumber, parsed.error);
            continue;
        }
        if (!parsed.message) {
            continue;
        }
        const SbsMessage& message = *parsed.message;
        AdsbAircraft& plane = fleet.aircraft(message.address);
        // Any message type may bring the callsign; an empty one does not erase what is known.
        if (!message.callsign.empty()) {
            plane.callsign = message.callsign;
        }
        // The fleet's aircraft lie in one contiguous array, so the pointer difference is the
        // index.
        auto index = static_cast<std::size_t>(&plane - fleet.all().data());
        // Grown for every message, not just type 4, because the list of the chosen aircraft is
        // indexed further down without a bounds check.
        if (velocities.size() <= index) {
            velocities.resize(index + 1);
        }
        if (message.type == 4 && message.track) {
            velocities[index].push_back({message.time, *message.track});
        }
        bool position = message.type == 2 || message.type == 3;
        if (!position || !message.latitude) {
            continue;
        }
        AdsbFix fix;
        fix.line = lineNumber;
        fix.time = message.time;
        fix.latitude = *message.latitude;
        fix.longitude = *message.longitude;
        // Whether the fix is on the ground follows from the message type, not from
        // message.onGround.
        fix.onGround = message.type == 2;
        if (message.altitude) {
            fix.pressureAltitude = *message.altitude * kMetresPerFoot;
        }
        // When the fleet refuses to go on, reading ends, but the choice below is still made from
        // what was gathered.
        if (!fleet.add(plane, fix)) {
            break;
        }
    }
    const AdsbAircraft* chosen = ChooseReadAircraft(fleet, aircraft, result);
    if (chosen == nullptr) {
        return result;
    }
    // Each position takes the track of the type 4 message nearest to it in time.
    AdsbAircraft joined = *chosen;
    std::vector<Velocity>& tracks =
        velocities[static_cast<std::size_t>(chosen - fleet.all().data())];
    // lower_bound needs ascending times, and the messages may be out of order. The stable sort
    // keeps tracks of equal time in the order they were read.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const Velocity& a, const Velocity& b) { return a.time < b.time; });
    // With no tracks there is no neighbour to point at, and the fixes stay as they are.
    if (!tracks.empty()) {
        for (AdsbFix& fix : joined.fixes) {
            auto after = std::lower_bound(
                tracks.begin(), tracks.end(), fix.time,
                [](const Velocity& velocity, double time) { return velocity.time < time; });
            auto nearest = after;
            // `after` is the first track not earlier than the fix, so the nearest is either it or
            // the one before; a tie goes to the earlier. With tracks at 10 and 14, a fix at 12
            // takes the one at 10 and a fix at 13 the one at 14. Beyond either end the outermost
            // track is used, however far away it is.
            if (after == tracks.end() || (after != tracks.begin() &&
                                          fix.time - (after - 1)->time <= after->time - fix.time)) {
                nearest = after - 1;
            }
            fix.track = nearest->track;
        }
    }
    RecordAircraft(joined, false, result);
    return result;
}

}  // namespace posesend
