/*
 * Cuts a help topic out of the manual's Markdown and lays it out as plain text. TopicMarkdown
 * collects the sections between a topic's markers, and RenderMarkdown feeds them line by line to a
 * Renderer. The Renderer gathers paragraphs, list items and table rows until a line ends them,
 * then writes them through Inline, which strips the marks, and Wrap, which breaks the lines.
 * Markdown is understood only as far as the cases here go, so a new construct in the manual may
 * need a new case.
 */
#include "ManualText.h"

#include <utility>
#include <vector>

namespace posesend {

namespace {

// Matched character for character, spaces included; the name and " -->" complete it.
constexpr std::string_view kTopicStart = "<!-- topic: ";
constexpr std::string_view kTopicEnd = "<!-- end of topic -->";

// The signs a console may not show, as the help writes them.
constexpr std::pair<std::string_view, std::string_view> kSpelled[] = {
    {"\u00b0", " degrees"}, {"\u00b7", "*"},  {"\u2212", "-"},  {"\u03c9", "w"},
    {"\u00b2", "^2"},       {"\u2014", "--"}, {"\u2013", "-"},  {"\u00d7", "x"},
    {"\u2019", "'"},        {"\u201c", "\""}, {"\u201d", "\""}, {"<sup>", "^"},
};

// Where the text of a link "[text](target)" starting at `at` ends; npos when none starts there.
std::size_t LinkEnd(std::string_view text, std::size_t at) {
    // `at` must lie inside the text, since the character there is read without a check.
    if (text[at] != '[') {
        return std::string_view::npos;
    }
    std::size_t close = text.find("](", at);
    // Another '[' before the "](" means the link starts there instead: in "[a [b](c)" the first
    // bracket is plain text and the link is "[b](c)".
    std::size_t next = text.find('[', at + 1);
    if (close == std::string_view::npos || (next != std::string_view::npos && next < close) ||
        text.find(')', close) == std::string_view::npos) {
        return std::string_view::npos;
    }
    return close;
}

// Inline Markdown as plain text.
std::string Inline(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        // Tried before the marks below, so "<sup>" becomes "^" here; later it would be dropped
        // like any other HTML tag.
        for (const auto& [sign, spelled] : kSpelled) {
            if (text.substr(i).starts_with(sign)) {
                out += spelled;
                i += sign.size();
                replaced = true;
                break;
            }
        }
        if (replaced) {
            continue;
        }
        char c = text[i];
        if (c == '`') {  // code, as written
            std::size_t close = text.find('`', i + 1);
            // An unclosed backtick takes the rest of the text as code; `i` then passes the end and
            // the loop stops.
            close = close == std::string_view::npos ? text.size() : close;
            out += text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == '\\' && i + 1 < text.size()) {  // an escaped sign, as "\|" in a table
            out += text[i + 1];
            i += 2;
        } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
            // Only the asterisks are skipped, so the bold text between two pairs is still handled
            // as usual. A single '*' is kept.
            i += 2;
        } else if (c == '<' && text.find('>', i) != std::string_view::npos) {
            i = text.find('>', i) + 1;  // an HTML tag
        } else if (std::size_t label = LinkEnd(text, i); label != std::string_view::npos) {
            // The label goes through Inline again because it may hold marks of its own, such as
            // code in backticks.
            out += Inline(text.substr(i + 1, label - i - 1));  // a link's text, not its target
            i = text.find(')', label) + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (char c : text) {
        columns += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
    }
    return columns;
}

// `text`'s words from `first`, then on lines starting with `rest`, each at most `width`.
void Wrap(std::string& out, std::string_view text, const std::string& first,
          const std::string& rest, std::size_t width) {
    std::string line = first;
    bool lineStart = true;
    while (!text.empty()) {
        std::size_t end = text.find(' ');
        std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (word.empty()) {
            continue;
        }
        // Measured in columns rather than bytes, with the prefix included. As the first word of a
        // line is taken without this test, a word wider than the line is kept whole and runs over.
        if (!lineStart && Columns(line) + 1 + Columns(word) > width) {
            out += line + "\n";
            line = rest;
            lineStart = true;
        }
        line += lineStart ? "" : " ";
        line += word;
        lineStart = false;
    }
    out += line + "\n";
}

// Splits a table row into trimmed cells with their marks removed. A cell is stored when the '|'
// after it is reached, so "| a | b |" gives "a" and "b", and text after the last '|' is not kept.
std::vector<std::string> Cells(std::string_view row) {
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = row.find('|') + 1; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            // The backslash is kept so that Inline, which sees the cell later, takes the '|' as an
            // escaped sign; here it only must not end the cell.
            cell += "\\|";
            ++i;
        } else if (row[i] == '|') {
            std::size_t first = cell.find_first_not_of(' ');
            std::size_t last = cell.find_last_not_of(' ');
            cells.push_back(
                Inline(first == std::string::npos ? "" : cell.substr(first, last - first + 1)));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return cells;
}

// Takes the lines in order through line(), then one finish(). `paragraph_` and `table_` hold what
// is not yet written, `item_` tells that the paragraph is a list item, and `fenced_` that the
// lines belong to a code block.
class Renderer {
  public:
    explicit Renderer(std::size_t width) : width_(width) {}

