#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "XmlText.h"

namespace posesend {
namespace {

// Lines of every length around the table's blocks, runs of empty lines and a last line without
// its end: each offset's line, asked in document order, backwards and at random, is the count
// of line ends before it, plus one.
TEST(LineTable, EveryOffsetHasTheLineItIsOn) {
    std::string text;
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        text += std::string(random() % 9000, 'x') + '\n';
        text += std::string(random() % 3 == 0 ? 5000 : 1, '\n');
    }
    text += "last";
    std::vector<int> expected(text.size() + 1);
    for (std::size_t i = 0, line = 1; i <= text.size(); ++i) {
        expected[i] = static_cast<int>(line);
        line += i < text.size() && text[i] == '\n' ? 1 : 0;
    }
    std::vector<std::ptrdiff_t> offsets(text.size() + 1);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = static_cast<std::ptrdiff_t>(i);
    }
    LineTable table(text);
    auto check = [&](const char* order) {
        SCOPED_TRACE(order);
        for (std::ptrdiff_t offset : offsets) {
            ASSERT_EQ(table.lineOf(offset), expected[static_cast<std::size_t>(offset)]) << offset;
        }
    };
    check("in document order");
    std::reverse(offsets.begin(), offsets.end());
    std::erase_if(offsets, [](std::ptrdiff_t offset) { return offset % 61 != 0; });
    check("backwards");
    std::shuffle(offsets.begin(), offsets.end(), random);
    check("at random");
    // An offset outside the text is at its first or last line.
    EXPECT_EQ(table.lineOf(-1), 1);
    EXPECT_EQ(table.lineOf(static_cast<std::ptrdiff_t>(text.size()) + 100), expected.back());
    EXPECT_EQ(LineTable("").lineOf(0), 1);
}

}  // namespace
}  // namespace posesend
