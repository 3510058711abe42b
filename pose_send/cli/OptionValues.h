// The values options take, read and checked: numbers within their bounds, counts, the
// destination, the height datum, the aircraft, the format. Each throws PoseSendError (usage)
// whose message starts with the option's name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "CommandLine.h"

namespace posesend {

enum class NumberRule {
    none,      // not a number
    positive,  // above 0, and from `low` (when above 0) to `high`
    fromZero,  // 0 or more, up to `high`
    within,    // from `low` to `high`
};

// The bounds of a number an option takes, from the named limits, and how --help shows it.
struct Bounds {
    NumberRule rule;
    double low;
    double high;
    std::string_view unit;  // " Hz", " m"; empty for a plain factor
    double shown;           // the default --help names, if it names one
    std::string_view note;  // said after a number outside the bounds, as a hint

    // A constructor rather than an aggregate, so that a row need not spell what it lacks.
    constexpr Bounds(NumberRule rule = NumberRule::none, double low = 0, double high = 0,
                     std::string_view unit = {}, double shown = 0, std::string_view note = {})
        : rule(rule), low(low), high(high), unit(unit), shown(shown), note(note) {}
};

// The number `text` is, checked against `bounds`; `name` starts the message ("--rate").
double CheckedNumber(std::string_view name, const std::string& text, const Bounds& bounds);

// "0.01 to 100000": the bounds as --help and the messages write them.
std::string BoundsText(double low, double high);

std::uint64_t ParseCount(std::string_view name, const std::string& text);
HeightDatum ParseHeights(const std::string& text);
std::string ParseAircraft(const std::string& text);
FlightFormat ParseFormat(const std::string& text);

// "table, GPX, IGC, ...": the names --format takes, as --help and its message list them.
std::string FormatNamesText();

}  // namespace posesend
