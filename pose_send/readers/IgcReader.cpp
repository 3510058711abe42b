#include "IgcReader.h"

#include "IgcRecords.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "InputLimits.h"
#include "TimeText.h"

namespace posesend {

namespace {

using namespace igc;

constexpr std::size_t kMostExtraDigits = 9;  // of LAD and LOD: far finer than any receiver
constexpr double kDay = 86400;

// The record names its columns from 1 with both ends included; these are converted for substr.
struct Extension {
    std::size_t start = 0;  // 0-based column of the record
    std::size_t length = 0;
};

struct Fix {
    int line;
    double time;
    Pose pose;
    // Both altitudes are kept until run knows which one the whole file uses; empty means the field
    // was not a number.
    std::optional<long long> pressureAltitude;
    std::optional<long long> gpsAltitude;
    bool valid;  // "A": the receiver had a three-dimensional fix; "V": no GPS altitude
};

class IgcParser {
  public:
    explicit IgcParser(ReadResult& result) : result_(result) {}
    void run(std::string_view text);

  private:
    void error(int line, std::string message) { result_.error(line, std::move(message)); }
    void readDate(int line, std::string_view record);
    void readExtensions(int line, std::string_view record);
    void readAltitudeDatum(int line, std::string_view record);
    void readFix(int line, std::string_view record);
    // Fills in the altitudes of fixes without GPS from the valid fixes around them in time, and
    // drops those with no valid fix on one side.
    void interpolateInvalidFixes();
    // Degrees from degrees, minutes and thousandths (and more digits of an extension).
    std::optional<double> angle(int line, std::string_view degrees, std::string_view minutes,
                                std::string_view extra, char hemisphere, const char* what);

