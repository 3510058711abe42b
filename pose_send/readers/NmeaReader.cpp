#include "NmeaReader.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "NmeaSentence.h"

namespace posesend {

namespace {

constexpr double kDay = 86400;
constexpr double kUnknown = kUnknownHeading;
// Fixes further apart than this moved: a receiver standing still scatters less.
constexpr double kMoved = 10;  // metres

struct Fix {
    int line = 0;
    std::string_view time;  // as written: the GGA and RMC of a fix write the same
    double secondOfDay = 0;
    std::optional<long long> days;  // from RMC
    bool noCourse = false;          // RMC's course 0.00 at speed 0.00
    Pose pose{0, 0, kUnknown, 0, 0, kUnknown};
};

class NmeaParser {
  public:
    explicit NmeaParser(ReadResult& result) : result_(result) {}
    void run(std::string_view text);

  private:
    void readSentence(int line, std::string_view text);
    // The fix of this sentence's time, a new one when the time differs from the last.
    Fix& fixAt(int line, const NmeaSentence& sentence);
    void skip(int line, std::uint64_t& count, int& first) {
        ++count;
        first = first == 0 ? line : first;
    }
    // A void sentence: a void fix, unless a sentence of its time gave one.
    void skipVoid(int line, const NmeaSentence& sentence);
    void warnOfSkipped();
    std::string noFixes() const;
    void finish();
    // Whether `fix` is more than kMoved from the fix before it.
    static bool moved(const Fix& before, const Fix& fix);

