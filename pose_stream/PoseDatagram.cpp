#include "PoseDatagram.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <fast_float/fast_float.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <locale.h>
#include <stdlib.h>

namespace {

constexpr int kPoseFieldCount = 6;
constexpr int kLatitudeField = 3;
constexpr double kLatitudeLimit = 90.0;

// White space that stays inside a field, for strspn.
constexpr const char kInFieldSpaces[] = "\t\n\v\f\r";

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

// The text is zero-terminated, and a zero byte is no white space: the skips below end there at
// the latest. Runs of more than one character are skipped many bytes at a time.
const char* SkipSpaceRun(const char* p, const char* textEnd) {
#if defined(__SSE2__)
    // Sixteen bytes at a time, within the text: twice as fast as strspn on long runs.
    const __m128i spaces = _mm_set1_epi8(' ');
    while (textEnd - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, spaces)));
        if (mask != 0xFFFFu) {
            return p + __builtin_ctz(~mask);
        }
        p += 16;
    }
#else
    static_cast<void>(textEnd);
#endif
    return p + std::strspn(p, " ");
}

const char* SkipSpaces(const char* p, const char* textEnd) {
    if (*p == ' ') {
        ++p;
        if (*p == ' ') {
            p = SkipSpaceRun(p, textEnd);
        }
    }
    return p;
}

const char* SkipInFieldSpace(const char* p) {
    if (IsInFieldSpace(*p)) {
        ++p;
        if (IsInFieldSpace(*p)) {
            p += std::strspn(p, kInFieldSpaces);
        }
    }
    return p;
}

// fast_float is the quicker reader of numbers this long at most; beyond them (more significant
// digits than 64 bits hold) it falls back to exact arithmetic slower than the C library's.
constexpr std::ptrdiff_t kShortNumber = 20;

// Whether a byte that ends every number (a space, a zero byte or other white space, all at or
// below 0x20) comes within the first kShortNumber bytes at p: eight bytes at a time.
bool EndsSoon(const char* p, const char* textEnd) {
    if (textEnd - p < kShortNumber) {
        return true;  // the zero byte at textEnd
    }
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::uint64_t words[3];
    std::memcpy(&words[0], p, 8);
    std::memcpy(&words[1], p + 8, 8);
    std::memcpy(&words[2], p + kShortNumber - 8, 8);
    std::uint64_t low = 0;
    for (const std::uint64_t word : words) {
        low |= (word - kOnes * 0x21) & ~word & kHighBits;  // a byte below 0x21
    }
    return low != 0;
}

// The C library's own conversion in the "C" locale, whatever locale the host has set. It serves
// hexadecimal numbers, which fast_float does not read, and long fields. The text it reads is
// zero-terminated at the end of the received bytes; a space ends a number as a zero byte does,
// so it reads no further than the field.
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

// Reads the number at the start of a field as strtod reads it in the "C" locale; the text is
// zero-terminated at textEnd. Returns the end of the number, or nullptr when the field holds
// none or its value is not finite (an infinity, a NaN or a value beyond a double's range). Such
// a field never gives a pose, so the infinity and NaN spellings need not be read at all.
const char* ConvertNumber(const char* p, const char* textEnd, double& value) {
    p = SkipInFieldSpace(p);
    const char* const signStart = p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!IsDigit(*p) && *p != '.') {
        return nullptr;
    }
    const char* end = nullptr;
    if ((*p == '0' && (p[1] == 'x' || p[1] == 'X')) || !EndsSoon(p, textEnd)) {
        value = ConvertInCLocale(signStart, &end);
    } else {
        // fast_float takes no '+' and rounds exactly as strtod does; out of range it gives 0 or
        // infinity with the right sign and no error, as strtod's value is. The number ends
        // within the bytes it is given.
        double magnitude = 0.0;
        const fast_float::from_chars_result result = fast_float::from_chars(
            p, textEnd - p > kShortNumber ? p + kShortNumber : textEnd, magnitude);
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
        p = SkipSpaces(p, textEnd);
        if (*p == '\0') {
            return std::nullopt;
        }
        p = ConvertNumber(p, textEnd, fields[i]);
        if (p == nullptr) {
            return std::nullopt;
        }
        if (i + 1 < kPoseFieldCount) {
            // Only white space may follow the number up to the next space.
            p = SkipInFieldSpace(p);
            if (*p != ' ' && *p != '\0') {
                return std::nullopt;
            }
        } else if (*p != '\0' && !IsCSpace(*p)) {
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
