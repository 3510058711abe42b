// The number text, compared with the standard library's own conversions (GCC 12's
// std::to_chars and std::from_chars), which it stands in for where the library has none.
#include "NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace posesend {
namespace {

using Limits = std::numeric_limits<double>;

std::string ToChars(double value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string ToCharsFixed(double value) {
    char text[400];
    return std::string(
        text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

std::string ToCharsFixed(double value, int decimals) {
    char text[400];
    return std::string(
        text,
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
}

// Doubles of every kind, from a fixed seed: any bit pattern (mostly very large or very small
// magnitudes), pose-sized values, integers on both sides of 2^53, and short decimals times a
// power of ten, where the plain and the exponent form are close in length.
std::vector<double> RandomDoubles(std::size_t count) {
    std::mt19937_64 random(20261224);
    std::uniform_real_distribution<double> poseSized(-1000, 1000);
    std::uniform_int_distribution<std::uint64_t> anyInteger;
    std::uniform_int_distribution<int> shortDecimal(1, 99999);
    std::uniform_int_distribution<int> power(-30, 30);
    std::vector<double> values;
    values.reserve(count);
    while (values.size() < count) {
        switch (values.size() % 4) {
            case 0:
                values.push_back(std::bit_cast<double>(random()));
                break;
            case 1:
                values.push_back(poseSized(random));
                break;
            case 2:
                values.push_back(static_cast<double>(anyInteger(random) >> (random() % 20)));
                break;
            default: {
                char text[32];
                std::snprintf(text, sizeof text, "%de%d", shortDecimal(random), power(random));
                values.push_back(std::strtod(text, nullptr));
            }
        }
    }
    return values;
}

// What the random sample cannot be relied on to hit.
std::vector<double> AwkwardDoubles() {
    std::vector<double> values = {
        0.0,
        -0.0,
        Limits::denorm_min(),
        -Limits::denorm_min(),
        Limits::min() - Limits::denorm_min(),  // the largest subnormal
        Limits::min(),
        Limits::max(),
        -Limits::max(),
        Limits::epsilon(),
        Limits::infinity(),
        -Limits::infinity(),
        Limits::quiet_NaN(),
        -Limits::quiet_NaN(),
        9007199254740992.0,  // 2^53
        9007199254740994.0,
        18446744073709551616.0,  // 2^64
        123456789012345683968.0,
        0.1,
        1.0 / 3,
        2.0 / 3,
        298,
        37.6188,
        -122.375,
    };
    for (int exponent = -324; exponent <= 308; ++exponent) {
        std::string text = "1e" + std::to_string(exponent);
        double power = std::strtod(text.c_str(), nullptr);
        values.insert(values.end(), {power, -power, std::nextafter(power, 0.0),
                                     std::nextafter(power, Limits::infinity())});
    }
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        values.push_back(std::ldexp(1.0, exponent));
    }
    return values;
}

// FormatNumber on each value, and FormatFixed, whose texts run to hundreds of digits, on every
// `fixedEvery`th.
void ExpectFormatsAsToChars(const std::vector<double>& values, std::size_t fixedEvery) {
    int differences = 0;
    for (std::size_t i = 0; i < values.size() && differences < 10; ++i) {
        const double value = values[i];
        const std::string expected = ToChars(value);
        char text[kNumberTextMax + 8];  // room to see a text longer than promised
        const std::string formatted(text, FormatNumber(text, value));
        if (formatted != expected || formatted.size() > kNumberTextMax ||
            FormatNumber(value) != expected) {
            ADD_FAILURE() << "FormatNumber wrote " << formatted << ", std::to_chars " << expected;
            ++differences;
        }
        if (i % fixedEvery == 0 && FormatFixed(value) != ToCharsFixed(value)) {
            ADD_FAILURE() << "FormatFixed wrote " << FormatFixed(value) << ", std::to_chars "
                          << ToCharsFixed(value);
            ++differences;
        }
    }
}

TEST(NumberText, FormatsAMillionRandomDoublesAsToChars) {
    ExpectFormatsAsToChars(RandomDoubles(1000000), 10);
}

TEST(NumberText, FormatsSubnormalsPowersAndLargeIntegersAsToChars) {
    ExpectFormatsAsToChars(AwkwardDoubles(), 1);
    // Where {fmt}'s own layout differs.
    EXPECT_EQ(FormatNumber(1e5), "1e+05");
    EXPECT_EQ(FormatNumber(1e-4), "1e-04");
    EXPECT_EQ(FormatNumber(0.001), "0.001");  // as long as 1e-03: the plain form
    EXPECT_EQ(FormatNumber(-0.0), "-0");
    EXPECT_EQ(FormatNumber(123456789012345683968.0), "123456789012345683968");
    EXPECT_EQ(FormatFixed(1e23), "99999999999999991611392");
}

TEST(NumberText, FixedDecimalsAsToChars) {
    std::vector<double> values = RandomDoubles(40000);
    std::vector<double> awkward = AwkwardDoubles();
    values.insert(values.end(), awkward.begin(), awkward.end());
    // Halfway cases in decimal that are not halfway in binary, and values rounding to zero.
    values.insert(values.end(), {0.05, 0.15, 0.25, 0.35, 2.675, 1.005, -0.04, -0.0, 999.95});
    int differences = 0;
    for (double value : values) {
        for (int decimals : {0, 1, 2, 3, 17}) {
            if (FormatFixed(value, decimals) != ToCharsFixed(value, decimals)) {
                ADD_FAILURE() << "FormatFixed wrote " << FormatFixed(value, decimals) << " with "
                              << decimals << " decimals, std::to_chars "
                              << ToCharsFixed(value, decimals);
                if (++differences == 10) {
                    return;
                }
            }
        }
    }
}

// ReadNumber and std::from_chars on the same text: the same error, the same end, the same
// double, and the value left alone on an error.
void ExpectReadsAsFromChars(const std::string& text) {
    constexpr double kUntouched = -12345.678;
    const char* first = text.data();
    const char* last = first + text.size();
    double expected = kUntouched;
    double read = kUntouched;
    const std::from_chars_result oracle = std::from_chars(first, last, expected);
    const std::from_chars_result result = ReadNumber(first, last, read);
    EXPECT_EQ(result.ec, oracle.ec) << '"' << text << '"';
    EXPECT_EQ(result.ptr - first, oracle.ptr - first) << '"' << text << '"';
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(read)) << '"' << text << '"';
        EXPECT_EQ(std::signbit(read), std::signbit(expected)) << '"' << text << '"';
    } else {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected))
            << '"' << text << '"' << " read as " << read << ", not " << expected;
    }
}

