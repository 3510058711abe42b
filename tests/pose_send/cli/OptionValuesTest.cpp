/*
 * Turns the text of option values into numbers, counts, aircraft names, height datums and file
 * formats, and holds each parser to what it takes and what it refuses. Every refusal here is a
 * PoseSendError of kind usage, given to ExpectError with its full message, so rewording a message
 * means changing this table too. CheckedNumber and ParseCount get the option's name from the
 * caller; ParseAircraft supplies its own.
 */
#include "OptionValues.h"

#include <gtest/gtest.h>

#include <string>

#include "ExpectError.h"

namespace posesend {
namespace {

using testing_errors::ExpectError;

// Each rule at and beyond its bounds: the bounds themselves are taken, and a number beyond
// them is named with the bounds the limits hold.
TEST(OptionValues, NumbersKeepToTheirBounds) {
    const Bounds rate(NumberRule::positive, 0.01, 100000, " Hz");
    // A positive rule with a low bound of 0 sets no smallest value, so 1e-300 kt is taken, while
    // the rate's 0.01 refuses 1e-20 Hz as below the limit.
    const Bounds speed(NumberRule::positive, 0, 2000, " kt");
    const Bounds start(NumberRule::fromZero, 0, 1e10, " s");
    const Bounds qnh(NumberRule::within, 850, 1100, " hPa", 0, " (inHg x 33.8639 = hPa)");
    const Bounds factor(NumberRule::positive, 0.001, 1000, "");
    struct Case {
        const Bounds& bounds;
        const char* text;
        double value;         // when taken
        const char* message;  // when refused
    };
    // Zero and negative rates get the rule's message, not the limit's. For the pressure, 29.92 is
    // refused, though 29.92 x 33.8639 = 1013.2 would be inside 850 to 1100: hence the conversion
    // in the message.
    const Case cases[] = {
        {rate, "0.01", 0.01, ""},
        {rate, "100000", 100000, ""},
        {rate, "1e-20", 0, "--x: 1e-20 Hz is below the limit of 0.01 Hz"},
        {rate, "100000.5", 0, "--x: 100000.5 Hz is above the limit of 100000 Hz"},
        {rate, "0", 0, "--x: must be above 0 Hz, got 0"},
        {rate, "-5", 0, "--x: must be above 0 Hz, got -5"},
        {speed, "1e-300", 1e-300, ""},
        {speed, "2001", 0, "--x: 2001 kt is above the limit of 2000 kt"},
        {start, "0", 0, ""},
        {start, "-0.5", 0, "--x: must be 0 s or more, got -0.5"},
        {start, "1e300", 0, "--x: 1e300 s is above the limit of 10000000000 s"},
        {qnh, "850", 850, ""},
        {qnh, "1100", 1100, ""},
        {qnh, "29.92", 0, "--x: 29.92 hPa is outside 850 to 1100 hPa (inHg x 33.8639 = hPa)"},
        {factor, "0.0001", 0, "--x: 0.0001 is below the limit of 0.001"},
        {factor, "2,5", 0, "--x: \"2,5\" has a decimal comma: write 2.5"},
        {factor, "nan", 0, "--x: \"nan\" is not a finite number"},
        {factor, "fast", 0, "--x: \"fast\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (*c.message == '\0') {
            EXPECT_EQ(CheckedNumber("--x", c.text, c.bounds), c.value);
            continue;
        }
        ExpectError(PoseSendError::Kind::usage, c.message,
                    [&] { CheckedNumber("--x", c.text, c.bounds); });
    }
    EXPECT_EQ(BoundsText(-1e6, 1e6), "-1000000 to 1000000");
    EXPECT_EQ(BoundsText(0.01, 1e5), "0.01 to 100000");
}

TEST(OptionValues, CountsAircraftAndNamedValues) {
    EXPECT_EQ(ParseCount("--count", "18446744073709551615"), 18446744073709551615u);
    // One more than 2^64 - 1 must be refused, not wrapped round to 0.
    ExpectError(PoseSendError::Kind::usage,
                "--count: \"18446744073709551616\" is not a whole number of datagrams",
                [] { ParseCount("--count", "18446744073709551616"); });
    ExpectError(PoseSendError::Kind::usage, "--count: \"+3\" is not a whole number of datagrams",
                [] { ParseCount("--count", "+3"); });
    EXPECT_EQ(ParseAircraft("~1a2b3c"), "~1a2b3c");
    EXPECT_EQ(ParseAircraft("ABCDEFGH"), "ABCDEFGH");
    // Nine characters, a tilde that is not in front, a hyphen, and no text at all.
    for (const char* bad : {"ABCDEFGHI", "4C~A2D1", "RYR-12", ""}) {
        ExpectError(PoseSendError::Kind::usage,
                    "--aircraft: \"" + std::string(bad) +
                        "\" is neither an ICAO address (six hex digits) nor a callsign (at most "
                        "8 letters and digits)",
                    [&] { ParseAircraft(bad); });
    }
    EXPECT_EQ(ParseHeights("ellipsoid"), HeightDatum::ellipsoid);
    EXPECT_EQ(ParseFormat("gpx"), ParseFormat("GPX"));
    EXPECT_EQ(FormatNamesText(), FlightFormatNames());
}

}  // namespace
}  // namespace posesend
