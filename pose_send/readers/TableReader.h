// Flight tables: rows of numbers as spreadsheets, data loggers and other simulators write them.
//
// With a header line (the first line that is not blank or a "#" comment, with no number in it)
// the columns are read by their names, in any order; the separator is told from that line: a
// tab, else ";", else ",", else blanks. Without a header each line is six numbers in datagram
// order, separated by blanks or by a comma with optional blanks around it. A table dialect
// (TableDialects.h) says where its header is and what its columns are instead.
#pragma once

#include <string_view>

#include "ColumnNames.h"
#include "Recording.h"
#include "TableDialects.h"

namespace posesend {

// True for a line a table's first line is taken as its header by: no cell is a number or a time.
bool IsHeaderLine(std::string_view line);

// Reads the whole text, as a plain table or as `dialect` describes it.
ReadResult ReadTable(std::string_view text, const TableDialect* dialect = nullptr);

}  // namespace posesend
