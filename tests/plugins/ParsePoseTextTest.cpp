// ParsePoseText against an independent oracle: the C library's own strtok and atof, in the
// "C" locale, applied to the same bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CLibraryPose.h"
#include "PoseDatagram.h"

namespace {

// Copies the bytes into a buffer filled with 'Z', so that a parser reading past the length it is
// given meets a letter instead of a harmless zero. For "1 2 3 4 5 6" the next byte is 'Z'; reading
// it would turn the last field into "6Z" and drop the pose. The buffer is one byte longer than the
// largest length passed, so the index just after the text is inside it too.
std::optional<PoseValues> Parse(const std::string& bytes) {
    std::vector<char> buffer(kReceiveBufferSize + 1, 'Z');
    // Longer input is cut here, and the copy below relies on that to stay within the buffer.
    const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), kReceiveBufferSize));
    std::memcpy(buffer.data(), bytes.data(), static_cast<std::size_t>(length));
    return ParsePoseText(buffer.data(), length);
}

// Bit-for-bit, so that a sign of zero or a last-bit rounding difference shows.
template <typename T>
bool SameBits(T a, T b) {
    // With == a result of 0.0 for the field "-0" would pass unnoticed, since the two zeros compare
    // equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult MatchesOracle(const std::string& bytes) {
    // The oracle gets the bytes whole, while Parse cuts them at kReceiveBufferSize. Callers
    // therefore pass texts that fit, or cut them first as TextIsCutAtTheBufferSize does; otherwise
    // the two sides would judge different texts.
    const std::optional<PoseValues> expected = CLibraryPose(bytes);
    const std::optional<PoseValues> actual = Parse(bytes);
    // Agreement on whether there is a pose comes first, because the values can only be compared
    // when both sides have one.
    if (expected.has_value() != actual.has_value()) {
        return ::testing::AssertionFailure()
               << (expected ? "expected a pose, got none" : "expected no pose, got one");
    }
    // Both sides are empty here, which counts as agreement. This return has to stay ahead of the
    // dereferences below, which are undefined on an empty optional.
    if (!expected) {
        return ::testing::AssertionSuccess();
    }
    const PoseValues& e = *expected;
    const PoseValues& a = *actual;
    if (!SameBits(e.roll, a.roll) || !SameBits(e.pitch, a.pitch) ||
        !SameBits(e.heading, a.heading) || !SameBits(e.latitude, a.latitude) ||
        !SameBits(e.longitude, a.longitude) || !SameBits(e.elevation, a.elevation)) {
        return ::testing::AssertionFailure()
               << "expected " << e.roll << ' ' << e.pitch << ' ' << e.heading << ' ' << e.latitude
               << ' ' << e.longitude << ' ' << e.elevation << ", got " << a.roll << ' ' << a.pitch
               << ' ' << a.heading << ' ' << a.latitude << ' ' << a.longitude << ' ' << a.elevation;
    }
    return ::testing::AssertionSuccess();
}

// One datagram with its expected outcome. The bytes are a std::string so that they can hold zero
// bytes; the two cases with "\0" in them need the s suffix as well, because a plain literal would
// be cut at the first zero on conversion.
struct TextCase {
    // Serves as the failure text and, with its punctuation replaced, as the test's name, so two
    // cases must still differ after that replacement.
    const char* what;
    std::string bytes;
    bool posed;  // whether the plug-in takes a pose from it
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.what;
}

class ParsePoseTextCases : public ::testing::TestWithParam<TextCase> {};

// Checks each datagram twice: against the oracle, for the exact values, and against the
// written-down outcome. The second check catches a rule that the oracle and the parser both get
// wrong in the same way, which the first would let through.
TEST_P(ParsePoseTextCases, AgreesWithCLibrary) {
    const TextCase& c = GetParam();
    EXPECT_TRUE(MatchesOracle(c.bytes)) << c.what;
    EXPECT_EQ(Parse(c.bytes).has_value(), c.posed) << c.what;
}

using namespace std::string_literals;

