#include "ManualText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "HelpText.h"

namespace posesend {
namespace {

std::string ManualOnDisk() {
    std::ifstream file(POSE_MANUAL_PATH, std::ios::binary);
    EXPECT_TRUE(file) << POSE_MANUAL_PATH;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The help topics and the manual are one text: the program holds the manual as it stands in
// docs/, each topic is a marked part of it, and the manual's list of options is the one the
// option table writes.
TEST(ManualText, TheHelpTopicsAreTheManualsOwnText) {
    const std::string manual = ManualOnDisk();
    EXPECT_EQ(BuiltInManual(), manual) << "the build holds another manual than docs/ has";
    for (std::string_view topic : HelpTopicNames()) {
        SCOPED_TRACE(topic);
        if (topic == "options") {
            // Between the fences of the manual's "## Options" section.
            std::size_t section = manual.find("\n## Options\n");
            ASSERT_NE(section, std::string::npos);
            std::size_t open = manual.find("```text\n", section);
            ASSERT_NE(open, std::string::npos);
            open += 8;
            std::size_t close = manual.find("```", open);
            EXPECT_EQ(manual.substr(open, close - open), AllOptionsText())
                << "the manual's options are not --help options: copy its output there";
            continue;
        }
        std::optional<std::string> markdown = TopicMarkdown(manual, topic);
        ASSERT_TRUE(markdown) << "the manual marks no such topic";
        EXPECT_EQ(HelpTopicText(topic, manual), RenderMarkdown(*markdown, 79));
        EXPECT_GT(markdown->size(), 200u);
    }
    EXPECT_FALSE(HelpTopicText("nosuch", manual));
    EXPECT_FALSE(TopicMarkdown(manual, "nosuch"));
}

// Each kind of Markdown the manual's topics use, as a console shows it.
TEST(ManualText, MarkdownIsLaidOutForAConsole) {
    struct Case {
        std::string markdown;
        std::string text;
    };
    const Case cases[] = {
        // A paragraph's lines joined and wrapped; code, emphasis and links as their text.
        {"The **format** is told by\nthe `contents` (see [below](#heights) and\n"
         "[the site](https://example.org/a)).\n",
         "The format is told by\nthe contents (see below\nand the site).\n"},
        // A list item's lines continue it, with a hanging indent.
        {"- `--qnh HPA` gives the\n  day's pressure, which\n  matters.\n- second\n",
         "  - --qnh HPA gives the\n    day's pressure,\n    which matters.\n  - second\n"},
        // A table of two columns: the first cell, the second below it.
        {"| File | What |\n|---|---|\n| GPX | every `trkpt`, \\| and more |\n",
         "  GPX\n      every trkpt, | and\n      more\n"},
        // Of three: the later cells named by their column.
        {"| Heights | Which | Sent |\n|---|---|---|\n| sea | GPX | as written |\n",
         "  sea\n      Which: GPX\n      Sent: as written\n"},
        // Code as written, indented; headings and comments.
        {"## Heights\n\n```sh\npose-send --file a.gpx   # a | b\n```\n<!-- not shown -->\n",
         "Heights\n\n    pose-send --file a.gpx   # a | b\n"},
        // The signs a console may lack, spelled out; brackets that are no link kept.
        {"350\u00b0 is k\u00b7h<sub>p</sub> \u2212 1, x<sup>2</sup>, `udp:[ADDR:]PORT`\n",
         "350 degrees is k*hp - 1,\nx^2, udp:[ADDR:]PORT\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenderMarkdown(c.markdown, 24), c.text) << c.markdown;
    }
}

}  // namespace
}  // namespace posesend
