/*
 * Reads dates and clock times from log text into seconds, and writes seconds for messages. Digits
 * and ClockTime work along the text with a shared position, which they move past what they read;
 * the public parsers accept a text only if that position reaches its end. ParseIsoDateTime joins
 * the days from DaysSinceEpoch, the clock and the zone into one UTC time.
 */
#include "TimeText.h"

#include <cmath>

#include "NumberText.h"

namespace posesend {

namespace {

// Reads exactly `count` digits at `at`, moving past them.
bool Digits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
    // The length is checked before any digit is read. On failure the position stays where it was,
    // though value may have changed.
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

// "HH:MM[:SS[.fff]]" from `at`; leaves `at` after it.
std::optional<double> ClockTime(std::string_view text, std::size_t& at) {
    int hours = 0;
    int minutes = 0;
    if (!Digits(text, at, 2, hours) || at >= text.size() || text[at++] != ':' ||
        !Digits(text, at, 2, minutes)) {
        return std::nullopt;
    }
    double seconds = 0;
    if (at < text.size() && text[at] == ':') {
        ++at;
        int whole = 0;
        if (!Digits(text, at, 2, whole)) {
            return std::nullopt;
        }
        seconds = whole;
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            std::size_t start = ++at;
            // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
            double scale = 0.1;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                seconds += (text[at++] - '0') * scale;
                scale /= 10;
            }
            if (at == start) {
                return std::nullopt;
            }
        }
        if (seconds >= 61) {  // 60 is a leap second
            return std::nullopt;
        }
    }
    // 24:00:00 is the midnight at the end of the day.
    if (hours > 24 || minutes > 59 || (hours == 24 && (minutes > 0 || seconds > 0))) {
        return std::nullopt;
    }
    // 23:59:60 and 24:00:00 both give 86400.
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

}  // namespace

std::optional<long long> DaysSinceEpoch(int year, int month, int day) {
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 ||
        day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0)) {
        return std::nullopt;
    }
    // Howard Hinnant's days_from_civil.
    long long y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so a negative year is shifted first to round down: -1 gives
    // era -1 and yearOfEra 399.
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yearOfEra = y - era * 400;
    // Years start in March here, which puts the leap day last. April is month 1 and gives (153 +
    // 2) / 5 = 31, the days of March.
    long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days. For 1970-01-01, era 4 gives 584388 and dayOfEra is 135080, so
    // the result is 0.
    return era * 146097 + dayOfEra - 719468;
}

std::optional<double> ParseIsoDateTime(std::string_view text) {
    std::size_t at = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!Digits(text, at, 4, year) || at >= text.size() || text[at++] != '-' ||
        !Digits(text, at, 2, month) || at >= text.size() || text[at++] != '-' ||
        !Digits(text, at, 2, day) || at >= text.size() ||
        (text[at] != 'T' && text[at] != 't' && text[at] != ' ')) {
        return std::nullopt;
    }
    ++at;
    if (year < kEarliestYear || year > kLatestYear) {
        return std::nullopt;
    }
    std::optional<long long> days = DaysSinceEpoch(year, month, day);
    std::optional<double> clock = ClockTime(text, at);
    if (!days || !clock) {
        return std::nullopt;
    }
    double zone = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        double sign = text[at++] == '-' ? -1 : 1;
        int hours = 0;
        int minutes = 0;
        if (!Digits(text, at, 2, hours)) {
            return std::nullopt;
        }
        if (at < text.size() && text[at] == ':') {
            ++at;
        }
        // Minutes may be left out: "+02" ends here, while "+0330" and "+03:30" both go on to read
        // 30.
        if (at < text.size() && !Digits(text, at, 2, minutes)) {
            return std::nullopt;
        }
        if (hours > 14 || minutes > 59) {
            return std::nullopt;
        }
        zone = sign * (hours * 3600.0 + minutes * 60.0);
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    // A zone ahead of UTC means an earlier instant: 12:00:00+02:00 is 43200 - 7200 = 36000, or
    // 10:00 UTC.
    return static_cast<double>(*days) * 86400.0 + *clock - zone;
}

std::optional<double> ParseTimeOfDay(std::string_view text) {
    std::size_t at = 0;
    std::optional<double> clock = ClockTime(text, at);
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    }
    // Anything after the clock and an optional Z, such as "+02:00", makes the text invalid.
    if (!clock || at != text.size()) {
        return std::nullopt;
    }
    return clock;
}

std::string FormatSeconds(double seconds) {
    // Rounding to milliseconds hides floating-point residue: 0.30000000000000004 is shown as 0.3.
    double rounded = std::round(seconds * 1000) / 1000;
    return FormatNumber(rounded) + " s";
}

}  // namespace posesend
