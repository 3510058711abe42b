#include "HelpText.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "ManualText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace posesend {
namespace {

// The whole help is kept as a file beside the tests, so that a change to it shows in review as
// the text the user reads. POSE_UPDATE_GOLDEN=1 rewrites the file from the program's help.
TEST(HelpText, IsTheGoldenText) {
    const std::string path = POSE_GOLDEN_DIR "/help.txt";
    const char* update = std::getenv("POSE_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << HelpText();
        GTEST_SKIP() << "rewrote " << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::ostringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(HelpText(), golden.str())
        << "the help is not " << path << "; if the change is meant, run the test with "
        << "POSE_UPDATE_GOLDEN=1 and review the file's diff";
}

// A console window is 80 columns wide, Windows' and a terminal's alike: a longer line wraps in
// the middle of a word. The help and every topic are ASCII, so that a byte is a column; the
// short help is one screen or two.
TEST(HelpText, FitsAnEightyColumnConsole) {
    std::vector<std::pair<std::string, std::string>> texts = {{"--help", HelpText()}};
    for (std::string_view topic : HelpTopicNames()) {
        std::optional<std::string> text = HelpTopicText(topic, BuiltInManual());
        ASSERT_TRUE(text) << topic;
        texts.emplace_back("--help " + std::string(topic), *text);
    }
    for (const auto& [name, help] : texts) {
        SCOPED_TRACE(name);
        std::size_t start = 0;
        int number = 1;
        while (start < help.size()) {
            std::size_t end = help.find('\n', start);
            std::string line = help.substr(start, end == std::string::npos ? end : end - start);
            EXPECT_LE(line.size(), 80u) << "line " << number << ": " << line;
            for (char c : line) {
                EXPECT_TRUE(c >= ' ' && c <= '~') << "line " << number << ": " << line;
            }
            start = end == std::string::npos ? help.size() : end + 1;
            ++number;
        }
        EXPECT_TRUE(help.ends_with("\n")) << "the shell's prompt comes on a line of its own";
        EXPECT_FALSE(help.ends_with("\n\n"));
    }
    EXPECT_LE(std::count(texts[0].second.begin(), texts[0].second.end(), '\n'), 50);
}

// Each row is in the options topic, its placeholders spelled out; each live kind has its usage
// line in the short help, and each topic its line there.
TEST(HelpText, ShowsEveryOptionAndEveryLiveKind) {
    std::string options = AllOptionsText();
    for (const OptionRow& row : OptionRows()) {
        std::string entry = OptionEntry(row);
        SCOPED_TRACE(entry);
        EXPECT_NE(options.find(entry), std::string::npos);
        EXPECT_EQ(entry.find('{'), std::string::npos) << "a placeholder left as it is";
    }
    std::string help = HelpText();
    for (const LiveSource& kind : kLiveSources) {
        EXPECT_NE(help.find("pose-send [options] --live " + std::string(kind.syntax) + "\n"),
                  std::string::npos)
            << kind.syntax;
    }
    for (std::string_view topic : HelpTopicNames()) {
        EXPECT_NE(help.find("\n  " + std::string(topic) + " "), std::string::npos) << topic;
    }
}

// An entry's help starts at column 20, on the next line when the names reach it, after where
// the option belongs; the bounds are the named limits'.
TEST(HelpText, LaysOutAnEntryFromItsRow) {
    const std::pair<const char*, const char*> entries[] = {
        {"--rate", "  --rate HZ         datagrams a second (default 1000; 0.01 to 100000)\n"},
        {"--exit-at-end",
         "  --exit-at-end     with --file or --live stdin: exit after the last pose\n"
         "                    instead of holding it\n"},
        {"--ground-elevation",
         "  --ground-elevation M\n"
         "                    with --file or --live tcp: metres above sea level (-500 to\n"
         "                    9000) for fixes on the ground without a height\n"},
        {"-q", "  -q, --quiet       no status line and no summary (warnings still go to stderr)\n"},
    };
    for (const auto& [name, entry] : entries) {
        EXPECT_EQ(OptionEntry(*OptionNamed(name)), entry);
    }
    EXPECT_EQ(OptionEntries(OptionTopic::live),
              OptionEntry(*OptionNamed("--delay")) + OptionEntry(*OptionNamed("--live-timeout")));
}

}  // namespace
}  // namespace posesend
