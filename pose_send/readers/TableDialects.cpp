#include "TableDialects.h"

#include <array>
#include <vector>

#include "AsciiText.h"
#include "TableCells.h"

namespace posesend {

namespace {

using F = TableField;

// Both exports, Timestamp,UTC,Callsign,Position,Altitude,Speed,Direction and the older one
// without UTC, and either with Position split into Latitude and Longitude by a spreadsheet.
// Altitude is barometric, in feet; Direction is the true track.
constexpr DialectColumn kFlightradar24Columns[] = {
    {"Timestamp", F::time, 1, true},         {"UTC", F::unknown, 1, false},
    {"Callsign", F::unknown, 1, true},       {"Position", F::position, 1, false},
    {"Altitude", F::elevation, kFoot, true}, {"Speed", F::unknown, 1, true},
    {"Direction", F::heading, 1, true},
};

// The track log's third line; the two above it are the names and values of its metadata.
constexpr DialectColumn kForeFlightColumns[] = {
    {"Timestamp", F::time, 1, true},
    {"Latitude", F::latitude, 1, true},
    {"Longitude", F::longitude, 1, true},
    {"Altitude", F::elevation, kFoot, true},
    {"Course", F::heading, 1, true},
    {"Speed", F::unknown, 1, true},
    {"Bank", F::roll, 1, true},
    {"Pitch", F::pitch, 1, true},
    {"Horizontal Error", F::unknown, 1, true},
    {"Vertical Error", F::unknown, 1, true},
};

// G1000, G3X and G500 TXi data logs: HDG is magnetic, MagVar negative for a west variation.
constexpr DialectColumn kGarminColumns[] = {
    {"Lcl Date", F::date, 1, true},       {"Lcl Time", F::time, 1, true},
    {"UTCOfst", F::utcOffset, 1, true},   {"Latitude", F::latitude, 1, true},
    {"Longitude", F::longitude, 1, true}, {"AltMSL", F::elevation, kFoot, true},
    {"Pitch", F::pitch, 1, false},        {"Roll", F::roll, 1, false},
    {"HDG", F::heading, 1, false},        {"MagVar", F::magneticVariation, 1, false},
};

// X-Plane's data output written to disk. "_zulu,_time" is in hours of the day and
// "hding,__mag" is magnetic: neither is read.
constexpr DialectColumn kXPlaneDataColumns[] = {
    {"_totl,_time", F::time, 1, true},      {"__lat,__deg", F::latitude, 1, true},
    {"__lon,__deg", F::longitude, 1, true}, {"__alt,ftmsl", F::elevation, kFoot, true},
    {"pitch,__deg", F::pitch, 1, false},    {"_roll,__deg", F::roll, 1, false},
    {"hding,_true", F::heading, 1, false},
};

bool HasSignature(const TableDialect& dialect, const std::vector<std::string_view>& names) {
    for (const DialectColumn& column : dialect.columns) {
        if (!column.signature) {
            continue;
        }
        bool found = false;
        for (std::string_view name : names) {
            found = found || Lowered(name) == Lowered(column.name);
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

}  // namespace

const TableDialect kFlightradar24Csv{.name = "Flightradar24 CSV",
                                     .columns = kFlightradar24Columns,
                                     .otherNamesToo = true,
                                     .time = DialectTime::unixSeconds,
                                     // Barometric, in 25 ft steps, and 0 ft on the ground.
                                     .heights = HeightDatum::pressure,
                                     .zeroElevationOnGround = true};
const TableDialect kForeFlightCsv{.name = "ForeFlight CSV",
                                  .headerLine = 3,
                                  .columns = kForeFlightColumns,
                                  .time = DialectTime::unixSeconds,
                                  .unknownHeading = -1};
const TableDialect kGarminLog{.name = "Garmin avionics log",
                              .firstLine = "#airframe_info",
                              .headerLine = 3,
                              .columns = kGarminColumns,
                              .time = DialectTime::localDateAndTime,
                              .skipsRowsWithoutPosition = true};
const TableDialect kXPlaneDataTxt{
    .name = "X-Plane Data.txt", .separator = '|', .columns = kXPlaneDataColumns};

bool ShowsTableDialect(std::string_view text, const TableDialect& dialect) {
    constexpr int kLinesLooked = 3;
    std::array<std::string_view, kLinesLooked> lines;
    int count = 0;
    std::string_view rest = text;
    while (!rest.empty() && count < kLinesLooked) {
        std::string_view line = Trimmed(NextLine(rest));
        if (!line.empty()) {
            lines[static_cast<std::size_t>(count++)] = line;
        }
    }
    if (dialect.headerLine > count || !lines[0].starts_with(dialect.firstLine)) {
        return false;
    }
    std::vector<std::string_view> names;
    SplitCells(lines[static_cast<std::size_t>(dialect.headerLine - 1)], dialect.separator, names);
    return HasSignature(dialect, names);
}

}  // namespace posesend
