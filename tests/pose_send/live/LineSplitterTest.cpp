// The live inputs' line splitting: lines across chunks, a line too long dropped whole.
#include "LineSplitter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace posesend {
namespace {

// The lines each chunk ends, "<overlong>" for a dropped one.
std::vector<std::string> Split(LineSplitter& splitter, const std::vector<std::string>& chunks) {
    std::vector<std::string> lines;
    for (const std::string& chunk : chunks) {
        splitter.feed(chunk, [&](std::string_view line, bool overlong) {
            lines.push_back(overlong ? "<overlong>" : std::string(line));
            return true;
        });
    }
    return lines;
}

TEST(LineSplitter, CutsLinesWhereverTheChunksEnd) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
        std::optional<std::string> unfinished;
    };
    const Case cases[] = {
        {"whole lines", {"a\nb\n"}, {"a", "b"}, std::nullopt},
        {"a line across chunks", {"ab", "c\nd", "e\n"}, {"abc", "de"}, std::nullopt},
        {"empty lines and CR kept for the reader", {"\n\r\nx\n"}, {"", "\r", "x"}, std::nullopt},
        {"a last line without its end", {"a\nbc"}, {"a"}, "bc"},
        // Eight bytes at most: the long line is dropped whole, across chunks, and the next kept.
        {"too long across chunks",
         {"12345", "6789", "0\nok\n"},
         {"<overlong>", "ok"},
         std::nullopt},
        {"exactly the limit", {"12345678\n"}, {"12345678"}, std::nullopt},
        {"a last line too long", {"a\n123456789"}, {"a"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSplitter splitter(8);
        EXPECT_EQ(Split(splitter, c.chunks), c.lines);
        std::optional<std::string_view> unfinished = splitter.unfinished();
        EXPECT_EQ(unfinished ? std::optional<std::string>(*unfinished) : std::nullopt,
                  c.unfinished);
    }
}

TEST(LineSplitter, StopsWhereTheTakerSaysSo) {
    LineSplitter splitter(100);
    std::vector<std::string> lines;
    bool going = splitter.feed("a\nstop\nb\n", [&](std::string_view line, bool) {
        lines.emplace_back(line);
        return line != "stop";
    });
    EXPECT_FALSE(going);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "stop"}));
}

}  // namespace
}  // namespace posesend