    ReadResult& result_;
    std::optional<long long> dateDays_;
    std::optional<Extension> latitudeDigits_;
    std::optional<Extension> longitudeDigits_;
    // The GNSS altitude's datum from an HFALG header ("GEO", "ELL", "NKN" or "NIL").
    std::string gpsDatum_ = "ELL";
    // Tells a datum the file named from the default "ELL", which would otherwise look the same.
    bool datumHeader_ = false;
    std::vector<Fix> fixes_;
};

void IgcParser::readDate(int line, std::string_view record) {
    // run has matched the five-letter prefix, so the offset is within the record; anything after
    // the six date digits, such as ",01", is ignored.
    std::string_view date = record.substr(5);  // after "HFDTE"
    if (date.starts_with("DATE:")) {
        date.remove_prefix(5);
    }
    std::optional<long long> day;
    std::optional<long long> month;
    std::optional<long long> year;
    if (date.size() >= 6) {
        day = Digits(date.substr(0, 2));
        month = Digits(date.substr(2, 2));
        year = Digits(date.substr(4, 2));
    }
    std::optional<long long> days;
    if (day && month && year) {
        // Two-digit years turn over at 80: 24 becomes 2024, 79 becomes 2079 and 80 becomes 1980.
        int fullYear = static_cast<int>(*year < 80 ? 2000 + *year : 1900 + *year);
        days = DaysSinceEpoch(fullYear, static_cast<int>(*month), static_cast<int>(*day));
    }
    if (!days) {
        error(line, "HFDTE: " + Quoted(record.substr(0, 40)) + " has no date as DDMMYY");
        return;
    }
    dateDays_ = days;
}

void IgcParser::readExtensions(int line, std::string_view record) {
    std::optional<long long> count = Digits(record.substr(1, 2));
    // Each entry takes seven characters after the three of "Inn", so "I023638FXA3941ENL" needs 3 +
    // 2 * 7 = 17. With this check the substr calls below stay inside the record.
    if (!count || record.size() < 3 + static_cast<std::size_t>(*count) * 7) {
        error(line, "I record: " + Quoted(record.substr(0, 40)) + " is cut short");
        return;
    }
    for (long long i = 0; i < *count; ++i) {
        std::string_view entry = record.substr(3 + static_cast<std::size_t>(i) * 7, 7);
        std::optional<long long> start = Digits(entry.substr(0, 2));
        std::optional<long long> finish = Digits(entry.substr(2, 2));
        // Columns 1 to 35 belong to the fixed part of a B record, so an extension starts at 36 or
        // later. A finish before the start would wrap round in the unsigned length.
        if (!start || !finish || *start < 36 || *finish < *start) {
            error(line, "I record: " + Quoted(entry) + " is not bytes SSFF and a code");
            return;
        }
        // "3638" becomes start 35 and length 3.
        Extension extension{static_cast<std::size_t>(*start - 1),
                            static_cast<std::size_t>(*finish - *start + 1)};
        std::string_view code = entry.substr(4, 3);
        // Only the two codes used for angles are limited, as the others are skipped. Nine digits
        // also stay within what Digits accepts and keep the scale in angle at 10^12 or less, which
        // a double holds exactly.
        if ((code == "LAD" || code == "LOD") && extension.length > kMostExtraDigits) {
            error(line, "I record: " + Quoted(entry) + " gives " + std::string(code) + " " +
                            std::to_string(extension.length) + " digits, more than the " +
                            std::to_string(kMostExtraDigits) + " read");
            return;
        }
        if (code == "LAD") {
            latitudeDigits_ = extension;
        } else if (code == "LOD") {
            longitudeDigits_ = extension;
        }
    }
}

void IgcParser::readAltitudeDatum(int line, std::string_view record) {
    // "HFALGALTGPS:GEO" or "HFALG:GEO"; the datum is the three letters after the colon.
    std::size_t colon = record.find(':');
    std::string_view value =
        colon == std::string_view::npos ? std::string_view() : record.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') {
        value.remove_prefix(1);
    }
    // Set before the value is looked at: even a header with an unknown datum gets its own warning
    // below, and run then leaves out the one about a missing header.
    datumHeader_ = true;
    std::string code;
    for (char c : value.substr(0, 3)) {
        // Lower-case letters are raised, so "geo" is taken as "GEO".
        code += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (code == "GEO" || code == "ELL" || code == "NIL") {
        gpsDatum_ = code;
        return;
    }
    // Resets the datum as well, in case an earlier header had set another one.
    gpsDatum_ = "ELL";
    if (code == "NKN") {
        result_.warning(line,
                        "the GPS altitude's datum is unknown (NKN): taken as the WGS84 "
                        "ellipsoid, as the IGC format has it");
    } else {
        result_.warning(line, Quoted(record.substr(0, 40)) +
                                  " names none of GEO, ELL, NKN and NIL: the GPS altitude is "
                                  "taken as above the WGS84 ellipsoid");
    }
}

// Joins the extra digits to the thousandths before dividing by 60. "52", "06343" and no extra
// digits give 6.343 minutes, so 52.10572 degrees; with extra "25" the scale is 100000 and the
// minutes are (6343 * 100 + 25) / 100000 = 6.34325.
std::optional<double> IgcParser::angle(int line, std::string_view degrees, std::string_view minutes,
                                       std::string_view extra, char hemisphere, const char* what) {
    std::optional<long long> whole = Digits(degrees);
    std::optional<long long> thousandths = Digits(minutes);
    // No extension counts as zero, but an extension with anything other than digits is an error.
    std::optional<long long> more = extra.empty() ? 0 : Digits(extra);
    // Tells "latitude" from "longitude" by the second letter, so callers must pass exactly these
    // words.
    bool north = what[1] == 'a';  // latitude
    char positive = north ? 'N' : 'E';
    char negative = north ? 'S' : 'W';
    if (!whole || !thousandths || !more || (hemisphere != positive && hemisphere != negative)) {
        error(line, std::string("B record: the ") + what + " is not written as " +
                        (north ? "DDMMmmmN or S" : "DDDMMmmmE or W"));
        return std::nullopt;
    }
    double scale = 1000;
    for (std::size_t i = 0; i < extra.size(); ++i) {
        scale *= 10;
    }
    double minuteValue =
        (static_cast<double>(*thousandths) * (scale / 1000) + static_cast<double>(*more)) / scale;
    double value = static_cast<double>(*whole) + minuteValue / 60;
    // Exactly 90 or 180 degrees passes, and one thousandth of a minute more does not.
    if (minuteValue >= 60 || value > (north ? 90 : 180)) {
        error(line, std::string("B record: the ") + what + " is out of range");
        return std::nullopt;
    }
    return hemisphere == negative ? -value : value;
}

void IgcParser::readFix(int line, std::string_view record) {
    // This length covers every fixed column read below, so those reads need no checks of their
    // own.
    if (record.size() < kFixLength) {
        error(line, "B record of " + std::to_string(record.size()) +
                        " characters, shorter than the 35 of a fix");
        return;
    }
    // Checked before the fix is parsed, so that the vector never grows past the limit.
    if (fixes_.size() >= ActiveInputLimits().fixes) {
        result_.giveUp(line, TooManyFixesMessage());
        return;
    }
    std::optional<long long> hours = Digits(record.substr(1, 2));
    std::optional<long long> minutes = Digits(record.substr(3, 2));
    std::optional<long long> seconds = Digits(record.substr(5, 2));
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) {
        error(line, "B record: the time " + Quoted(record.substr(1, 6)) + " is not HHMMSS");
        return;
    }
    // An extension that runs past the end of this record yields an empty view, and the angle is
    // then read without the extra digits instead of being refused.
    auto extension = [&](const std::optional<Extension>& e) {
        return e && e->start + e->length <= record.size() ? record.substr(e->start, e->length)
                                                          : std::string_view();
    };
    // Both angles are read before either is tested, so a record with two bad ones reports both.
    std::optional<double> latitude = angle(line, record.substr(7, 2), record.substr(9, 5),
                                           extension(latitudeDigits_), record[14], "latitude");
    std::optional<double> longitude = angle(line, record.substr(15, 3), record.substr(18, 5),
                                            extension(longitudeDigits_), record[23], "longitude");
    if (!latitude || !longitude) {
        return;
    }
    // Seconds since midnight: 12:34:56 is 45296. Any validity letter other than V counts as valid.
    Fix fix{line, static_cast<double>(*hours * 3600 + *minutes * 60 + *seconds),
            {},   {},
            {},   record[kValidityColumn] != 'V'};
    fix.pose.latitude = *latitude;
    fix.pose.longitude = *longitude;
    // An unreadable altitude is no error yet, since it matters only if run picks that source.
    fix.pressureAltitude = Altitude(record.substr(25, 5));
    fix.gpsAltitude = Altitude(record.substr(30, 5));
    fixes_.push_back(fix);
}

void IgcParser::run(std::string_view text) {
    int lineNumber = 0;
    while (!text.empty() && !result_.tooManyErrors()) {
        std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without a newline uses up the rest of the text, which ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++lineNumber;
        // Drops the CR of CRLF files and trailing blanks, so record lengths count only what was
        // written.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        if (line.starts_with("B")) {
            readFix(lineNumber, line);
        } else if (line.starts_with("HFDTE")) {
            readDate(lineNumber, line);
        } else if (line.starts_with("I")) {
            readExtensions(lineNumber, line);
        } else if (line.size() >= 5 && line.starts_with("H") && line.substr(2, 3) == "ALG") {
            readAltitudeDatum(lineNumber, line);
        }
    }
    if (result_.tooManyErrors()) {
        result_.stoppedAtLimit();
        return;
    }
    if (result_.failed()) {
        return;
    }
    if (fixes_.empty()) {
        result_.error(0, "no fixes (B records) in the file");
        return;
    }
    // NIL: the logger writes no GNSS altitude, whatever the B records hold there.
    bool gps = false;
    for (const Fix& fix : fixes_) {
        // One valid fix with an altitude other than zero is enough to choose GPS for the whole
        // file; zero is treated as not written.
        gps = gps || (fix.valid && fix.gpsAltitude && *fix.gpsAltitude != 0);
    }
    // A NIL header already says that there are no GPS altitudes, so it needs no warning.
    if (!gps && gpsDatum_ != "NIL") {
        result_.warning(0, "no GPS altitudes in the file: playing the pressure altitude");
    }
    gps = gps && gpsDatum_ != "NIL";
    if (gps && !datumHeader_) {
        // Converters (GPSBabel) write sea-level heights without the header.
        result_.recording.datumByRule = Problem{
            Problem::Severity::warning, 0,
            "no HFALGALTGPS header: GPS altitude taken as above the ellipsoid (the IGC rule); "
            "--heights sea if the logger wrote sea level"};
    }
    result_.recording.heightDatum = !gps                 ? HeightDatum::pressure
                                    : gpsDatum_ == "GEO" ? HeightDatum::seaLevel
                                                         : HeightDatum::ellipsoid;
    for (Fix& fix : fixes_) {
        std::optional<long long> altitude = gps ? fix.gpsAltitude : fix.pressureAltitude;
        // With GPS chosen, a V fix may lack its altitude: it gets 0 here, to be replaced or
        // dropped by interpolateInvalidFixes. With pressure chosen, every fix needs one, whatever
        // its validity.
        if (!altitude && (!gps || fix.valid)) {
            result_.error(fix.line,
                          std::string("B record: no ") + (gps ? "GPS" : "pressure") + " altitude");
            return;
        }
        fix.pose.elevation = static_cast<double>(altitude.value_or(0));
    }
    // Needs the elevations set above, because it interpolates between those of valid fixes.
    // Pressure altitudes don't depend on GPS, so V fixes then stay as they are.
    if (gps) {
        interpolateInvalidFixes();
    }
    SampleCollector collector(result_, true);
    for (Fix& fix : fixes_) {
        collector.add(fix.line, fix.time, fix.pose);
        if (result_.tooManyErrors()) {
            result_.stoppedAtLimit();
            return;
        }
    }
    // Midnight at the start of the flight's date, in seconds; it stays empty for a log without an
    // HFDTE record.
    std::optional<double> epoch;
    if (dateDays_) {
        epoch = static_cast<double>(*dateDays_) * 86400;
    }
    collector.finish(epoch);
}

