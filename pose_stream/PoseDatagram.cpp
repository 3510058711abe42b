#include "PoseDatagram.h"

#include <cfloat>
#include <cmath>
#include <system_error>

#include <fast_float/fast_float.h>
#include <locale.h>
#include <stdlib.h>

namespace {

constexpr int kPoseFieldCount = 6;
constexpr int kLatitudeField = 3;
constexpr double kLatitudeLimit = 90.0;

// The C library's white space in the "C" locale, the space included.
bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// White space that stays inside a field: only the space separates fields.
bool IsInFieldSpace(char c) {
    return c >= '\t' && c <= '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The C library's own conversion in the "C" locale, whatever locale the host has set. It serves
// only hexadecimal numbers, which fast_float does not read. The text it reads is zero-terminated
// at the end of the received bytes; a space ends a number as a zero byte does.
double ConvertInCLocale(const char* text, const char** numberEnd) {
    char* end = nullptr;
#if defined(_WIN32)
    static const _locale_t cLocale = _create_locale(LC_NUMERIC, "C");
    const double value = _strtod_l(text, &end, cLocale);
#else
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    const double value = strtod_l(text, &end, cLocale);
#endif
    *numberEnd = end;
    return value;
}

// Reads the number at the start of a field as strtod reads it in the "C" locale. Returns the
// end of the number, or nullptr when the field holds none or its value is not finite (an
// infinity, a NaN or a value beyond a double's range); such a field never gives a pose, so
// those forms need not be read at all.
const char* ConvertNumber(const char* p, const char* textEnd, double& value) {
    while (p != textEnd && IsInFieldSpace(*p)) {
        ++p;
    }
    const char* const signStart = p;
    bool negative = false;
    if (p != textEnd && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == textEnd || (!IsDigit(*p) && *p != '.')) {
        return nullptr;
    }
    const char* end = nullptr;
    if (*p == '0' && textEnd - p >= 2 && (p[1] == 'x' || p[1] == 'X')) {
        value = ConvertInCLocale(signStart, &end);
    } else {
        // fast_float takes no '+' and rounds exactly as strtod does; out of range it gives 0 or
        // infinity with the right sign and no error, as strtod's value is.
        double magnitude = 0.0;
        const fast_float::from_chars_result result = fast_float::from_chars(p, textEnd, magnitude);
        if (result.ec != std::errc()) {
            return nullptr;
        }
        value = negative ? -magnitude : magnitude;
        end = result.ptr;
    }
    return std::isfinite(value) ? end : nullptr;
}

bool FitsFloat(double value) {
    return std::fabs(value) <= FLT_MAX;
}

}  // namespace

std::optional<PoseValues> ParsePoseText(char* buffer, int receivedLength) {
    buffer[receivedLength] = '\0';
    const char* const textEnd = buffer + receivedLength;

    double fields[kPoseFieldCount];
    const char* p = buffer;
    for (int i = 0; i < kPoseFieldCount; ++i) {
        while (p != textEnd && *p == ' ') {
            ++p;
        }
        if (p == textEnd || *p == '\0') {
            return std::nullopt;
        }
        p = ConvertNumber(p, textEnd, fields[i]);
        if (p == nullptr) {
            return std::nullopt;
        }
        if (i + 1 < kPoseFieldCount) {
            // Only white space may follow the number up to the next space.
            while (p != textEnd && IsInFieldSpace(*p)) {
                ++p;
            }
            if (p != textEnd && *p != ' ' && *p != '\0') {
                return std::nullopt;
            }
        } else if (p != textEnd && *p != '\0' && !IsCSpace(*p)) {
            // After the last number, white space ends the pose: a line feed or a second line.
            return std::nullopt;
        }
    }

    if (!FitsFloat(fields[0]) || !FitsFloat(fields[1]) || !FitsFloat(fields[2]) ||
        std::fabs(fields[kLatitudeField]) > kLatitudeLimit) {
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
