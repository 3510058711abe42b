// The shapes of IGC's records, by which a file is read and told to be IGC.
#include "IgcRecords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "IgcReader.h"

namespace posesend::igc {
namespace {

TEST(IgcRecords, FieldsAndRecordsByTheirShapes) {
    EXPECT_EQ(Digits("0059"), 59);
    // Eighteen digits is the longest field accepted: any such number fits a signed 64-bit integer,
    // while nineteen nines would not.
    EXPECT_EQ(Digits("123456789012345678"), 123456789012345678);
    EXPECT_FALSE(Digits("1234567890123456789"));  // beyond what is read as a field
    EXPECT_FALSE(Digits(""));
    EXPECT_FALSE(Digits("12a"));
    EXPECT_EQ(Altitude("-0012"), -12);
    EXPECT_EQ(Altitude("00600"), 600);
    // One leading minus is allowed and must be followed by digits.
    EXPECT_FALSE(Altitude("--012"));
    EXPECT_FALSE(Altitude("-"));

    struct Case {
        const char* line;
        bool fix, a, h;
    };
    // A fix is told by its first 35 characters, so text after them does no harm. A and H records
    // need more than their letter: too short a line, or lower case where capitals belong, is
    // refused, which keeps out ordinary words.
    const Case cases[] = {
        {"B1200004715600N01121000EA0059000600", true, false, false},
        {"B1200004715600S01121000WV-0012-0010extra", true, false, false},
        {"B1200004715600N01121000EA005900060", false, false, false},  // one digit short
        {"B1200004715600X01121000EA0059000600", false, false, false},
        {"AXCSAAA", false, true, false},
        {"AXC", false, false, false},
        {"Aircraft,time,lat", false, false, false},  // a table's header
        {"HFDTE010524", false, false, true},
        {"HFDT", false, false, false},
        {"Hfdte010524", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(IsFixShaped(c.line), c.fix);
        EXPECT_EQ(IsARecord(c.line), c.a);
        EXPECT_EQ(IsHRecord(c.line), c.h);
    }
}

TEST(IgcRecords, ALogIsToldByItsRecordsWhateverItsName) {
    struct Case {
        const char* text;
        bool igc;
    };
    // Blank lines before the first record are passed over, and a fix after a header is enough
    // without a date. The table of flights has lines starting with A, B and H just as IGC records
    // do, so first letters alone must not decide.
    const Case cases[] = {
        {"AXCSAAA\r\nHFDTE010524\r\n", true},
        {"\n\nB1200004715600N01121000EA0059000600\n", true},
        {"HFPLTPILOT:A\nB1200004715600N01121000EA0059000600\n", true},
        {"AXXX\nB1200004715600X\n", false},
        {"Aircraft,time,lat,lon,alt\nB738,0,47,11,600\nHB-JVA,1,47.1,11,610\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LooksLikeIgc(c.text), c.igc);
    }
}

}  // namespace
}  // namespace posesend::igc
