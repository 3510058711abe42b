/*
 * Turns poses into datagram text and reads numbers and pose fields from text, with messages that
 * say what is wrong. PoseField maps an index to a member of Pose, so formatting, checks and
 * messages share one field order. Input goes through ParseNumber, which gives it a status, and
 * ParsePoseField, which throws on a bad status or range. On the way out, SendablePoseText formats
 * a pose, has ParsePoseText read the result, and throws if that refuses it.
 */
#include "PoseText.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>

#include "NumberText.h"
#include "PoseDatagram.h"

namespace posesend {

namespace {

// Latitude and longitude outside these limits put the aircraft nowhere on the globe.
struct FieldRange {
    double low;
    double high;
    // The range in words for error messages. It is not derived from low and high, so a changed
    // limit needs its text changed too.
    const char* text;
};
constexpr FieldRange kLatitudeRange{-90, 90, "-90 to 90"};
constexpr FieldRange kLongitudeRange{-180, 180, "-180 to 180"};
constexpr FieldRange kElevationRange{-kMaxElevation, kMaxElevation, "-1000000 to 1000000 m"};
constexpr FieldRange kAngleRange{-FLT_MAX, FLT_MAX, kPluginAngleRange};
// Fields with a smaller index are the angles, which are held to a float's range; the checks below
// rely on this order.
constexpr int kLatitudeField = 3;

// Decimal exponent of the leading digit of a number text that overflowed or underflowed, so
// the two can be told apart: the parser reports both alike as out of range.
long long LeadingDigitExponent(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    std::size_t exponentMark = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, exponentMark);
    std::size_t point = mantissa.find('.');
    std::string_view integerPart = mantissa.substr(0, point);
    std::string_view fractionPart =
        point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);

    // The place of the first nonzero digit as a power of ten: "123" gives 2, "0.05" gives -2. A
    // mantissa of zeros leaves 0.
    long long lead = 0;
    std::size_t firstNonzero = integerPart.find_first_not_of('0');
    if (firstNonzero != std::string_view::npos) {
        lead = static_cast<long long>(integerPart.size() - firstNonzero) - 1;
    } else if (std::size_t f = fractionPart.find_first_not_of('0'); f != std::string_view::npos) {
        lead = -static_cast<long long>(f) - 1;
    }
    if (exponentMark == std::string_view::npos) {
        return lead;
    }
    std::string_view digits = text.substr(exponentMark + 1);
    bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || negative)) {
        digits.remove_prefix(1);
    }
    long long exponent = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc()) {
        return negative ? -1 : 1;  // an exponent beyond long long
    }
    // The written exponent shifts the leading digit: "0.05e400" gives -2 + 400 = 398.
    return lead + (negative ? -exponent : exponent);
}

}  // namespace

// The index order must match kPoseFieldNames. Any index outside 0 to 4 reaches elevation, so
// callers must keep to 0 through 5.
double& PoseField(Pose& pose, int index) {
    switch (index) {
        case 0:
            return pose.roll;
        case 1:
            return pose.pitch;
        case 2:
            return pose.heading;
        case 3:
            return pose.latitude;
        case 4:
            return pose.longitude;
        default:
            return pose.elevation;
    }
}

double PoseField(const Pose& pose, int index) {
    return PoseField(const_cast<Pose&>(pose), index);
}

std::string FormatPoseText(const Pose& pose) {
    char buffer[kPoseFieldCount * (kNumberTextMax + 1)];
    char* out = buffer;
    for (int i = 0; i < kPoseFieldCount; ++i) {
        if (i > 0) {
            *out++ = ' ';
        }
        out = FormatNumber(out, PoseField(pose, i));
    }
    return std::string(buffer, out);
}

std::string SendablePoseText(const Pose& pose) {
    std::string text = FormatPoseText(pose);
    char buffer[kReceiveBufferSize + 1];
    text.copy(buffer, text.size());
    if (ParsePoseText(buffer, static_cast<int>(text.size()))) {
        return text;
    }
    // The parser's answer does not name a field, so the reason is worked out from the pose by a
    // second check. When that finds no field, the message stays general.
    std::optional<int> field = FieldThePluginRefuses(pose);
    std::string why =
        !field ? "the pose plug-in would drop"
        : !std::isfinite(PoseField(pose, *field))
            ? "whose " + DescribeField(*field) + " is not a finite number"
            : "the pose plug-in would drop (" + DescribePluginRefusal(pose, *field) + ")";
    throw PoseSendError(PoseSendError::Kind::failure,
                        "stopped rather than send a pose " + why + ": \"" + text + "\"");
}

std::optional<int> FieldThePluginRefuses(const Pose& pose) {
    for (int i = 0; i < kPoseFieldCount; ++i) {
        double value = PoseField(pose, i);
        // Finiteness is tested first because a NaN fails every > comparison and would slip through
        // the range tests. Longitude and elevation need only be finite here; ParsePoseField holds
        // them to their ranges.
        if (!std::isfinite(value) || (i < kLatitudeField && std::abs(value) > FLT_MAX) ||
            (i == kLatitudeField && std::abs(value) > kLatitudeRange.high)) {
            return i;
        }
    }
    return std::nullopt;
}

