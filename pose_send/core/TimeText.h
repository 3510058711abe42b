// Times as logs write them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace posesend {

// Dates are played from the start of kEarliestYear to the end of kLatestYear.
inline constexpr int kEarliestYear = 1900;
inline constexpr int kLatestYear = 2200;

// Seconds since 1970-01-01 00:00 UTC for "2024-05-01T12:00:00.25Z", "...+02:00", "...-0330"
// (a space may stand for the "T"; without a zone the time is taken as UTC). None when the text
// is not such a date and time, or its year is not from kEarliestYear to kLatestYear.
std::optional<double> ParseIsoDateTime(std::string_view text);

// Seconds since midnight for "12:00:00.5" or "12:00". None when it is not a time of day.
std::optional<double> ParseTimeOfDay(std::string_view text);

// Days since 1970-01-01 of a date in the Gregorian calendar; none for a date that does not
// exist.
std::optional<long long> DaysSinceEpoch(int year, int month, int day);

// "0.25 s", "90 s": seconds for messages.
std::string FormatSeconds(double seconds);

}  // namespace posesend
