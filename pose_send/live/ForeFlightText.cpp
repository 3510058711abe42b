/*
 * Decodes one ForeFlight text report into a position or an attitude. `ForeFlightKindOf` picks the
 * kind by prefix, `Numbers` extracts as many leading fields as that kind needs, and
 * `DecodeForeFlight` puts them in the order the packet types take. A report that gets that far
 * goes through `Checked` last; the others are dropped with a reason.
 */
#include "ForeFlightText.h"

#include <array>
#include <optional>
#include <string>
#include <system_error>

#include "AsciiText.h"
#include "NumberText.h"

namespace posesend {

namespace {

// A whole field as a number; none for anything else.
std::optional<double> FieldNumber(std::string_view field) {
    double value = 0;
    auto [end, error] = ReadNumber(field.data(), field.data() + field.size(), value);
    // Reading must stop exactly at the field's end, so "12abc" is refused and not taken as 12.
    if (field.empty() || error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

// The first `count` comma-separated numbers after the name; none when fewer come or one is no
// number.
template <std::size_t count>
std::optional<std::array<double, count>> Numbers(std::string_view text) {
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    // Skips the prefix and the sender's name, whatever the name holds up to the first comma.
    std::string_view rest = text.substr(comma + 1);
    std::array<double, count> numbers{};
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = rest.find(',');
        std::optional<double> number = FieldNumber(Trimmed(rest.substr(0, end)));
        if (!number) {
            return std::nullopt;
        }
        numbers[i] = *number;
        // The text has run out. That is fine after the last wanted number, but "XATTsim,90,2" ends
        // at the second of three and gives none. Fields beyond `count` are never looked at, so
        // longer reports pass.
        if (end == std::string_view::npos) {
            rest = {};
            if (i + 1 < count) {
                return std::nullopt;
            }
        } else {
            rest = rest.substr(end + 1);
        }
    }
    return numbers;
}

}  // namespace

ForeFlightKind ForeFlightKindOf(std::string_view text) {
    if (text.starts_with("XGPS")) {
        return ForeFlightKind::position;
    }
    if (text.starts_with("XATT")) {
        return ForeFlightKind::attitude;
    }
    if (text.starts_with("XTRAFFIC")) {
        return ForeFlightKind::traffic;
    }
    return ForeFlightKind::none;
}

LivePacket DecodeForeFlight(std::string_view text) {
    // The prefix must stand at the very start, so leading white space has to go before the kind is
    // chosen.
    text = Trimmed(text);
    LivePacket packet;
    switch (ForeFlightKindOf(text)) {
        case ForeFlightKind::position: {
            auto numbers = Numbers<5>(text);
            if (!numbers) {
                return DroppedPacket(
                    "an XGPS report without longitude, latitude, altitude, "
                    "track and ground speed as numbers");
            }
            // The report gives longitude first, the packet takes latitude first; swapping them
            // here would misplace the aircraft without failing to compile. Speed is required as a
            // number but not used.
            auto [longitude, latitude, altitude, track, speed] = *numbers;
            (void)speed;
            packet.position =
                PacketPosition{latitude, longitude, altitude, std::nullopt, track, std::nullopt};
            break;
        }
        case ForeFlightKind::attitude: {
            auto numbers = Numbers<3>(text);
            if (!numbers) {
                return DroppedPacket("an XATT report without heading, pitch and roll as numbers");
            }
            auto [heading, pitch, roll] = *numbers;
            // The order is reversed from the report's heading, pitch, roll.
            packet.attitude = PacketAttitude{roll, pitch, heading, std::nullopt};
            break;
        }
        case ForeFlightKind::traffic:
            return DroppedPacket("an XTRAFFIC report, of another aircraft");
        case ForeFlightKind::none:
            return DroppedPacket("not a ForeFlight report");
    }
    return Checked(std::move(packet));
}

}  // namespace posesend
