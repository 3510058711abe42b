#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fast_float/fast_float.h>
#include <fmt/compile.h>
#include <fmt/format.h>

namespace posesend {

namespace {

// A finite double's shortest round-trip digits: value = d1.d2...dn x 10^exponent.
struct ShortestDigits {
    bool negative = false;
    char digits[20] = {};
    int count = 0;
    int exponent = 0;
};

// {fmt}'s "{}" writes the shortest digits in a layout of its own ("100000", "1e+16"), read back
// here into the digits and the exponent of the first.
ShortestDigits Shortest(double value) {
    char text[32];
    const char* const end = fmt::format_to(text, FMT_COMPILE("{}"), value);
    ShortestDigits shortest;
    const char* at = text;
    if (*at == '-') {
        shortest.negative = true;
        ++at;
    }
    int integerDigits = 0;
    bool seenPoint = false;
    int leadingZeros = 0;
    for (; at != end && *at != 'e'; ++at) {
        if (*at == '.') {
            seenPoint = true;
            continue;
        }
        integerDigits += seenPoint ? 0 : 1;
        if (shortest.count == 0 && *at == '0') {
            ++leadingZeros;
        } else {
            shortest.digits[shortest.count++] = *at;
        }
    }
    while (shortest.count > 1 && shortest.digits[shortest.count - 1] == '0') {
        --shortest.count;
    }
    if (shortest.count == 0) {  // zero
        shortest.digits[shortest.count++] = '0';
        return shortest;
    }
    int written = 0;
    if (at != end) {
        const bool negativeExponent = *++at == '-';
        for (++at; at != end; ++at) {
            written = written * 10 + (*at - '0');
        }
        written = negativeExponent ? -written : written;
    }
    shortest.exponent = integerDigits - 1 - leadingZeros + written;
    return shortest;
}

// "inf", "-inf", "nan" or "-nan", as std::to_chars writes them.
char* FormatNonFinite(char* out, double value) {
    if (std::signbit(value)) {
        *out++ = '-';
    }
    const char* text = std::isinf(value) ? "inf" : "nan";
    return std::copy(text, text + 3, out);
}

// `shortest` in the plain decimal form. When the digits end before the point, the integer is
// written in full, as std::to_chars does: of the texts of that length, the nearest to the value.
char* LayOutPlain(char* out, const ShortestDigits& shortest, double value) {
    const int count = shortest.count;
    const int exponent = shortest.exponent;
    const char* digits = shortest.digits;
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        return std::copy(digits, digits + count, out);
    }
    if (count > exponent + 1) {
        out = std::copy(digits, digits + exponent + 1, out);
        *out++ = '.';
        return std::copy(digits + exponent + 1, digits + count, out);
    }
    // Below 2^53 every integer is a double, so the digits and zeros are the value itself.
    if (std::fabs(value) < 0x1p53) {
        return std::fill_n(std::copy(digits, digits + count, out), exponent + 1 - count, '0');
    }
    return fmt::format_to(out, FMT_COMPILE("{:.0f}"), std::fabs(value));
}

char* LayOutExponent(char* out, const ShortestDigits& shortest) {
    *out++ = shortest.digits[0];
    if (shortest.count > 1) {
        *out++ = '.';
        out = std::copy(shortest.digits + 1, shortest.digits + shortest.count, out);
    }
    *out++ = 'e';
    *out++ = shortest.exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(shortest.exponent);
    if (magnitude >= 100) {
        *out++ = static_cast<char>('0' + magnitude / 100);
    }
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
}

// Room for the plain form of any double: "-0." and 323 zeros before 17 digits, or the 309
// digits of the largest.
constexpr std::size_t kPlainTextMax = 352;

}  // namespace

std::from_chars_result ReadNumber(const char* first, const char* last, double& value) {
    double read = 0;
    const fast_float::from_chars_result result = fast_float::from_chars(first, last, read);
    if (result.ec != std::errc()) {
        return {first, std::errc::invalid_argument};
    }
    // fast_float gives infinity for a number too large and zero for one too small, without an
    // error: told apart here from "inf" and from the digits of a zero.
    const char* const digits = *first == '-' ? first + 1 : first;
    const bool outOfRange =
        (std::isinf(read) && *digits != 'i' && *digits != 'I') ||
        (read == 0 &&
         std::any_of(digits,
                     std::find_if(digits, result.ptr, [](char c) { return c == 'e' || c == 'E'; }),
                     [](char c) { return c >= '1' && c <= '9'; }));
    if (outOfRange) {
        return {result.ptr, std::errc::result_out_of_range};
    }
    value = read;
    return {result.ptr, std::errc()};
}

char* FormatNumber(char* out, double value) {
    if (!std::isfinite(value)) {
        return FormatNonFinite(out, value);
    }
    const ShortestDigits shortest = Shortest(value);
    const int count = shortest.count;
    const int exponent = shortest.exponent;
    const int plainLength = exponent < 0            ? count + 1 - exponent
                            : count <= exponent + 1 ? exponent + 1
                                                    : count + 1;
    const int exponentLength =
        count + (count > 1 ? 1 : 0) + 2 + (std::abs(exponent) >= 100 ? 3 : 2);
    if (shortest.negative) {
        *out++ = '-';
    }
    return plainLength <= exponentLength ? LayOutPlain(out, shortest, value)
                                         : LayOutExponent(out, shortest);
}

std::string FormatNumber(double value) {
    char text[kNumberTextMax];
    return std::string(text, FormatNumber(text, value));
}

std::string FormatFixed(double value) {
    char text[kPlainTextMax];
    char* out = text;
    if (!std::isfinite(value)) {
        out = FormatNonFinite(out, value);
    } else {
        const ShortestDigits shortest = Shortest(value);
        if (shortest.negative) {
            *out++ = '-';
        }
        out = LayOutPlain(out, shortest, value);
    }
    return std::string(text, out);
}

std::string FormatFixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        char text[4];
        return std::string(text, FormatNonFinite(text, value));
    }
    // A negative precision stands for the default, as in printf.
    return fmt::format("{:.{}f}", value, decimals < 0 ? 6 : decimals);
}

}  // namespace posesend