// Only spaces separate fields; other white space belongs to the field it stands in and may
// surround the number there. So "1\n 2\r 3\t\v 4 5 6" gives six numbers, while in "1\t2 3 4 5 6 7"
// the first field is "1\t2", a number followed by more text, and the pose is dropped. A case
// placed here needs its outcome worked out by that rule, not by counting the numbers a reader
// sees.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, ParsePoseTextCases,
    ::testing::Values(
        TextCase{"single spaces", "1.5 -2.25 270 47.2603 11.3439 581.5", true},
        TextCase{"runs of spaces and leading spaces", "   1.5    -2.25  270 47.2603  11.3439 581.5",
                 true},
        TextCase{"trailing line feed", "1 2 3 4 5 6\n", true},
        TextCase{"trailing carriage return and line feed", "1 2 3 4 5 6\r\n", true},
        TextCase{"second line after the sixth number", "1 2 3 4 5 6\nsecond line 7", true},
        TextCase{"text after white space after the sixth number", "1 2 3 4 5 6\tjunk", true},
        TextCase{"seventh field and more are ignored", "1 2 3 4 5 6 7 eight 9", true},
        TextCase{"white space at the start of a field is skipped", "\t\v\f\r7 1 2 3 4 5", true},
        TextCase{"white space after a number inside a field", "1\n 2\r 3\t\v 4 5 6", true},
        TextCase{"zero byte after six fields", "1 2 3 4 5 6\0 garbage"s, true},
        TextCase{"zero byte right after a number", "1 2 3\0 4 5 6"s, false},
        // Each field must hold a number and nothing else.
        TextCase{"letters", "a b c d e f", false}, TextCase{"signs alone", "- - - - - -", false},
        TextCase{"a line of UTF-8 text", "Gr\xc3\xbc\xc3\x9f Gott, sch\xc3\xb6ne Welt!", false},
        TextCase{"bytes above 127 before the fields", "\xff\xfe 1 2 3 4 5", false},
        TextCase{"decimal commas", "1,5 2,5 3,5 44,5 45,5 6,5", false},
        TextCase{"decimal comma in the sixth field", "1 2 3 4 5 6,5", false},
        TextCase{"letters right after numbers", "81x 82y 83z 84 85 86", false},
        TextCase{"letters right after the sixth number", "1 2 3 4 5 6x", false},
        TextCase{"number followed by text, then text alone", "12abc abc 3 4 5 6", false},
        TextCase{"tab between two numbers", "1\t2 3 4 5 6 7", false},
        TextCase{"tabs alone do not separate", "1\t2\t3\t4\t5\t6", false},
        TextCase{"a field of white space only", "1 \t 2 3 4 5 6", false},
        TextCase{"sign followed by white space", "-\t5 1 2 3 4 5", false},
        TextCase{"point alone", ". 1 2 3 4 5", false},
        // Decimal and hexadecimal spellings strtod reads.
        TextCase{"exponent forms", "1e3 -2.5E-2 4E+002 .5e-1 1E0 7e-0", true},
        TextCase{"signs and points", "+5 -0 .5 5. +.5e1 -.5", true},
        TextCase{"exponent without digits", "1 2 3 4 5 1e+", false},
        TextCase{"exponent letter alone", "3e 1 2 3 4 5", false},
        TextCase{"doubled signs", "--5 +-5 -+5 1 2 3", false},
        TextCase{"hexadecimal forms", "0x1.8p1 0X10 -0x.8 0x1p-3 +0x1P4 -0X.Cp+2", true},
        TextCase{"hexadecimal prefix without digits", "0x 1 2 3 4 5", false},
        TextCase{"hexadecimal prefix and a letter", "1 2 0xg 3 4 5", false},
        TextCase{"hexadecimal with a sign after the x", "0x-1 0x+2 -0x 1 2 3", false},
        TextCase{"hexadecimal exponent with a doubled sign", "0x1p+-5 1 2 3 4 5", false},
        TextCase{"many digits",
                 "123456789012345678901234567890 0.1000000000000000055511151231257827 "
                 "3 4 5 6",
                 true},
        // Short numbers and long ones take different roads through the conversion; the
        // change is at 20 bytes.
        TextCase{"numbers around 20 bytes long",
                 "1234567890123456789 12345678901234567890 123456789012345678901 "
                 "0.12345678901234567 1234567890123456e+05 1.00000000000000e-300",
                 true},
        TextCase{"white space at the 20th byte",
                 "1234567890123456789\t 1.0000000000000000\t 2 3 4 5", true},
        TextCase{"text after a number of more than 20 bytes", "1 2 3 4 5 123456789012345678901x",
                 false},
        TextCase{"exponent of a long number cut by text", "1 2 3 4 12345678901234567890e+x 5",
                 false},
        TextCase{"values that underflow", "1e-400 4.9e-324 1e-310 2.4e-324 0x1p-1080 -1e-999",
                 true},
        TextCase{"largest float fits", "3.4028234663852886e38 0 0 0 0 0", true},
        // Values that would corrupt the aircraft state.
        TextCase{"not a number", "nan 0 0 0 0 0", false},
        TextCase{"not a number with a payload", "0 0 0 nan(123abc) 0 0", false},
        TextCase{"infinity", "0 inf 0 0 0 0", false},
        TextCase{"infinity spelled out with a sign", "0 0 -Infinity 0 0 0", false},
        TextCase{"partial infinity", "infinit 1 2 3 4 5", false},
        TextCase{"too large for a double", "0 0 0 0 1e999 0", false},
        TextCase{"hexadecimal too large for a double", "0 0 0 0 0 0x1p99999", false},
        TextCase{"roll too large for a float", "1e39 0 0 0 0 0", false},
        TextCase{"heading too large for a float", "0 0 -3.5e38 0 0 0", false},
        TextCase{"latitude at the poles", "0 0 0 90 0 0", true},
        TextCase{"latitude at the south pole", "0 0 0 -90.0 0 0", true},
        TextCase{"latitude just past the pole", "0 0 0 90.000001 0 0", false},
        TextCase{"latitude of 1000", "0 0 0 1000 0 0", false},
        TextCase{"latitude far south", "0 0 0 -1e300 0 0", false},
        TextCase{"longitude and elevation are left as they are", "0 0 0 0 1000 -1e300", true},
        TextCase{"empty", "", false}, TextCase{"only spaces", "      ", false},
        TextCase{"five fields", "1 2 3 4 5", false},
        TextCase{"five fields and spaces", "1 2 3 4 5     ", false}),
    [](const ::testing::TestParamInfo<TextCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameterized test's name,
        // and refuses duplicates. "single spaces" becomes "single_spaces".
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c) {
            // The cast matters for bytes above 127: where char is signed they would be negative,
            // and isalnum is undefined for negative values other than EOF.
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

TEST(ParsePoseText, TextIsCutAtTheBufferSize) {
    // The sixth field starts in the last byte read; what follows it in the buffer is not part of
    // the datagram's text.
    std::string text = "1 2 3 4 5 ";
    // Pads the ten characters so far with spaces up to one byte short of the buffer size, so that
    // the '6' added next lands on the last byte that is read.
    text.append(kReceiveBufferSize - 1 - text.size(), ' ');
    text += "6789";
    ASSERT_EQ(text.find('6'), static_cast<std::size_t>(kReceiveBufferSize - 1));
    std::vector<char> buffer(text.begin(), text.end());
    // The text is three bytes longer than the part to be read. Shrinking drops "89" but keeps the
    // '7' directly behind the cut, so a parser that ignores the length would return 67 and not 6.
    buffer.resize(kReceiveBufferSize + 1);
    const std::optional<PoseValues> pose = ParsePoseText(buffer.data(), kReceiveBufferSize);
    ASSERT_TRUE(pose.has_value());
    EXPECT_EQ(pose->elevation, 6.0);
    // The oracle is given the text already cut, ending in the '6', so both sides see the same
    // bytes.
    EXPECT_TRUE(MatchesOracle(text.substr(0, kReceiveBufferSize)));
}

// Six different values with the expected member written out for each, so that two swapped fields
// show up without relying on the oracle's own idea of the order.
TEST(ParsePoseText, FieldOrder) {
    const std::optional<PoseValues> pose = Parse("-10.5 2.5 270.25 47.26 -11.35 600.75");
    ASSERT_TRUE(pose.has_value());
    EXPECT_EQ(pose->roll, -10.5f);
    EXPECT_EQ(pose->pitch, 2.5f);
    EXPECT_EQ(pose->heading, 270.25f);
    EXPECT_EQ(pose->latitude, 47.26);
    EXPECT_EQ(pose->longitude, -11.35);
    EXPECT_EQ(pose->elevation, 600.75);
}

TEST(ParsePoseText, RandomTextAgreesWithCLibrary) {
    // Text made of the characters that matter to the conversion, so that near-numbers and
    // their edges come up often.
    static const char kAlphabet[] =
        "0123456789012345678901234567890123456789....eEeE++--xXpP"
        "aAfFbBcCnNiItTyY()      \t\n\r\v\f,";
    // A fixed seed repeats the same texts on each run with the same standard library, so a failure
    // can be reproduced.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> length(0, 80);
    // The bounds are inclusive and sizeof counts the terminating zero, so the last real character
    // is at sizeof - 2. Using sizeof - 1 would mix zero bytes into the texts.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int n = length(random);
        for (int j = 0; j < n; ++j) {
            text += kAlphabet[pick(random)];
        }
        // The assertion ends the test at the first mismatch and prints the text that caused it,
        // ready to be copied into the table of cases above.
        ASSERT_TRUE(MatchesOracle(text)) << '"' << text << '"';
    }
}

