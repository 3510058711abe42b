/*
 * Turns an NMEA log into a recording by joining RMC sentences, which bring date and course, with
 * GGA sentences, which bring the height, when neighbouring ones write the same time. The parser
 * goes line by line, checking each sentence and filling in a list of fixes. Only when that ends
 * without failure does a second pass date the fixes, drop those lacking a height and pass the rest
 * to the collector. Dating has to wait for that pass, because a date may first appear after
 * several fixes.
 */
#include "NmeaReader.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "TimeText.h"

namespace posesend {

namespace {

constexpr double kDay = 86400;
// Marks a height or course that no sentence has given. NaN compares unequal even to itself, so
// test for it with std::isnan.
constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kMaxFields = 40;

// `time` is a view into the text given to ReadNmea, which therefore has to outlive the parser.
struct Fix {
    int line = 0;
    std::string_view time;  // as written: the GGA and RMC of a fix write the same
    double secondOfDay = 0;
    std::optional<long long> days;  // from RMC
    Pose pose{0, 0, kUnknown, 0, 0, kUnknown};
};

// "hhmmss" with an optional fraction: seconds since midnight.
std::optional<double> SecondOfDay(std::string_view text) {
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
    // A bare point, as in "123519.", is let through as a fraction of zero.
    if (text.size() > 7) {
        // The piece parsed starts at the point, so "123519.50" gives ".50". The character after
        // the point must be a digit, whatever else ParseNumber would accept there.
        ParsedNumber parsed = ParseNumber(text.substr(6));
        if (parsed.status != NumberStatus::ok || text[7] < '0' || text[7] > '9') {
            return std::nullopt;
        }
        fraction = parsed.value;
    }
    // Second 60 is allowed, as UTC has it in a leap second.
    if (pair(0) > 23 || pair(2) > 59 || pair(4) > 60) {
        return std::nullopt;
    }
    // "123519.50" is 12 * 3600 + 35 * 60 + 19 + 0.5 = 45319.5.
    return pair(0) * 3600.0 + pair(2) * 60.0 + pair(4) + fraction;
}

// "ddmm.mmmm" (latitude, 2 degree digits) or "dddmm.mmmm" and its hemisphere.
std::optional<double> Angle(std::string_view text, std::string_view hemisphere,
                            std::size_t degreeDigits, char positive, char negative) {
    std::size_t point = text.find('.');
    if (point == std::string_view::npos) {
        point = text.size();
    }
    // The place of the point fixes the number of degree digits, so a latitude written without its
    // leading zero is refused rather than misread. Text without a point counts as having it at the
    // end: "4807" is 48 degrees 7 minutes. This test also guarantees the two minute characters
    // read below.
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
    // The first minute character must be a digit, which keeps out a sign, as in "48-7.0".
    if (minutes.status != NumberStatus::ok || minuteText[0] < '0' || minuteText[0] > '9' ||
        minutes.value >= 60) {
        return std::nullopt;
    }
    // "4807.038" and "N" give 48 + 7.038 / 60 = 48.1173; with "S" the result is -48.1173.
    double value = degrees + minutes.value / 60;
    if (value > (degreeDigits == 2 ? 90 : 180)) {
        return std::nullopt;
    }
    return hemisphere[0] == negative ? -value : value;
}

// Serves for one run: the fixes and the counts of skipped sentences build up in its members and
// are not reset. `fields_` holds the sentence in hand and is overwritten by the next.
class NmeaParser {
  public:
    NmeaParser(ReadResult& result, bool heightsGiven)
        : result_(result), heightsGiven_(heightsGiven) {}
    void run(std::string_view text);

  private:
    void readSentence(int line, std::string_view sentence);
    void readRmc(int line);
    void readGga(int line);
    // The fix of this sentence's time, a new one when the time differs from the last.
    Fix* fixAt(int line);
    bool readPosition(int line, std::size_t at, Fix& fix);
    // `count` is whichever tally fits the reason, while the first line skipped is shared by all of
    // them. Lines are numbered from 1, so 0 means none yet.
    void skip(int line, std::uint64_t& count) {
        ++count;
        firstSkipped_ = firstSkipped_ == 0 ? line : firstSkipped_;
    }
    void finish();

