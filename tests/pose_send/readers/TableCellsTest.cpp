// The lines and cells of a table: every line end, quotes, blanks and the cell limit.
#include "TableCells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace posesend {
namespace {

TEST(TableCells, LinesEndInLfCrLfOrCrAlone) {
    std::string_view text = "a\nb\r\nc\rd\r\re";
    std::vector<std::string_view> lines;
    // NextLine takes a line and its end off the front of text, so the loop stops once nothing is
    // left. The last line, "e", needs no line end.
    while (!text.empty()) {
        lines.push_back(NextLine(text));
    }
    // The pair \r\n is one line end but \r\r is two, which is where the empty line between "d" and
    // "e" comes from.
    EXPECT_EQ(lines, (std::vector<std::string_view>{"a", "b", "c", "d", "", "e"}));
}

TEST(TableCells, SplitsAtSeparatorsOutsideQuotesWithoutTheBlanksAround) {
    struct Case {
        const char* line;
        char separator;
        std::vector<std::string_view> cells;
    };
    // When the separator is a blank, a run of blanks and tabs counts as one and those at the ends
    // make no cell. Two commas or tabs in a row do hold an empty cell between them, and a
    // separator at the end adds one. An empty line is one empty cell, not none.
    const Case cases[] = {
        {"1, 2 ,3", ',', {"1", "2", "3"}},
        {"a,,b,", ',', {"a", "", "b", ""}},
        {"\"47,5\",\"11\",x", ',', {"47,5", "11", "x"}},
        {" \"a b\" ; c", ';', {"a b", "c"}},
        {"1\t2\t\t3", '\t', {"1", "2", "", "3"}},
        {"  1 \t 2   3  ", ' ', {"1", "2", "3"}},
        {"_totl,_time|__lat,__deg|", '|', {"_totl,_time", "__lat,__deg", ""}},
        {"", ',', {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string_view> cells;
        EXPECT_EQ(SplitCells(c.line, c.separator, cells), c.cells.size());
        EXPECT_EQ(cells, c.cells);
    }
}

// A line of a million separators is counted, not held.
TEST(TableCells, KeepsOnlyTheFirstCellsUpToTheLimit) {
    std::string line(1000000, ',');
    std::vector<std::string_view> cells;
    EXPECT_EQ(SplitCells(line, ',', cells, 3), 1000001u);
    EXPECT_EQ(cells.size(), 3u);
    // The vector still holds three cells from the call before; they must be replaced, not added
    // to.
    EXPECT_EQ(SplitCells("a,b", ',', cells), 2u);
    EXPECT_EQ(cells, (std::vector<std::string_view>{"a", "b"}));
}

}  // namespace
}  // namespace posesend
