// The lines and cells of a table.
#pragma once

#include <string_view>
#include <vector>

namespace posesend {

// The next line of `text`, which is moved past it. Lines end in LF, CR LF, or CR alone as old
// spreadsheets on the Mac write them.
std::string_view NextLine(std::string_view& text);

// Splits a line at single-character separators; blanks around each cell and double quotes
// around it are not part of it, and a separator inside double quotes does not split. A blank
// separator splits at runs of blanks and tabs.
void SplitCells(std::string_view line, char separator, std::vector<std::string_view>& cells);

}  // namespace posesend
