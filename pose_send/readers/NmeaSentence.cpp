/*
 * Reads one NMEA sentence into an NmeaSentence, keeping no state between calls. ParseNmeaSentence
 * checks the start and the checksum, splits the body at its commas and picks ReadRmc or ReadGga by
 * the type. Both test for a missing fix before they read values, and leave time and position to
 * ReadTimeAndPosition. Malformed input is returned as kind error with a message, not thrown, so a
 * caller must look at the kind before using the values.
 */
#include "NmeaSentence.h"

#include <array>

#include "PoseText.h"
#include "TimeText.h"

namespace posesend {

namespace {

// Sentences have at most 82 characters: a line of a million commas is not split further.
constexpr std::size_t kMaxFields = 40;

// "hhmmss" with an optional fraction: seconds since midnight.
std::optional<double> SecondOfDay(std::string_view text) {
    // The length test comes first because the digits are then read by index.
    if (text.size() < 6 || (text.size() > 6 && text[6] != '.')) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 6; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    auto pair = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    double fraction = 0;
    // A lone dot, as in "123519.", passes with a fraction of 0. Otherwise the parsed text starts
    // at the dot: "123519.25" gives ".25" and 43200 + 2100 + 19 + 0.25 = 45319.25.
    if (text.size() > 7) {
        ParsedNumber parsed = ParseNumber(text.substr(6));
        if (parsed.status != NumberStatus::ok || text[7] < '0' || text[7] > '9') {
            return std::nullopt;
        }
        fraction = parsed.value;
    }
    // Second 60 is let through for leap seconds, so the result can reach 86400 and more.
    if (pair(0) > 23 || pair(2) > 59 || pair(4) > 60) {
        return std::nullopt;
    }
    return pair(0) * 3600.0 + pair(2) * 60.0 + pair(4) + fraction;
}

// "ddmm.mmmm" (latitude, 2 degree digits) or "dddmm.mmmm" and its hemisphere.
std::optional<double> Angle(std::string_view text, std::string_view hemisphere,
                            std::size_t degreeDigits, char positive, char negative) {
    // Without a dot the minutes are whole, and the point counts as standing at the end of the
    // text.
    std::size_t point = text.find('.');
    if (point == std::string_view::npos) {
        point = text.size();
    }
    // Fixes the width before the dot, which also keeps the indexing below within the text.
    // "4807.038" with 2 degree digits has its dot at 4, and gives 48 + 7.038 / 60 = 48.1173.
    if (point != degreeDigits + 2 || hemisphere.size() != 1 ||
        (hemisphere[0] != positive && hemisphere[0] != negative)) {
        return std::nullopt;
    }
    int degrees = 0;
    for (std::size_t i = 0; i < degreeDigits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        degrees = degrees * 10 + (text[i] - '0');
    }
    std::string_view minuteText = text.substr(degreeDigits);
    ParsedNumber minutes = ParseNumber(minuteText);
    // The first character must be a digit, so that a sign inside the angle, as in "48-7.5", is
    // refused.
    if (minutes.status != NumberStatus::ok || minuteText[0] < '0' || minuteText[0] > '9' ||
        minutes.value >= 60) {
        return std::nullopt;
    }
    double value = degrees + minutes.value / 60;
    // The limit itself is allowed: "9000.00" passes, "9000.01" does not.
    if (value > (degreeDigits == 2 ? 90 : 180)) {
        return std::nullopt;
    }
    return hemisphere[0] == negative ? -value : value;
}

// Views into the sentence, with no copies. Entries from `size` on are empty views and the index is
// not checked, so readers test `size` before they rely on a field.
struct Fields {
    std::array<std::string_view, kMaxFields> at;
    std::size_t size = 0;
    std::string_view operator[](std::size_t i) const { return at[i]; }
};

// Empty fields keep their place: "a,,b" gives three. An empty body gives one empty field, so field
// 0 can be read in any case. What follows the last field there is room for is dropped.
Fields Split(std::string_view body) {
    Fields fields;
    std::size_t start = 0;
    while (fields.size < kMaxFields) {
        std::size_t comma = body.find(',', start);
        fields.at[fields.size++] = body.substr(start, comma - start);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return fields;
}

// Starts from a fresh sentence, so assigning the result over a half-filled one also clears its
// date, course and speed.
NmeaSentence Failed(std::string error) {
    NmeaSentence sentence;
    sentence.kind = NmeaSentence::Kind::error;
    sentence.error = std::move(error);
    return sentence;
}

// The time, then the position at `at`: the kind is set by the caller once both are read.
bool ReadTimeAndPosition(const Fields& fields, std::size_t at, NmeaSentence& sentence) {
    // Drops the talker, "GPRMC" to "RMC"; the address was checked to have 5 characters.
    std::string type(fields[0].substr(2));
    std::optional<double> second = SecondOfDay(fields[1]);
    if (!second) {
        sentence = Failed(type + " sentence: the time " + Quoted(fields[1]) + " is not hhmmss.ss");
        return false;
    }
    std::optional<double> latitude = Angle(fields[at], fields[at + 1], 2, 'N', 'S');
    std::optional<double> longitude = Angle(fields[at + 2], fields[at + 3], 3, 'E', 'W');
    if (!latitude) {
        sentence = Failed(type + " sentence: the latitude " +
                          Quoted(std::string(fields[at]) + "," + std::string(fields[at + 1])) +
                          " is not ddmm.mmmm and N or S");
        return false;
    }
    if (!longitude) {
        sentence = Failed(type + " sentence: the longitude " +
                          Quoted(std::string(fields[at + 2]) + "," + std::string(fields[at + 3])) +
                          " is not dddmm.mmmm and E or W");
        return false;
    }
    // Set only after all three parts are read, so a failure never leaves a partial position.
    sentence.time = fields[1];
    sentence.secondOfDay = *second;
    sentence.latitude = *latitude;
    sentence.longitude = *longitude;
    return true;
}

// Field 0 is the address, then come time, status, four position fields, speed, course and date.
NmeaSentence ReadRmc(const Fields& fields) {
    NmeaSentence sentence;
    if (fields.size < 10) {
        return Failed("RMC sentence of " + std::to_string(fields.size) +
                      " fields, fewer than the 10 up to its date");
    }
    // Tested before the other fields, which a receiver without a fix may leave empty. The time is
    // passed on as written, unchecked.
    if (fields[2] == "V") {
        sentence.kind = NmeaSentence::Kind::voidStatus;
        sentence.time = fields[1];
        return sentence;
    }
    if (fields[2] != "A") {
        return Failed("RMC sentence: the status " + Quoted(fields[2]) + " is not A or V");
    }
    std::string_view date = fields[9];
    if (date.size() == 6 && date.find_first_not_of("0123456789") == std::string_view::npos) {
        // Two-digit years from 80 on belong to the 1900s: "230394" is 23 March 1994, and "230324"
        // is in 2024.
        int year = (date[4] - '0') * 10 + (date[5] - '0');
        sentence.days = DaysSinceEpoch(year < 80 ? 2000 + year : 1900 + year,
                                       (date[2] - '0') * 10 + (date[3] - '0'),
                                       (date[0] - '0') * 10 + (date[1] - '0'));
    }
    if (!sentence.days) {
        return Failed("RMC sentence: the date " + Quoted(date) + " is not ddmmyy");
    }
    // An empty course is no error and stays NaN; both 0 and 360 are accepted.
    if (!fields[8].empty()) {
        ParsedNumber parsed = ParseNumber(fields[8]);
        if (parsed.status != NumberStatus::ok || parsed.value < 0 || parsed.value > 360) {
            return Failed("RMC sentence: the course " + Quoted(fields[8]) +
                          " is not degrees from 0 to 360");
        }
        sentence.course = parsed.value;
    }
    // An unreadable speed is no error either. It stays NaN, which never equals 0, so SaysNoCourse
    // is false and the course stands.
    if (ParsedNumber speed = ParseNumber(fields[7]); speed.status == NumberStatus::ok) {
        sentence.speed = speed.value;
    }
    // On failure `sentence` already holds the error, so its kind must not be touched.
    if (ReadTimeAndPosition(fields, 3, sentence)) {
        sentence.kind = NmeaSentence::Kind::rmc;
    }
    return sentence;
}

NmeaSentence ReadGga(const Fields& fields) {
    NmeaSentence sentence;
    if (fields.size < 10) {
        return Failed("GGA sentence of " + std::to_string(fields.size) +
                      " fields, fewer than the 10 up to its altitude");
    }
    // An empty quality counts as no fix, like 0. This comes before the altitude, which may then be
    // empty too.
    if (fields[6].empty() || fields[6] == "0") {
        sentence.kind = NmeaSentence::Kind::withoutFix;
        sentence.time = fields[1];
        return sentence;
    }
    // The unit may be absent or empty, but one other than M is refused, since the altitude is
    // stored as metres.
    ParsedNumber altitude = ParseNumber(fields[9]);
    if (altitude.status != NumberStatus::ok ||
        (fields.size > 10 && !fields[10].empty() && fields[10] != "M")) {
        return Failed("GGA sentence: the altitude " + Quoted(fields[9]) +
                      " is not a number of metres");
    }
    if (ReadTimeAndPosition(fields, 2, sentence)) {
        sentence.kind = NmeaSentence::Kind::gga;
        sentence.altitude = altitude.value;
    }
    return sentence;
}

}  // namespace

NmeaSentence ParseNmeaSentence(std::string_view line) {
    // The checksum must be exactly the last two characters, so a trailing CR would make it fail.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    NmeaSentence sentence;
    if (line.starts_with('!')) {
        return sentence;  // encapsulated data such as AIS: no fixes of ours
    }
    if (!line.starts_with('$')) {
        return Failed("not an NMEA sentence: " + Quoted(line.substr(0, 40)) +
                      " does not start with \"$\"");
    }
    std::string_view body = line.substr(1);
    // The checksum is optional: a sentence without "*" is read without this test.
    if (std::size_t star = body.find('*'); star != std::string_view::npos) {
        unsigned sum = 0;
        // The sum is the XOR of the characters between "$" and "*": for "AB" it is 41 xor 42 in
        // hex, so "*03" matches. The cast keeps bytes above 127 from being sign-extended.
        for (char c : body.substr(0, star)) {
            sum ^= static_cast<unsigned char>(c);
        }
        std::string_view written = body.substr(star + 1);
        unsigned given = 0;
        bool hex = written.size() == 2;
        for (char c : written) {
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                               : -1;
            hex = hex && digit >= 0;
            // The 0 for a bad digit only keeps the sum going; `hex` is already false and the
            // sentence is refused.
            given = given * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
        }
        if (!hex || given != sum) {
            sentence.kind = NmeaSentence::Kind::badChecksum;
            return sentence;
        }
        // Cuts the checksum off, or it would become part of the last field.
        body = body.substr(0, star);
    }
    Fields fields = Split(body);
    // "$GPRMC", "$GNGGA": a talker of two letters and the type; "$P..." is proprietary.
    std::string_view address = fields[0];
    if (address.size() != 5 || address.starts_with('P')) {
        return sentence;
    }
    if (address.ends_with("RMC")) {
        return ReadRmc(fields);
    }
    if (address.ends_with("GGA")) {
        return ReadGga(fields);
    }
    return sentence;
}

}  // namespace posesend