TEST(ParsePoseText, AlteredPosesAgreeWithCLibrary) {
    // Poses in many spellings, most of them with one byte changed, inserted or removed: the
    // edges of the rules come up often, and so do poses that are taken.
    static const char* const kNumbers[] = {"47.2603",
                                           "-0.5",
                                           "+1e-3",
                                           "0x1.8p3",
                                           "-0X.8P-2",
                                           "1e-320",
                                           "90",
                                           "-90.5",
                                           "5.",
                                           ".5",
                                           "123456789012345678901234",
                                           "1E+300",
                                           "0.000000000000000000000000001",
                                           "7",
                                           "-0"};
    static const char* const kTrailers[] = {"", "\n", "\r\n", " 7 x", "\tjunk", "  "};
    static const char kAlphabet[] = "0123456789.eE+-xXpP \t\n\r,a";
    std::mt19937 random(20261224);
    // Returns a number from 0 to n - 1, so n must be at least 1. The callers keep to that: the
    // arrays are not empty, and the text holds six numbers by the time its size is used.
    auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text(below(3), ' ');
        for (int field = 0; field < 6; ++field) {
            if (field > 0) {
                // One or two spaces, since a run of spaces separates fields just as a single one
                // does.
                text.append(1 + below(2), ' ');
            }
            text += kNumbers[below(std::size(kNumbers))];
        }
        text += kTrailers[below(std::size(kTrailers))];
        // The position is below the size, so it is valid for overwriting and erasing. An inserted
        // byte goes in front of an existing one and is not appended at the end.
        const std::size_t at = below(text.size());
        // Here sizeof - 1 is right, because below() already excludes its argument and so leaves
        // out the terminating zero.
        const char c = kAlphabet[below(sizeof kAlphabet - 1)];
        // Four equally likely outcomes, the last of which leaves the text as built. One removed
        // byte can shift all the later fields: erasing the single space in "7 90" makes one field
        // "790", and with the trailer " 7 x" the 7 then moves up to be the sixth number.
        switch (below(4)) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.insert(at, 1, c);
                break;
            case 2:
                text.erase(at, 1);
                break;
            default:
                break;
        }
        ASSERT_TRUE(MatchesOracle(text)) << '"' << text << '"';
    }
}

}  // namespace