    ReadResult& result_;
    std::vector<Fix> fixes_;
    bool hasCourse_ = false;
    // The line of the first fix whose course said nothing while it moved; 0 for none.
    int movedWithoutCourse_ = 0;
    std::uint64_t badChecksums_ = 0;
    std::uint64_t badFixChecksums_ = 0;  // of them, RMC and GGA sentences
    int firstBadChecksum_ = 0;
    std::uint64_t voidFixes_ = 0;
    int firstVoid_ = 0;
    std::string_view lastVoidTime_;  // of the void fix counted last
};

Fix& NmeaParser::fixAt(int line, const NmeaSentence& sentence) {
    if (!fixes_.empty() && fixes_.back().time == sentence.time) {
        return fixes_.back();
    }
    if (voidFixes_ > 0 && sentence.time == lastVoidTime_) {
        --voidFixes_;  // the fix its void sentence was counted for has come after all
        lastVoidTime_ = {};
    }
    Fix& fix = fixes_.emplace_back();
    fix.line = line;
    fix.time = sentence.time;
    fix.secondOfDay = sentence.secondOfDay;
    return fix;
}

bool NmeaParser::moved(const Fix& before, const Fix& fix) {
    constexpr double kMetresPerDegree = 111320;
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
    double north = (fix.pose.latitude - before.pose.latitude) * kMetresPerDegree;
    double east = std::remainder(fix.pose.longitude - before.pose.longitude, 360) *
                  kMetresPerDegree * std::cos(fix.pose.latitude * kRadiansPerDegree);
    return std::hypot(north, east) > kMoved;
}

void NmeaParser::readSentence(int line, std::string_view text) {
    NmeaSentence sentence = ParseNmeaSentence(text);
    switch (sentence.kind) {
        case NmeaSentence::Kind::rmc: {
            Fix& fix = fixAt(line, sentence);
            fix.days = sentence.days;
            fix.pose.latitude = sentence.latitude;
            fix.pose.longitude = sentence.longitude;
            fix.noCourse = SaysNoCourse(sentence);
            fix.pose.heading = fix.noCourse ? kUnknown : sentence.course;
            hasCourse_ = hasCourse_ || !std::isnan(fix.pose.heading);
            break;
        }
        case NmeaSentence::Kind::gga: {
            Fix& fix = fixAt(line, sentence);
            fix.pose.latitude = sentence.latitude;
            fix.pose.longitude = sentence.longitude;
            fix.pose.elevation = sentence.altitude;
            break;
        }
        case NmeaSentence::Kind::badChecksum:
            skip(line, badChecksums_, firstBadChecksum_);
            // "$GPRMC,": the talker's two letters, then the type.
            badFixChecksums_ += text.substr(3, 4) == "RMC," || text.substr(3, 4) == "GGA," ? 1 : 0;
            break;
        case NmeaSentence::Kind::voidStatus:
        case NmeaSentence::Kind::withoutFix:
            skipVoid(line, sentence);
            break;
        case NmeaSentence::Kind::error:
            result_.error(line, std::move(sentence.error));
            break;
        case NmeaSentence::Kind::other:
            break;
    }
}

void NmeaParser::run(std::string_view text) {
    int lineNumber = 0;
    while (!text.empty() && !result_.tooManyErrors()) {
        std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++lineNumber;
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
    if (!result_.failed()) {
        finish();
    }
}

void NmeaParser::skipVoid(int line, const NmeaSentence& sentence) {
    bool given = !fixes_.empty() && fixes_.back().time == sentence.time;
    bool counted = voidFixes_ > 0 && sentence.time == lastVoidTime_;
    if (!given && !counted) {
        skip(line, voidFixes_, firstVoid_);
        lastVoidTime_ = sentence.time;
    }
}

void NmeaParser::warnOfSkipped() {
    if (badChecksums_ > 0) {
        result_.warning(firstBadChecksum_, "skipped " + std::to_string(badChecksums_) +
                                               (badChecksums_ == 1 ? " sentence" : " sentences") +
                                               " with a wrong checksum (the first here)");
    }
    if (voidFixes_ > 0) {
        result_.warning(firstVoid_, "skipped " + std::to_string(voidFixes_) +
                                        (voidFixes_ == 1 ? " void fix" : " void fixes") +
                                        " (status V / quality 0: the receiver had no fix; the "
                                        "first here)");
    }
}

// Why a log gave no fix: a receiver without one, a damaged log, or no sentence of a fix.
std::string NmeaParser::noFixes() const {
    if (voidFixes_ > 0 && badChecksums_ == 0) {
        return "every fix is void (status V / quality 0): the receiver had no fix";
    }
    if (voidFixes_ > 0) {
        return "every fix is void (status V / quality 0) or its sentence has a wrong checksum: " +
               std::to_string(voidFixes_) + (voidFixes_ == 1 ? " void fix, " : " void fixes, ") +
               std::to_string(badChecksums_) +
               (badChecksums_ == 1 ? " wrong checksum" : " wrong checksums");
    }
    if (badFixChecksums_ > 0) {
        return "every RMC and GGA sentence has a wrong checksum (" +
               std::to_string(badFixChecksums_) +
               "): the log is damaged, or was changed after the receiver wrote it";
    }
    return "no fixes (RMC or GGA sentences with a position) in the log";
}

void NmeaParser::finish() {
    if (fixes_.empty()) {
        result_.error(0, noFixes());
        return;
    }
    warnOfSkipped();
    bool heights = false;
    bool dated = false;
    for (const Fix& fix : fixes_) {
        heights = heights || !std::isnan(fix.pose.elevation);
        dated = dated || fix.days.has_value();
    }
    if (!heights) {
        result_.recording.heightsMissing =
            Problem{Problem::Severity::error, 0,
                    "the log has no GGA sentences with a fix, and RMC sentences give no heights"};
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
    if (days && fixes_.front().secondOfDay > second + kDay / 2) {
        --*days;
    }
    // Days are counted from the first fix's, so that fractions of a second keep their digits.
    long long firstDay = days.value_or(0);
    SampleCollector collector(result_, !dated);
    const Fix* before = nullptr;
    for (Fix& fix : fixes_) {
        if (fix.noCourse && movedWithoutCourse_ == 0 && before != nullptr && moved(*before, fix)) {
            movedWithoutCourse_ = fix.line;
        }
        before = &fix;
        if (fix.days) {
            days = fix.days;
        } else if (days && fix.secondOfDay < second - kDay / 2) {
            ++*days;
        }
        second = fix.secondOfDay;
        if (std::isnan(fix.pose.elevation)) {
            if (heights) {
                firstWithoutHeight = withoutHeight++ == 0 ? fix.line : firstWithoutHeight;
                continue;
            }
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
    result_.recording.hasHeading = hasCourse_ && movedWithoutCourse_ == 0;
    if (movedWithoutCourse_ != 0) {
        result_.warning(movedWithoutCourse_,
                        "RMC sentences give course 0.00 and speed 0.00 while the fixes move (the "
                        "first here), as converters write when they know neither: the heading is "
                        "derived from the track");
    }
    collector.finish(dated ? std::optional<double>(static_cast<double>(firstDay) * kDay)
                           : std::nullopt);
}

}  // namespace

bool LooksLikeNmea(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '$' &&
           (text.find("RMC,") != std::string_view::npos ||
            text.find("GGA,") != std::string_view::npos);
}

ReadResult ReadNmea(std::string_view text) {
    ReadResult result;
    NmeaParser(result).run(text);
    return result;
}

}  // namespace posesend
