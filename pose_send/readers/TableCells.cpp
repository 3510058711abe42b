/*
 * Cuts text into lines and lines into cells without copying: the results are views into the
 * caller's text, which must outlive them. NextLine moves the caller's view forward, so it is
 * called until that view is empty. SplitCells clears and refills one vector, so the cells of the
 * line before are gone after each call.
 */
#include "TableCells.h"

#include "AsciiText.h"
#include "ColumnNames.h"

namespace posesend {

std::string_view NextLine(std::string_view& text) {
    // A loop of its own: find_first_of("\r\n") looks each byte up in the set by a call of its
    // own, which a file of millions of short lines pays for many times.
    std::size_t end = 0;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
        ++end;
    }
    std::string_view line = text.substr(0, end);
    // CR LF is passed as one line end; taken as two, it would add an empty line and put the line
    // numbers of messages out.
    std::size_t next = end == text.size()                     ? text.size()
                       : text.substr(end).starts_with("\r\n") ? end + 2
                                                              : end + 1;
    text.remove_prefix(next);
    return line;
}

std::size_t SplitCells(std::string_view line, char separator, std::vector<std::string_view>& cells,
                       std::size_t limit) {
    cells.clear();
    std::size_t count = 0;
    auto keep = [&](std::string_view cell) {
        if (count++ < limit) {
            cells.push_back(cell);
        }
    };
    if (separator == ' ') {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
                ++i;
            }
            std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                ++i;
            }
            if (i > start) {
                keep(line.substr(start, i - start));
            }
        }
        return count;
    }
    std::size_t start = 0;
    for (;;) {
        // A quoted cell ("47.26,11.35") ends at its closing quote; "" inside it is a quote.
        std::size_t searchFrom = start;
        std::size_t opening = line.find_first_not_of(" \t", start);
        if (opening != std::string_view::npos && line[opening] == '"') {
            std::size_t closing = opening + 1;
            // In "a""b" the quote at index 2 has another behind it, so the search goes on from 4
            // and stops at the closing quote at 5.
            while ((closing = line.find('"', closing)) != std::string_view::npos &&
                   closing + 1 < line.size() && line[closing + 1] == '"') {
                closing += 2;
            }
            // A quote that is not closed takes the rest of the line into its cell.
            searchFrom = closing == std::string_view::npos ? line.size() : closing;
        }
        std::size_t end = line.find(separator, searchFrom);
        std::string_view cell = Trimmed(line.substr(start, end - start));
        if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
            cell = cell.substr(1, cell.size() - 2);
        }
        keep(cell);
        // A separator at the end of the line still opens a cell: "1,2," counts three, the last one
        // empty.
        if (end == std::string_view::npos) {
            return count;
        }
        start = end + 1;
    }
}

}  // namespace posesend
