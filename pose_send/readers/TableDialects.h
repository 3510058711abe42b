// Tables that programs and devices write in a layout of their own, each described by how its
// header is told apart, which column is which field and in which unit. The table reader reads
// them all with the same rules as any headed table.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "ColumnNames.h"
#include "Recording.h"

namespace posesend {

enum class DialectTime {
    seconds,           // seconds from any start
    unixSeconds,       // seconds since 1970-01-01 UTC
    localDateAndTime,  // the time of day beside a date column and a UTC offset column
};

struct DialectColumn {
    std::string_view name;  // as the header writes it, in any case
    TableField field;       // unknown for a column the dialect knows and does not play
    double scale = 1;       // to metres, degrees or seconds
    // The dialect is recognised only by a header that has every one of these columns.
    bool signature = false;
};

struct TableDialect {
    std::string_view name;
    std::string_view firstLine = {};  // what line 1 starts with, when the dialect says so
    int headerLine = 1;               // its place among the lines that are not blank
    char separator = ',';
    std::span<const DialectColumn> columns = {};
    // Columns it does not list are read by their names as in any table, not ignored.
    bool otherNamesToo = false;
    DialectTime time = DialectTime::seconds;
    std::optional<double> unknownHeading = {};  // the value written when the heading is not known
    // Rows with an empty latitude and longitude (no position yet) are skipped with a warning.
    bool skipsRowsWithoutPosition = false;
    HeightDatum heights = HeightDatum::seaLevel;
    // An elevation of exactly 0 stands for "on the ground", not for a height.
    bool zeroElevationOnGround = false;
};

extern const TableDialect kFlightradar24Csv;
extern const TableDialect kForeFlightCsv;
extern const TableDialect kGarminLog;
extern const TableDialect kXPlaneDataTxt;

// True when the text's first lines show the dialect's full signature (its header, with every
// column that tells it). The registry of formats (FlightFormats.cpp) holds a row per dialect.
bool ShowsTableDialect(std::string_view text, const TableDialect& dialect);

}  // namespace posesend
