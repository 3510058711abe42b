// The lines and cells of a table.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

namespace posesend {

// A header of more columns is no flight table's; no line is split into more cells than this.
inline constexpr std::size_t kMaxColumns = 10000;

// The next line of `text`, which is moved past it. Lines end in LF, CR LF, or CR alone as old
// spreadsheets on the Mac write them.
std::string_view NextLine(std::string_view& text);

// Splits a line at single-character separators; blanks around each cell and double quotes
// around it are not part of it, and a separator inside double quotes does not split. A blank
// separator splits at runs of blanks and tabs. Keeps the first `limit` cells and returns how
// many there are, so that a line of a million commas takes no memory for them.
std::size_t SplitCells(std::string_view line, char separator, std::vector<std::string_view>& cells,
                       std::size_t limit = kMaxColumns);

}  // namespace posesend
