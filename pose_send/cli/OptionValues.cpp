/*
 * Turns the text of an option into a value, or throws a usage error that names the option. A
 * number outside its bounds is refused, not cut to fit. CheckedNumber and ParseCount are told the
 * option's name, while the readers that serve a single option write it into their messages.
 * Nothing is kept between calls, so the order of calls does not matter.
 */
#include "OptionValues.h"

#include <algorithm>
#include <charconv>

#include "NumberText.h"
#include "PoseSendError.h"
#include "PoseText.h"

namespace posesend {

namespace {

// Must stay noreturn: ParseHeights ends in this call with no return after it.
[[noreturn]] void UsageError(const std::string& message) {
    throw PoseSendError(PoseSendError::Kind::usage, message);
}

double ParseOptionNumber(std::string_view name, const std::string& text) {
    ParsedNumber number = ParseNumber(text);
    if (number.status != NumberStatus::ok) {
        UsageError(std::string(name) + ": " + DescribeNumberProblem(text, number.status));
    }
    return number.value;
}

}  // namespace

std::string BoundsText(double low, double high) {
    return FormatFixed(low) + " to " + FormatFixed(high);
}

double CheckedNumber(std::string_view name, const std::string& text, const Bounds& bounds) {
    double value = ParseOptionNumber(name, text);
    // Copies, because a string_view cannot be joined to a std::string with +.
    std::string option(name);
    std::string unit(bounds.unit);
    std::string note(bounds.note);
    switch (bounds.rule) {
        case NumberRule::positive:
            // Written as a negation so that NaN, which compares false with everything, is refused
            // too.
            if (!(value > 0)) {
                UsageError(option + ": must be above 0" + unit + ", got " + text);
            }
            // A `low` of 0 sets no limit here, since the value is already above 0. With a low of
            // 0.01 and the unit " Hz", "0.001" ends as "0.001 Hz is below the limit of 0.01 Hz".
            if (value < bounds.low) {
                UsageError(option + ": " + text + unit + " is below the limit of " +
                           FormatFixed(bounds.low) + unit + note);
            }
            break;
        case NumberRule::fromZero:
            if (value < 0) {
                UsageError(option + ": must be 0" + unit + " or more, got " + text);
            }
            break;
        case NumberRule::within:
            if (!(value >= bounds.low && value <= bounds.high)) {
                UsageError(option + ": " + text + unit + " is outside " +
                           BoundsText(bounds.low, bounds.high) + unit + note);
            }
            break;
        case NumberRule::none:
            break;
    }
    // Serves positive and fromZero, as within has tested its upper bound already. Rows with those
    // two rules must therefore give a real `high`: left at its default of 0, it would refuse every
    // number above 0.
    if (value > bounds.high && bounds.rule != NumberRule::none) {
        UsageError(option + ": " + text + unit + " is above the limit of " +
                   FormatFixed(bounds.high) + unit + note);
    }
    return value;
}

std::uint64_t ParseCount(std::string_view name, const std::string& text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12x" reads as 12 and only the
    // test of `end` refuses it. A sign, a leading space or a number too large for 64 bits is
    // refused here as well.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        UsageError(std::string(name) + ": " + Quoted(text) + " is not a whole number of datagrams");
    }
    if (value == 0) {
        UsageError(std::string(name) + ": must be at least 1");
    }
    return value;
}

HeightDatum ParseHeights(const std::string& text) {
    if (text == "sea") {
        return HeightDatum::seaLevel;
    }
    if (text == "ellipsoid") {
        return HeightDatum::ellipsoid;
    }
    UsageError("--heights: " + Quoted(text) + " is neither sea nor ellipsoid");
}

// An ICAO address or a callsign, as ADS-B sends them: at most 8 letters and digits ("~" starts
// an address that is not an ICAO one).
std::string ParseAircraft(const std::string& text) {
    bool plain = !text.empty() && text.size() <= 8;
    for (std::size_t i = 0; i < text.size() && plain; ++i) {
        char c = text[i];
        // Explicit ranges keep the test independent of the locale. "~2A3F01" passes; "2A~F01" does
        // not, as "~" may only come first. Case is left as typed.
        plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                (c == '~' && i == 0);
    }
    if (!plain) {
        UsageError("--aircraft: " + Quoted(text) +
                   " is neither an ICAO address (six hex digits) nor a callsign (at most 8 "
                   "letters and digits)");
    }
    return text;
}

std::string FormatNamesText() {
    return FlightFormatNames();
}

FlightFormat ParseFormat(const std::string& text) {
    std::optional<FlightFormat> format = FlightFormatNamed(text);
    if (!format) {
        UsageError("--format: " + Quoted(text) + " is none of " + FormatNamesText());
    }
    return *format;
}

Destination ParseDestination(const std::string& text) {
    Destination destination;
    // Two or more colons cannot be HOST:PORT, so "::1" is refused here and the split below has at
    // most one colon to find.
    if (text.starts_with("[") || std::count(text.begin(), text.end(), ':') > 1) {
        UsageError("--to: " + posesend::Quoted(text) +
                   " is an IPv6 address; the simulator side listens on IPv4 only (such as "
                   "127.0.0.1:49003)");
    }
    std::size_t colon = text.rfind(':');
    // Without a colon this takes the whole text, and the port keeps the value Destination starts
    // with.
    destination.host = text.substr(0, colon);
    if (destination.host.empty()) {
        UsageError("--to: " + posesend::Quoted(text) + " has no host name");
    }
    if (colon != std::string::npos) {
        std::string portText = text.substr(colon + 1);
        unsigned port = 0;
        auto [end, error] =
            std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The range is tested while the port is still an unsigned: 65536 cast to 16 bits would
        // become 0. "localhost:" fails on the empty port text.
        if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() ||
            port == 0 || port > 65535) {
            UsageError("--to: " + posesend::Quoted(portText) + " is not a port (1 to 65535)");
        }
        destination.port = static_cast<std::uint16_t>(port);
    }
    return destination;
}

}  // namespace posesend