    void line(std::string_view text) {
        // Comes first so that '#', '|' or "- " at the start of a code line is not taken for
        // Markdown.
        if (fenced_) {
            if (text.starts_with("```")) {
                fenced_ = false;
                return;
            }
            out_ += text.empty() ? "\n" : "    " + std::string(text) + "\n";
            return;
        }
        // find_first_not_of gives npos for a blank line; the minimum turns it into the text's
        // size, so `trimmed` is empty rather than substr throwing.
        std::string_view trimmed = text.substr(std::min(text.find_first_not_of(' '), text.size()));
        if (trimmed.starts_with("```")) {
            flush();
            fenced_ = true;
        } else if (trimmed.empty() || trimmed.starts_with("<!--")) {
            flush();
        } else if (trimmed.starts_with("|")) {
            // Not flush(), which would also write the table gathered so far and split it at every
            // row.
            flushParagraph();
            table_.push_back(Cells(trimmed));
        } else if (trimmed.starts_with("#")) {
            flush();
            Wrap(out_, Inline(trimmed.substr(trimmed.find(' ') + 1)), "", "", width_);
            // Only an unindented "- " starts an item; an indented one is joined to the paragraph
            // before it. flushParagraph writes the previous item without a blank line, which keeps
            // a list together.
            out_ += "\n";
        } else if (trimmed.starts_with("- ") && text.size() == trimmed.size()) {
            flushParagraph();
            item_ = true;
            paragraph_ = std::string(trimmed.substr(2));
        } else {
            paragraph_ += (paragraph_.empty() ? "" : " ") + std::string(trimmed);
        }
    }

    std::string finish() {
        flush();
        // Blocks end with a blank line; this removes it after the last one and leaves a single
        // newline.
        while (out_.ends_with("\n\n")) {
            out_.pop_back();
        }
        return out_;
    }

  private:
    void flushParagraph() {
        if (paragraph_.empty()) {
            return;
        }
        Wrap(out_, Inline(paragraph_), item_ ? "  - " : "", item_ ? "    " : "", width_);
        if (!item_) {
            out_ += "\n";
        }
        paragraph_.clear();
        item_ = false;
    }

    void flushTable() {
        // The header names the columns; the second row is the rule under it.
        for (std::size_t row = 2; row < table_.size(); ++row) {
            const std::vector<std::string>& cells = table_[row];
            for (std::size_t i = 0; i < cells.size(); ++i) {
                // In a table of three or more columns, each cell after the first is headed by its
                // column's name, as "Name: text". With two columns the second cell goes below the
                // first without a name.
                std::string named = table_[0].size() > 2 && i > 0 && i < table_[0].size()
                                        ? table_[0][i] + ": " + cells[i]
                                        : cells[i];
                Wrap(out_, named, i == 0 ? "  " : "      ", "      ", width_);
            }
        }
        if (!table_.empty()) {
            out_ += "\n";
        }
        table_.clear();
    }

    void flush() {
        // Read before flushParagraph clears it: items are written without a blank line after them,
        // so the end of the list has to add one.
        bool wasItem = item_;
        flushParagraph();
        if (wasItem) {
            out_ += "\n";
        }
        flushTable();
    }

    std::size_t width_;
    std::string out_;
    std::string paragraph_;
    bool item_ = false;
    bool fenced_ = false;
    std::vector<std::vector<std::string>> table_;
};

}  // namespace

std::optional<std::string> TopicMarkdown(std::string_view manual, std::string_view name) {
    std::string start = std::string(kTopicStart) + std::string(name) + " -->";
    std::optional<std::string> markdown;
    // Each round goes on searching after the marker just found, so sections of the same name are
    // joined in the manual's order. A section without an end marker runs to the end of the manual.
    // `markdown` gets a value only once a marker is found, which tells an empty section from a
    // missing topic.
    for (std::size_t begin = manual.find(start); begin != std::string_view::npos;
         begin = manual.find(start, begin)) {
        begin += start.size();
        std::size_t end = manual.find(kTopicEnd, begin);
        markdown =
            markdown.value_or("") +
            std::string(manual.substr(begin, end == std::string_view::npos ? end : end - begin)) +
            "\n";
    }
    return markdown;
}

std::string RenderMarkdown(std::string_view markdown, std::size_t width) {
    Renderer renderer(width);
    while (!markdown.empty()) {
        // The last line need not end in a newline: with none left, the rest is taken whole and the
        // loop ends.
        std::size_t end = markdown.find('\n');
        renderer.line(markdown.substr(0, end));
        markdown = end == std::string_view::npos ? std::string_view() : markdown.substr(end + 1);
    }
    return renderer.finish();
}

}  // namespace posesend