// Expects a field that FieldThePluginRefuses returned: a finite value is taken to be a latitude or
// an angle, so a finite longitude would be shown with the angle range.
std::string DescribePluginRefusal(const Pose& pose, int field) {
    double value = PoseField(pose, field);
    std::string what = "the " + std::string(kPoseFieldNames[field]) + " " + FormatNumber(value);
    if (!std::isfinite(value)) {
        return what + " is not a finite number";
    }
    return what + " is outside " +
           (field == kLatitudeField ? kLatitudeRange.text : kAngleRange.text);
}

ParsedNumber ParseNumber(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        // Without this test "+-5" would lose its plus and pass as -5.
        if (!digits.empty() && digits.front() == '-') {
            return {};
        }
    }
    ParsedNumber result;
    const char* first = digits.data();
    const char* last = first + digits.size();
    auto [end, error] = ReadNumber(first, last, result.value);
    // The number must use up the whole text, so "12abc" is refused. Out of range is let through
    // here, as such text is still written as a number.
    if (digits.empty() || end != last ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        return {};
    }
    // "1e400" has a leading digit exponent of 400 and is notFinite; "1e-400" has -400 and is
    // tooSmall.
    if (error == std::errc::result_out_of_range) {
        result.status =
            LeadingDigitExponent(digits) > 0 ? NumberStatus::notFinite : NumberStatus::tooSmall;
    } else {
        // Text such as "inf" can be read without an error, so the value itself is tested as well.
        result.status = std::isfinite(result.value) ? NumberStatus::ok : NumberStatus::notFinite;
    }
    return result;
}

bool LooksLikeNumber(std::string_view text) {
    return ParseNumber(text).status != NumberStatus::notNumber;
}

std::string Escaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control bytes
        // below 0x20; the cast lets UTF-8 text through unchanged.
        auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            result += "\\n";
        } else if (c == '\t') {
            result += "\\t";
        } else if (c == '\r') {
            result += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            constexpr const char* kHex = "0123456789abcdef";
            result += "\\x";
            result += kHex[byte >> 4];
            result += kHex[byte & 0xf];
        } else {
            result += c;
        }
    }
    return result;
}

std::string Quoted(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    constexpr std::size_t kShown = 24;
    std::string result;
    result += '"';
    if (text.size() <= kLongest) {
        result += Escaped(text);
        result += '"';
    } else {
        // Cut before a character, not inside one of UTF-8's several bytes.
        std::size_t cut = kShown;
        // Bytes of the form 10xxxxxx continue a character. If one starts at byte 23 and goes on at
        // byte 24, the cut moves back to 23 and leaves it out whole.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) {
            --cut;
        }
        result += Escaped(text.substr(0, cut));
        result += "...\" (" + std::to_string(text.size()) + " characters)";
    }
    return result;
}

bool HasDecimalComma(std::string_view text) {
    // Needs exactly one comma with text on both sides, and a number once the comma becomes a
    // point: "47,5" passes, "1,2,3" and ",5" do not.
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos ||
        comma == 0 || comma + 1 == text.size()) {
        return false;
    }
    std::string pointed(text);
    pointed[comma] = '.';
    return ParseNumber(pointed).status != NumberStatus::notNumber;
}

std::string DescribeNumberProblem(std::string_view text, NumberStatus status) {
    const std::string shown = Quoted(text);
    switch (status) {
        case NumberStatus::ok:
            return {};
        case NumberStatus::notNumber:
            if (HasDecimalComma(text)) {
                std::string pointed(text);
                pointed[pointed.find(',')] = '.';
                return shown + " has a decimal comma: write " + Escaped(pointed);
            }
            return shown + " is not a number";
        case NumberStatus::notFinite:
            return shown + " is not a finite number";
        case NumberStatus::tooSmall:
            return shown + " is too small for a double";
    }
    return {};
}

std::string DescribeField(int index) {
    return "field " + std::to_string(index + 1) + " (" + std::string(kPoseFieldNames[index]) + ")";
}

double ParsePoseField(std::string_view text, int index, const std::string& where,
                      PoseSendError::Kind kind) {
    ParsedNumber number = ParseNumber(text);
    if (number.status != NumberStatus::ok) {
        throw PoseSendError(
            kind, where + DescribeField(index) + ": " + DescribeNumberProblem(text, number.status));
    }
    const FieldRange* range = index == 3   ? &kLatitudeRange
                              : index == 4 ? &kLongitudeRange
                              : index == 5 ? &kElevationRange
                                           : &kAngleRange;
    // Both limits belong to the range, so latitude 90 passes. A roll of 1e39 is a finite double
    // but is refused here, being above FLT_MAX.
    if (number.value < range->low || number.value > range->high) {
        throw PoseSendError(kind, where + DescribeField(index) + ": " +
                                      Escaped(text.substr(0, 40)) + " is outside " + range->text);
    }
    return number.value;
}

}  // namespace posesend
