#include "PoseDatagram.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include <locale.h>
#include <stdlib.h>

namespace {

constexpr int kPoseFieldCount = 6;
// Longer fields are likely to carry more than the 19 significant digits from_chars reads on its
// fast path; beyond them it is slower than the C library.
constexpr std::ptrdiff_t kLongestFastField = 20;

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The C library's own conversion in the "C" locale, whatever locale the host has set. from_chars
// is three times faster on the numbers senders write, so this serves only the fields it does not
// read as atof does, or reads more slowly: hexadecimal numbers (the C++ library takes a doubled
// exponent sign, as in "0x1p+-5", where atof stops before the p), long fields, where from_chars
// falls back to slower exact arithmetic, and values out of a double's range.
double ConvertInCLocale(const char* zeroTerminatedField) {
#if defined(_WIN32)
    static const _locale_t cLocale = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(zeroTerminatedField, nullptr, cLocale);
#else
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    return strtod_l(zeroTerminatedField, nullptr, cLocale);
#endif
}

// One field, read as atof reads it in the "C" locale: leading white space, an optional sign,
// then the longest prefix that is a decimal or hexadecimal number, an infinity or a NaN;
// 0 when there is none. `field` is zero-terminated at `end`.
double ConvertField(const char* field, const char* end) {
    if (end - field > kLongestFastField) {
        return ConvertInCLocale(field);
    }
    const char* p = field;
    while (p != end && IsCSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes a minus sign of its own, which atof does not allow after a sign.
    if (p == end || *p == '+' || *p == '-') {
        return 0.0;
    }
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        return ConvertInCLocale(field);
    }
    double value = 0.0;
    const std::from_chars_result result =
        std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) {
        return 0.0;
    }
    if (result.ec == std::errc::result_out_of_range) {
        return ConvertInCLocale(field);
    }
    return negative ? -value : value;
}

bool FitsFloat(double value) {
    return std::fabs(value) <= FLT_MAX;
}

}  // namespace

std::optional<PoseValues> ParsePoseText(char* buffer, int receivedLength) {
    buffer[receivedLength] = '\0';
    char* const end = buffer + std::strlen(buffer);

    double fields[kPoseFieldCount];
    char* p = buffer;
    for (double& field : fields) {
        if (*p == ' ') {
            p += std::strspn(p, " ");
        }
        if (p == end) {
            return std::nullopt;
        }
        char* fieldEnd = static_cast<char*>(std::memchr(p, ' ', static_cast<std::size_t>(end - p)));
        if (fieldEnd == nullptr) {
            fieldEnd = end;
        }
        *fieldEnd = '\0';
        field = ConvertField(p, fieldEnd);
        if (!std::isfinite(field)) {
            return std::nullopt;
        }
        p = fieldEnd == end ? end : fieldEnd + 1;
    }

    if (!FitsFloat(fields[0]) || !FitsFloat(fields[1]) || !FitsFloat(fields[2])) {
        return std::nullopt;
    }
    PoseValues pose;
    pose.roll = static_cast<float>(fields[0]);
    pose.pitch = static_cast<float>(fields[1]);
    pose.heading = static_cast<float>(fields[2]);
    pose.latitude = fields[3];
    pose.longitude = fields[4];
    pose.elevation = fields[5];
    return pose;
}