    ReadResult& result_;
    bool heightsGiven_;
    std::vector<std::string_view> fields_;
    std::vector<Fix> fixes_;
    bool hasCourse_ = false;
    std::uint64_t badChecksums_ = 0;
    std::uint64_t voids_ = 0;
    std::uint64_t withoutFix_ = 0;
    int firstSkipped_ = 0;
};

// Only the latest fix is compared, so the same time written again after another one starts a new
// fix. The pointer leads into `fixes_` and is good only until the next fix is added.
Fix* NmeaParser::fixAt(int line) {
    std::string_view written = fields_[1];
    if (!fixes_.empty() && fixes_.back().time == written) {
        return &fixes_.back();
    }
    std::optional<double> second = SecondOfDay(written);
    if (!second) {
        result_.error(line, std::string(fields_[0].substr(2)) + " sentence: the time " +
                                Quoted(written) + " is not hhmmss.ss");
        return nullptr;
    }
    Fix& fix = fixes_.emplace_back();
    fix.line = line;
    fix.time = written;
    fix.secondOfDay = *second;
    return &fix;
}

// `at` is the field of the latitude; its hemisphere, the longitude and that one's hemisphere
// follow. Callers have made sure of 10 fields. When both sentences of a fix give a position, the
// later one stays.
bool NmeaParser::readPosition(int line, std::size_t at, Fix& fix) {
    std::optional<double> latitude = Angle(fields_[at], fields_[at + 1], 2, 'N', 'S');
    std::optional<double> longitude = Angle(fields_[at + 2], fields_[at + 3], 3, 'E', 'W');
    std::string type(fields_[0].substr(2));
    if (!latitude) {
        result_.error(line,
                      type + " sentence: the latitude " +
                          Quoted(std::string(fields_[at]) + "," + std::string(fields_[at + 1])) +
                          " is not ddmm.mmmm and N or S");
        return false;
    }
    if (!longitude) {
        result_.error(
            line, type + " sentence: the longitude " +
                      Quoted(std::string(fields_[at + 2]) + "," + std::string(fields_[at + 3])) +
                      " is not dddmm.mmmm and E or W");
        return false;
    }
    fix.pose.latitude = *latitude;
    fix.pose.longitude = *longitude;
    return true;
}

void NmeaParser::readRmc(int line) {
    if (fields_.size() < 10) {
        result_.error(line, "RMC sentence of " + std::to_string(fields_.size()) +
                                " fields, fewer than the 10 up to its date");
        return;
    }
    // Tested before the other fields, so that a void sentence is counted and skipped even if its
    // date or position is blank.
    if (fields_[2] == "V") {
        skip(line, voids_);
        return;
    }
    if (fields_[2] != "A") {
        result_.error(line, "RMC sentence: the status " + Quoted(fields_[2]) + " is not A or V");
        return;
    }
    std::string_view date = fields_[9];
    std::optional<long long> days;
    if (date.size() == 6 && date.find_first_not_of("0123456789") == std::string_view::npos) {
        // Two-digit years from 80 to 99 belong to the 1900s, the rest to the 2000s: "230394" is 23
        // March 1994, "010224" is 1 February 2024.
        int year = (date[4] - '0') * 10 + (date[5] - '0');
        days = DaysSinceEpoch(year < 80 ? 2000 + year : 1900 + year,
                              (date[2] - '0') * 10 + (date[3] - '0'),
                              (date[0] - '0') * 10 + (date[1] - '0'));
    }
    if (!days) {
        result_.error(line, "RMC sentence: the date " + Quoted(date) + " is not ddmmyy");
        return;
    }
    // A blank course is no error; the heading just stays unknown.
    double course = kUnknown;
    if (!fields_[8].empty()) {
        ParsedNumber parsed = ParseNumber(fields_[8]);
        if (parsed.status != NumberStatus::ok || parsed.value < 0 || parsed.value > 360) {
            result_.error(line, "RMC sentence: the course " + Quoted(fields_[8]) +
                                    " is not degrees from 0 to 360");
            return;
        }
        course = parsed.value;
    }
    // Date and course are checked before this call, so a sentence refused for either adds no fix.
    Fix* fix = fixAt(line);
    if (fix == nullptr || !readPosition(line, 3, *fix)) {
        return;
    }
    fix->days = days;
    fix->pose.heading = course;
    hasCourse_ = hasCourse_ || !std::isnan(course);
}

void NmeaParser::readGga(int line) {
    if (fields_.size() < 10) {
        result_.error(line, "GGA sentence of " + std::to_string(fields_.size()) +
                                " fields, fewer than the 10 up to its altitude");
        return;
    }
    if (fields_[6].empty() || fields_[6] == "0") {
        skip(line, withoutFix_);
        return;
    }
    ParsedNumber altitude = ParseNumber(fields_[9]);
    // The unit may be missing or blank, but one that is there has to be "M".
    if (altitude.status != NumberStatus::ok ||
        (fields_.size() > 10 && !fields_[10].empty() && fields_[10] != "M")) {
        result_.error(line, "GGA sentence: the altitude " + Quoted(fields_[9]) +
                                " is not a number of metres");
        return;
    }
    Fix* fix = fixAt(line);
    if (fix == nullptr || !readPosition(line, 2, *fix)) {
        return;
    }
    fix->pose.elevation = altitude.value;
}

void NmeaParser::readSentence(int line, std::string_view sentence) {
    if (sentence.starts_with('!')) {
        return;  // encapsulated data such as AIS: no fixes of ours
    }
    if (!sentence.starts_with('$')) {
        result_.error(line, "not an NMEA sentence: " + Quoted(sentence.substr(0, 40)) +
                                " does not start with \"$\"");
        return;
    }
    std::string_view body = sentence.substr(1);
    // A sentence without "*" is taken unchecked.
    if (std::size_t star = body.find('*'); star != std::string_view::npos) {
        // The checksum is the exclusive or of the characters between "$" and "*", written as two
        // hex digits: "6A" is 6 * 16 + 10 = 106. A mismatch skips the sentence and does not fail
        // the log.
        unsigned sum = 0;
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
            given = given * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
        }
        if (!hex || given != sum) {
            skip(line, badChecksums_);
            return;
        }
        body = body.substr(0, star);
    }
    // Sentences have at most 82 characters: a line of a million commas is not split further.
    fields_.clear();
    std::size_t start = 0;
    while (fields_.size() < kMaxFields) {
        std::size_t comma = body.find(',', start);
        // At the last field `comma` is npos, and the count is then larger than what is left, so
        // substr takes the rest. An empty body still gives one empty field, which makes fields_[0]
        // below valid.
        fields_.push_back(body.substr(start, comma - start));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    // "$GPRMC", "$GNGGA": a talker of two letters and the type; "$P..." is proprietary.
    std::string_view address = fields_[0];
    if (address.size() != 5 || address.starts_with('P')) {
        return;
    }
    if (address.ends_with("RMC")) {
        readRmc(line);
    } else if (address.ends_with("GGA")) {
        readGga(line);
    }
}

void NmeaParser::run(std::string_view text) {
    int lineNumber = 0;
    while (!text.empty() && !result_.tooManyErrors()) {
        std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Blank lines count too, so that messages name the line an editor shows.
        ++lineNumber;
        // Trailing blanks and the CR of a CRLF ending would otherwise count as part of the
        // checksum or last field.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            readSentence(lineNumber, line);
        }
    }
    if (result_.tooManyErrors()) {
        result_.stoppedAtLimit();
        return;
    }
    std::uint64_t skipped = badChecksums_ + voids_ + withoutFix_;
    if (skipped > 0) {
        std::string why;
        for (auto [count, what] : {std::pair{badChecksums_, " with a wrong checksum"},
                                   std::pair{voids_, " void (status V)"},
                                   std::pair{withoutFix_, " without a fix (quality 0)"}}) {
            if (count > 0) {
                why += (why.empty() ? "" : ", ") + std::to_string(count) + what;
            }
        }
        result_.warning(firstSkipped_, "skipped " + std::to_string(skipped) +
                                           (skipped == 1 ? " sentence" : " sentences") + ": " +
                                           why + " (the first here)");
    }
    if (!result_.failed()) {
        finish();
    }
}

void NmeaParser::finish() {
    if (fixes_.empty()) {
        result_.error(0, "no fixes (RMC or GGA sentences with a position) in the log");
        return;
    }
    bool heights = false;
    bool dated = false;
    for (const Fix& fix : fixes_) {
        heights = heights || !std::isnan(fix.pose.elevation);
        dated = dated || fix.days.has_value();
    }
    // Without heights the log is playable only if the caller has said they come from elsewhere.
    if (!heights && !heightsGiven_) {
        result_.error(0,
                      "the log has no GGA sentences with a fix, and RMC sentences give no "
                      "heights: --elevation-offset M plays it at M metres above sea level");
        return;
    }
    // With heights in the log, a fix without its GGA has none and is dropped.
    std::uint64_t withoutHeight = 0;
    int firstWithoutHeight = 0;
    // A fix without an RMC takes the date of the one before, the next day past midnight; those
    // before the first RMC take its date.
    std::optional<long long> days;
    double second = 0;
    for (const Fix& fix : fixes_) {
        if (fix.days) {
            days = fix.days;
            second = fix.secondOfDay;
            break;
        }
    }
    // The date found belongs to the first dated fix. If the log opens more than half a day later
    // on the clock, midnight lies between: a first fix at 23:59:58 (86398) before a dated one at
    // 00:00:01 (1) is of the day before.
    if (days && fixes_.front().secondOfDay > second + kDay / 2) {
        --*days;
    }
    // Days are counted from the first fix's, so that fractions of a second keep their digits.
    long long firstDay = days.value_or(0);
    SampleCollector collector(result_, !dated);
    for (Fix& fix : fixes_) {
        if (fix.days) {
            // A date from an RMC overrides the running count. Without one, a clock that falls back
            // by more than half a day means midnight has passed; a smaller step back leaves the
            // day alone.
            days = fix.days;
        } else if (days && fix.secondOfDay < second - kDay / 2) {
            ++*days;
        }
        // Set before a fix can be dropped below, so that the next one is compared with its true
        // neighbour.
        second = fix.secondOfDay;
        if (std::isnan(fix.pose.elevation)) {
            if (heights) {
                // The increment yields the old count, so only the first fix dropped leaves its
                // line.
                firstWithoutHeight = withoutHeight++ == 0 ? fix.line : firstWithoutHeight;
                continue;
            }
            // Reached only when the whole log has no heights and `heightsGiven_` is set; zero is
            // then the base.
            fix.pose.elevation = 0;
        }
        collector.add(fix.line,
                      static_cast<double>(days.value_or(0) - firstDay) * kDay + fix.secondOfDay,
                      fix.pose);
        if (result_.tooManyErrors()) {
            result_.stoppedAtLimit();
            return;
        }
    }
    if (withoutHeight > 0) {
        result_.warning(firstWithoutHeight,
                        "skipped " + std::to_string(withoutHeight) +
                            (withoutHeight == 1 ? " fix" : " fixes") +
                            " without a GGA sentence to give the height (the first here)");
    }
    // The first day's midnight, in seconds since the epoch, lets the times above be placed on the
    // calendar; an undated log has none to give.
    collector.finish(dated ? std::optional<double>(static_cast<double>(firstDay) * kDay)
                           : std::nullopt);
    result_.recording.hasHeading = hasCourse_;
    HoldUnknownHeadings(result_.recording);
}

}  // namespace

// The comma after the type keeps a mere mention of RMC or GGA from counting. The sentence may
// stand anywhere in the text, since other types can come first.
bool LooksLikeNmea(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '$' &&
           (text.find("RMC,") != std::string_view::npos ||
            text.find("GGA,") != std::string_view::npos);
}

ReadResult ReadNmea(std::string_view text, bool heightsGiven) {
    ReadResult result;
    NmeaParser(result, heightsGiven).run(text);
    return result;
}

}  // namespace posesend
