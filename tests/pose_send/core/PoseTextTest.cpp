/*
 * Takes a pose to its datagram text and back, and checks the refusals on both ways. FormatPoseText
 * writes the six fields; SendablePoseText returns that same text or throws when a field is not
 * finite or the plug-in would drop it. In the other direction ParseNumber sorts a text into a
 * status, and ParsePoseField adds the field's range and a message naming the field.
 * FieldThePluginRefuses is held against ParsePoseText, so that the check made before sending and
 * the parser at the receiving end cannot drift apart.
 */
#include "PoseDatagram.h"
#include "PoseText.h"
#include "SplitFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "ExpectError.h"

namespace posesend {
namespace {

using testing_errors::ExpectError;

TEST(PoseText, FormatReadsBackExactlyWithTheCLibrary) {
    // Thirds and values next to 360, 90 and -180 need 16 or 17 digits to read back as the same
    // double; the last pose adds a negative zero, a subnormal and very large and small exponents.
    const std::vector<Pose> poses = {
        {0, 0, 298, 37.6188, -122.375, 4},
        {-2.5, 1, 270, 47.26, 11.35, 600},
        {1.0 / 3, -2.0 / 3, 359.99999999999994, 89.999999999999986, -179.99999999999997,
         -428.123456789},
        // A millimetre near the antimeridian is about 1e-8 degrees of longitude.
        {0.1, 0.2, 0.3, -33.946111111111108, 151.17722222222221, 6.000000001},
        {-0.0, 1e-7, 1e21, std::numeric_limits<double>::denorm_min(), 1e-300, 8848.86},
    };
    for (const Pose& pose : poses) {
        std::string text = FormatPoseText(pose);
        SCOPED_TRACE(text);
        std::vector<std::string> fields = splitOnSingleSpaces(text);
        // Asserted, not expected, because the loop below indexes the fields.
        ASSERT_EQ(fields.size(), 6u);
        for (int i = 0; i < kPoseFieldCount; ++i) {
            // strtod reads an empty text as 0 and leaves nothing over, so a missing zero would
            // pass the checks below.
            ASSERT_FALSE(fields[i].empty());
            // strtod skips leading white space, so a stray tab or line break in front of a number
            // would not show in the value read back.
            EXPECT_EQ(fields[i].find_first_of(",\t\n\r"), std::string::npos);
            char* end = nullptr;
            double back = std::strtod(fields[i].c_str(), &end);
            // The end pointer at the terminator means that the whole field was read, not just a
            // number at its start.
            EXPECT_EQ(*end, '\0');
            EXPECT_EQ(back, PoseField(pose, i)) << kPoseFieldNames[i];
            // -0.0 equals 0.0, so the comparison above cannot see a lost sign.
            EXPECT_EQ(std::signbit(back), std::signbit(PoseField(pose, i)));
        }
    }
}

TEST(PoseText, FormatIsShortestForm) {
    EXPECT_EQ(FormatPoseText({0, 0, 298, 37.6188, -122.375, 4}), "0 0 298 37.6188 -122.375 4");
    EXPECT_EQ(FormatPoseText({-2.5, 1, 270, 47.26, 11.35, 600}), "-2.5 1 270 47.26 11.35 600");
    // The exponent form where it is shorter, as the C++ library's shortest form writes it.
    EXPECT_EQ(FormatPoseText({-0.0, 1e-7, 1e5, std::numeric_limits<double>::denorm_min(), 0.001,
                              123456789012345683968.0}),
              "-0 1e-07 1e+05 5e-324 0.001 123456789012345683968");
}

// The last guard before a datagram leaves: the plug-in would drop it, and the aircraft would
// stand still without a word.
TEST(PoseText, SendableTextRefusesAFieldThatIsNotFinite) {
    const Pose good{0, 0, 298, 37.6188, -122.375, 4};
    EXPECT_EQ(SendablePoseText(good), FormatPoseText(good));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int index;
        double value;
        const char* message;
    };
    // Two kinds of refusal: a field that is not finite, and a finite one the plug-in would drop,
    // such as -1e39, which a double holds but a float does not. Messages count fields from 1, so
    // index 3 is field 4.
    const Case cases[] = {
        {0, nan,
         "stopped rather than send a pose whose field 1 (roll) is not a finite number: "
         "\"nan 0 298 37.6188 -122.375 4\""},
        {3, -inf,
         "stopped rather than send a pose whose field 4 (latitude) is not a finite number: "
         "\"0 0 298 -inf -122.375 4\""},
        {5, inf,
         "stopped rather than send a pose whose field 6 (elevation) is not a finite number: "
         "\"0 0 298 37.6188 -122.375 inf\""},
        {1, -1e39,
         "stopped rather than send a pose the pose plug-in would drop (the pitch -1e+39 is "
         "outside -3.4028234663852886e38 to 3.4028234663852886e38, the float the pose plug-in "
         "reads): \"0 -1e+39 298 37.6188 -122.375 4\""},
        {3, 90.5,
         "stopped rather than send a pose the pose plug-in would drop (the latitude 90.5 is "
         "outside -90 to 90): \"0 0 298 90.5 -122.375 4\""},
    };
    for (const Case& c : cases) {
        Pose pose = good;
        // PoseField gives a reference into the pose, so this changes the copy and leaves the good
        // pose for the next case.
        PoseField(pose, c.index) = c.value;
        SCOPED_TRACE("field " + std::to_string(c.index + 1));
        ExpectError(PoseSendError::Kind::failure, c.message, [&] { SendablePoseText(pose); });
    }
}

TEST(PoseText, ParseNumberTakesTheWholeTextOrNothing) {
    struct Case {
        const char* text;
        NumberStatus status;
        double value;
    };
    // The size of the number decides, not its exponent alone: 0.001e312 is 1e309, above the
    // largest double, and 1000e-330 is 1e-327, below the smallest, while 0e99999 is plain zero. A
    // single leading plus is taken, but not a second sign after it.
    const Case cases[] = {
        {"298", NumberStatus::ok, 298},
        {"-2.5", NumberStatus::ok, -2.5},
        {"+2.5", NumberStatus::ok, 2.5},
        {".5", NumberStatus::ok, 0.5},
        {"5.", NumberStatus::ok, 5},
        {"1e3", NumberStatus::ok, 1000},
        {"-1.5E-3", NumberStatus::ok, -0.0015},
        {"0e99999", NumberStatus::ok, 0},
        {"37.618800000000000000000001", NumberStatus::ok, 37.6188},
        {"", NumberStatus::notNumber, 0},
        {"abc", NumberStatus::notNumber, 0},
        {"12abc", NumberStatus::notNumber, 0},
        {" 1", NumberStatus::notNumber, 0},
        {"1 ", NumberStatus::notNumber, 0},
        {"1,5", NumberStatus::notNumber, 0},
        {"1e", NumberStatus::notNumber, 0},
        {"0x10", NumberStatus::notNumber, 0},
        {"+-1", NumberStatus::notNumber, 0},
        {"--1", NumberStatus::notNumber, 0},
        {"+", NumberStatus::notNumber, 0},
        {"-", NumberStatus::notNumber, 0},
        {"nan", NumberStatus::notFinite, 0},
        {"-nan", NumberStatus::notFinite, 0},
        {"inf", NumberStatus::notFinite, 0},
        {"-Infinity", NumberStatus::notFinite, 0},
        {"1e999", NumberStatus::notFinite, 0},
        {"-1e309", NumberStatus::notFinite, 0},
        {"0.001e312", NumberStatus::notFinite, 0},
        {"1e99999999999999999999999", NumberStatus::notFinite, 0},
        {"1e-999", NumberStatus::tooSmall, 0},
        {"1000e-330", NumberStatus::tooSmall, 0},
        {"0.0001e-325", NumberStatus::tooSmall, 0},
        {"1e-99999999999999999999999", NumberStatus::tooSmall, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedNumber number = ParseNumber(c.text);
        EXPECT_EQ(number.status, c.status);
        if (c.status == NumberStatus::ok) {
            EXPECT_EQ(number.value, c.value);
        }
        // Texts such as nan or 1e999 still look like numbers, though they have no usable value.
        EXPECT_EQ(LooksLikeNumber(c.text), c.status != NumberStatus::notNumber);
    }
}

// The rules a pose is checked by where it is made are the plug-in parser's own: each field at
// the edges of what it takes, and just past them.
TEST(PoseText, ThePluginRefusesWhatItsParserRefuses) {
    const double floatMax = std::numeric_limits<float>::max();
    // Each limit stands beside the nearest double beyond it, so a comparison that is off by the
    // smallest step, or made only after rounding to float, shows up as a disagreement.
    const double values[] = {0,
                             -0.0,
                             floatMax,
                             -floatMax,
                             std::nextafter(floatMax, 1e300),
                             -std::nextafter(floatMax, 1e300),
                             1e39,
                             1e308,
                             -1e308,
                             90,
                             -90,
                             std::nextafter(90.0, 91.0),
                             -90.5,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (int field = 0; field < kPoseFieldCount; ++field) {
        for (double value : values) {
            // The other five fields are well within range, so a refusal can only be due to the
            // field set here.
            Pose pose{1, 2, 3, 47, 11, 600};
            PoseField(pose, field) = value;
            SCOPED_TRACE(FormatPoseText(pose));
            std::string text = FormatPoseText(pose);
            char buffer[kReceiveBufferSize + 1];
            // copy adds no terminator; the parser goes by the length passed to it.
            text.copy(buffer, text.size());
            bool taken = ParsePoseText(buffer, static_cast<int>(text.size())).has_value();
            std::optional<int> refused = FieldThePluginRefuses(pose);
            EXPECT_EQ(!refused, taken);
            if (refused) {
                EXPECT_EQ(*refused, field);
                EXPECT_THROW(SendablePoseText(pose), PoseSendError);
            }
        }
    }
    // The bare reason, which SendablePoseText puts in brackets inside its own message.
    EXPECT_EQ(DescribePluginRefusal(Pose{1e39, 0, 0, 0, 0, 0}, 0),
              "the roll 1e+39 is outside -3.4028234663852886e38 to 3.4028234663852886e38, the "
              "float the pose plug-in reads");
}

TEST(PoseText, ParsePoseFieldNamesTheFieldAndTheProblem) {
    struct Case {
        const char* text;
        int index;
        const char* message;  // empty: accepted
    };
    // The elevation's limit of 1000000 m is far inside the float range, so 1e308 is refused with
    // that limit, while roll, pitch and heading are held only to the float. An out-of-range number
    // is repeated as the user wrote it, 1e308 and not 1e+308.
    const Case cases[] = {
        {"abc", 2, "here: field 3 (heading): \"abc\" is not a number"},
        {"inf", 0, "here: field 1 (roll): \"inf\" is not a finite number"},
        {"1e999", 5, "here: field 6 (elevation): \"1e999\" is not a finite number"},
        {"90.000001", 3, "here: field 4 (latitude): 90.000001 is outside -90 to 90"},
        {"-180.5", 4, "here: field 5 (longitude): -180.5 is outside -180 to 180"},
        {"1e308", 5, "here: field 6 (elevation): 1e308 is outside -1000000 to 1000000 m"},
        {"-1000000.5", 5, "here: field 6 (elevation): -1000000.5 is outside -1000000 to 1000000 m"},
        {"-90", 3, ""},
        {"180", 4, ""},
        {"-1e6", 5, ""},
        {"720", 2, ""},  // angles wrap in the simulator, within the float the plug-in reads
        {"4e38", 1,
         "here: field 2 (pitch): 4e38 is outside -3.4028234663852886e38 to "
         "3.4028234663852886e38, the float the pose plug-in reads"},
        {"-1e308", 0,
         "here: field 1 (roll): -1e308 is outside -3.4028234663852886e38 to "
         "3.4028234663852886e38, the float the pose plug-in reads"},
        {"-3.4e38", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (*c.message == '\0') {
            // An accepted value comes back unchanged: a heading of 720 stays 720 and is not
            // wrapped to 0.
            EXPECT_EQ(ParsePoseField(c.text, c.index, "here: ", PoseSendError::Kind::input),
                      ParseNumber(c.text).value);
            continue;
        }
        ExpectError(PoseSendError::Kind::input, c.message,
                    [&] { ParsePoseField(c.text, c.index, "here: ", PoseSendError::Kind::input); });
    }
}

// What a message quotes from a file stays on its line and never reaches the terminal as
// control bytes: a NUL no longer cuts the message, an escape sequence is shown, not obeyed.
TEST(PoseText, QuotedShowsControlBytesEscapedAndCutsLongTextsAtACharacter) {
    using namespace std::string_literals;
    // The cut counts characters of the source, not of the escaped text: 24 line breaks are kept
    // and appear as 48 characters.
    std::string escapedNewlines;
    for (int i = 0; i < 24; ++i) {
        escapedNewlines += "\\n";
    }
    struct Case {
        // A std::string, since a C string would end at the NUL in one of the cases.
        std::string text;
        std::string quoted;
    };
    // The two bytes of the UTF-8 letter after 23 a's would straddle a cut at 24, so the text is
    // cut before it. The length given is in bytes: 23 + 2 + 30 = 55.
    const Case cases[] = {
        {"abc", "\"abc\""},
        {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
        {"\x1b[31mred", "\"\\x1b[31mred\""},
        {"1\0002"s, "\"1\\x002\""},
        {"\x7f\x01", "\"\\x7f\\x01\""},
        {"J\xc3\xb6rg M\xfcller", "\"J\xc3\xb6rg M\xfcller\""},  // UTF-8 and Latin-1 as they are
        {std::string(23, 'a') + "\xc3\xb6" + std::string(30, 'b'),
         "\"" + std::string(23, 'a') + "...\" (55 characters)"},
        {std::string(50, '\n'), "\"" + escapedNewlines + "...\" (50 characters)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Quoted(c.text), c.quoted);
    }
    // The description of a bad number escapes its text in the same way.
    EXPECT_EQ(DescribeNumberProblem("4,\x1b", NumberStatus::notNumber),
              "\"4,\\x1b\" is not a number");
}

}  // namespace
}  // namespace posesend
