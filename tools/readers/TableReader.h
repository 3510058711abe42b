// Flight tables: rows of numbers as spreadsheets, data loggers and other simulators write them.
//
// With a header line (the first line that is not blank or a "#" comment, with no number in it)
// the columns are read by their names, in any order; the separator is told from that line: a
// tab, else ";", else ",", else blanks. Without a header each line is six numbers in datagram
// order, separated by blanks or by a comma with optional blanks around it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Recording.h"

namespace posesend {

enum class TableField { time, latitude, longitude, elevation, heading, pitch, roll, unknown };

// How a header names one column: the field it is and the factor to metres, degrees or seconds.
// An error message instead when the name carries a unit that is unknown or wrong for the field.
struct ColumnName {
    TableField field = TableField::unknown;
    double scale = 1;
    std::string error;
};

ColumnName ParseColumnName(std::string_view name);

// True for a line a table's first line is taken as its header by: no cell is a number or a time.
bool IsHeaderLine(std::string_view line);

// Reads the whole text.
ReadResult ReadTable(std::string_view text);

}  // namespace posesend