// Each V fix keeps its own position and takes an elevation on the straight line in time between
// the nearest valid fixes before and after it in the file. The result is never empty, as run calls
// this only when at least one valid fix exists.
void IgcParser::interpolateInvalidFixes() {
    // Times of day run on past midnight as the collector takes them.
    std::vector<double> times(fixes_.size());
    double offset = 0;
    for (std::size_t i = 0; i < fixes_.size(); ++i) {
        // Half a day separates midnight from small steps back. After 86390, a time of 10 is taken
        // as 86410, while 86385 stays as it is.
        if (i > 0 && fixes_[i].time + offset < times[i - 1] - kDay / 2) {
            offset += kDay;
        }
        times[i] = fixes_[i].time + offset;
    }
    std::vector<Fix> kept;
    kept.reserve(fixes_.size());
    std::optional<std::size_t> before;  // the last valid fix so far
    std::size_t next = 0;               // the first valid fix at or after the one at hand
    std::uint64_t interpolated = 0;
    std::uint64_t dropped = 0;
    int firstLine = 0;
    for (std::size_t i = 0; i < fixes_.size(); ++i) {
        Fix fix = fixes_[i];
        if (fix.valid) {
            before = i;
            kept.push_back(fix);
            continue;
        }
        if (firstLine == 0) {
            firstLine = fix.line;
        }
        // The search never moves backwards, so a long run of V fixes is scanned once and not again
        // for each of them.
        next = std::max(next, i);
        while (next < fixes_.size() && !fixes_[next].valid) {
            ++next;
        }
        if (!before || next == fixes_.size()) {
            ++dropped;
            continue;
        }
        // Both refer into the untouched list; results go to a separate vector so that indexes and
        // times keep matching.
        const Fix& from = fixes_[*before];
        const Fix& to = fixes_[next];
        double span = times[next] - times[*before];
        // Valid fixes at 100 s and 110 s with 500 m and 600 m give a V fix at 104 s the fraction
        // 0.4, so 540 m. If no time passes between them, the earlier elevation is used and a
        // division by zero avoided.
        double fraction = span > 0 ? (times[i] - times[*before]) / span : 0;
        fix.pose.elevation =
            from.pose.elevation + (to.pose.elevation - from.pose.elevation) * fraction;
        kept.push_back(fix);
        ++interpolated;
    }
    // Without V fixes the list is left as it was and no warning is given.
    if (interpolated + dropped == 0) {
        return;
    }
    auto fixes = [](std::uint64_t n) { return std::to_string(n) + (n == 1 ? " fix" : " fixes"); };
    std::string message =
        fixes(interpolated + dropped) + " without GPS (validity V, the first here): ";
    if (interpolated > 0) {
        message += interpolated + dropped == 1
                       ? "its altitude interpolated from the valid fixes around it"
                       : "their altitude interpolated from the valid fixes around them";
    }
    if (dropped > 0) {
        message += std::string(interpolated > 0 ? "; " : "") + fixes(dropped) +
                   " with no valid fix before or after dropped";
    }
    // A single warning, at the first V fix, stands for all of them.
    result_.warning(firstLine, message);
    fixes_ = std::move(kept);
}

}  // namespace

ReadResult ReadIgc(std::string_view text) {
    ReadResult result;
    // The parser holds a reference to the result, and lives only for this statement.
    IgcParser(result).run(text);
    return result;
}

}  // namespace posesend