TEST(NumberText, ReadsAsFromChars) {
    const std::vector<std::string> texts = {
        // Out of range: too large, or nonzero and rounding to zero.
        "1e400", "-1e400", "1e-400", "-1e-400", "1e99999999999999999999", "1e-99999999999999999999",
        "1" + std::string(400, '0'), "0." + std::string(400, '0') + "1",
        "00000000000000000000001e-330", "2.4703282292062327e-324", "2.4703282292062328e-324",
        "1.7976931348623158e308", "1.7976931348623159e308", "4.9406564584124654e-324",
        // Zeros, however written, are in range.
        "0", "-0", "0e999999", "0.0000e-99999", "000", "0." + std::string(400, '0'),
        // Words.
        "inf", "-INF", "Infinity", "-infinity", "infinit", "nan", "-NaN", "nan(abc_1)", "nan(",
        "nan()", "in",
        // Not numbers, or numbers with something after them.
        "", "-", "+", ".", "-.", "e5", "+1", "+inf", "-+1", "--1", " 1", "1 ", "1.5x", "1e", "1e+",
        "1e-", "1.", ".5", "-.5e-3", "0x1p3", "1,5", "12e3.5", "1_000",
        // Long digit strings, exactly halfway and beyond.
        std::string(800, '9'), "0." + std::string(800, '3'), "9007199254740993",
        "9007199254740993" + std::string(300, '0') + "1e-300",
        "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124"};
    for (const std::string& text : texts) {
        ExpectReadsAsFromChars(text);
    }
}

TEST(NumberText, ReadsRandomDoublesTextsAsFromChars) {
    for (double value : RandomDoubles(100000)) {
        char text[64];
        ExpectReadsAsFromChars(ToChars(value));
        std::snprintf(text, sizeof text, "%.17g", value);
        ExpectReadsAsFromChars(text);
        std::snprintf(text, sizeof text, "%.3e", value);
        ExpectReadsAsFromChars(text);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace posesend
