/*
 * Turns CSV state rows into position fixes grouped by aircraft address, then records the one
 * aircraft that is chosen. The parser walks the text line by line: the first non-blank line
 * settles where the needed columns stand, and the rows after it are checked against that layout
 * before their fixes join the fleet. A row that repeats its aircraft's last update time is counted
 * instead of added, and the count is reported for the chosen aircraft alone. Errors gather in the
 * shared ReadResult, which also ends the walk once it holds too many.
 */
#include "OpenSkyReader.h"

#include <array>
#include <unordered_map>
#include <vector>

#include "AdsbTracks.h"
#include "AsciiText.h"

namespace posesend {

namespace {

// The enumerators index both kColumnNames and columnOf_, so their order must match the names below
// and kColumnCount must equal their number. Swapping two of them would silently read one column as
// another.
enum class Column { icao24, lat, lon, heading, callsign, onground, baro, geo, lastposupdate };
constexpr std::size_t kColumnCount = 9;
constexpr std::array<std::string_view, kColumnCount> kColumnNames = {
    "icao24",   "lat",          "lon",         "heading",      "callsign",
    "onground", "baroaltitude", "geoaltitude", "lastposupdate"};

// Without blanks and the double quotes some exports put around every cell.
// A cell without the blanks and double quotes around it.
std::string_view Unquoted(std::string_view text) {
    return Trimmed(text, " \t\r\"");
}

// The cells are views into `line`, so they must not outlive the text. A trailing comma yields a
// last empty cell: "a,b," gives three cells, which keeps a row with an empty last value as wide as
// its header.
std::vector<std::string_view> Cells(std::string_view line) {
    std::vector<std::string_view> cells;
    for (std::size_t at = 0;;) {
        std::size_t comma = line.find(',', at);
        cells.push_back(Unquoted(
            line.substr(at, comma == std::string_view::npos ? line.size() - at : comma - at)));
        if (comma == std::string_view::npos) {
            return cells;
        }
        at = comma + 1;
    }
}

// Missing values are written as nothing, or by some tools as NaN or null.
bool Missing(std::string_view cell) {
    std::string lowered = Lowered(cell);
    return lowered.empty() || lowered == "nan" || lowered == "null" || lowered == "none";
}

// The first line that is not blank.
std::string_view FirstLine(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        std::string_view line =
            text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        // A last line without a line break is returned even when it is blank; the caller then
        // finds no column name in it.
        if (!Unquoted(line).empty() || end == std::string_view::npos) {
            return line;
        }
        at = end + 1;
    }
    return {};
}

class OpenSkyParser {
  public:
    OpenSkyParser(ReadResult& result, AdsbFleet& fleet) : result_(result), fleet_(fleet) {}
    void run(std::string_view text);
    // Warns of the rows of `aircraft` that repeated the position before.
    void reportRepeats(const AdsbAircraft& aircraft);

  private:
    bool readHeader(std::string_view line, int lineNumber);
    void readRow(std::string_view line, int lineNumber);
    std::string_view cell(const std::vector<std::string_view>& cells, Column column) const {
        auto index = columnOf_[static_cast<std::size_t>(column)];
        // An index past the row gives an empty cell, which Missing() takes as no value.
        return index < cells.size() ? cells[index] : std::string_view();
    }
    // A number cell: none when missing; false after an error when it is not a number.
    bool number(const std::vector<std::string_view>& cells, Column column, int line,
                std::optional<double>& value);

    ReadResult& result_;
    AdsbFleet& fleet_;
    std::array<std::size_t, kColumnCount> columnOf_{};
    // Every row must have exactly this many cells, because columns are found by position.
    std::size_t headerCells_ = 0;
    // Kept per address because rows of several aircraft may be interleaved; a single last time
    // would compare one aircraft with another.
    std::unordered_map<std::string, double> lastUpdate_;      // by address
    std::unordered_map<std::string, std::uint64_t> repeats_;  // by address
};

bool OpenSkyParser::readHeader(std::string_view line, int lineNumber) {
    std::vector<std::string_view> cells = Cells(line);
    headerCells_ = cells.size();
    std::string missing;
    for (std::size_t i = 0; i < kColumnCount; ++i) {
        // The cell count serves as the "not found" mark, since no real index can reach it. The
        // search does not stop at a match, so a name that occurs twice takes its last place.
        columnOf_[i] = cells.size();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (Lowered(cells[c]) == kColumnNames[i]) {
                columnOf_[i] = c;
            }
        }
        if (columnOf_[i] == cells.size()) {
            missing += (missing.empty() ? "" : ", ") + std::string(kColumnNames[i]);
        }
    }
    // The names are collected first, so one error lists them all, such as "lat, lon".
    if (!missing.empty()) {
        result_.error(lineNumber, "the OpenSky header has no column " + missing);
        return false;
    }
    return true;
}

bool OpenSkyParser::number(const std::vector<std::string_view>& cells, Column column, int line,
                           std::optional<double>& value) {
    std::string_view text = cell(cells, column);
    if (Missing(text)) {
        // Success with `value` left empty: a true result does not mean that there is a number, so
        // the caller still has to test the optional.
        return true;
    }
    ParsedNumber parsed = ParseNumber(text);
    if (parsed.status != NumberStatus::ok) {
        result_.error(line, std::string(kColumnNames[static_cast<std::size_t>(column)]) + ": " +
                                DescribeNumberProblem(text, parsed.status));
        return false;
    }
    value = parsed.value;
    return true;
}

void OpenSkyParser::readRow(std::string_view line, int lineNumber) {
    std::vector<std::string_view> cells = Cells(line);
    // Tested before any cell is used: with a cell too many or too few, the positions found in the
    // header would point at the wrong values.
    if (cells.size() != headerCells_) {
        result_.error(lineNumber, "a row of " + std::to_string(cells.size()) +
                                      " cells under a header of " + std::to_string(headerCells_));
        return;
    }
    std::string_view icao = cell(cells, Column::icao24);
    std::optional<std::string> address = IcaoAddress(icao);
    if (!address) {
        result_.error(lineNumber, "icao24: " + Quoted(icao) + " is not six hex digits");
        return;
    }
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> heading;
    std::optional<double> baro;
    std::optional<double> geo;
    std::optional<double> update;
    // The chain stops at the first bad number, so a row adds at most one such error.
    if (!number(cells, Column::lat, lineNumber, latitude) ||
        !number(cells, Column::lon, lineNumber, longitude) ||
        !number(cells, Column::heading, lineNumber, heading) ||
        !number(cells, Column::baro, lineNumber, baro) ||
        !number(cells, Column::geo, lineNumber, geo) ||
        !number(cells, Column::lastposupdate, lineNumber, update)) {
        return;
    }
    std::string onGround = Lowered(cell(cells, Column::onground));
    if (!Missing(onGround) && onGround != "true" && onGround != "false" && onGround != "1" &&
        onGround != "0") {
        result_.error(lineNumber, "onground: " + Quoted(cell(cells, Column::onground)) +
                                      " is not true or false");
        return;
    }
    // Done before the position is looked at, so that a row without a position can still supply the
    // callsign. A missing callsign leaves the earlier one in place.
    AdsbAircraft& aircraft = fleet_.aircraft(*address);
    if (std::string_view callsign = cell(cells, Column::callsign); !Missing(callsign)) {
        aircraft.callsign = std::string(callsign);
    }
    // A state without a position, or with the position of the state before, is no new fix.
    if (!latitude || !longitude || !update) {
        return;
    }
    // try_emplace stores the time only for a new address, and `first` tells that case apart;
    // without it an aircraft's first row would equal the time just stored and count as a repeat.
    // With times 100, 100, 105 the first row passes, the second is counted and the third passes.
    auto [last, first] = lastUpdate_.try_emplace(*address, *update);
    if (!first && last->second == *update) {
        ++repeats_[*address];
        return;
    }
    // Stored before the range checks below, so that further rows repeating a refused position
    // count as repeats and do not raise the same error again.
    last->second = *update;
    // The negated form also refuses a NaN, which fails every comparison.
    if (!(*latitude >= -90 && *latitude <= 90) || !(*longitude >= -180 && *longitude <= 180)) {
        result_.error(lineNumber, "the position " + std::string(cell(cells, Column::lat)) + ", " +
                                      std::string(cell(cells, Column::lon)) + " is off the globe");
        return;
    }
    if (heading && !(*heading >= 0 && *heading <= 360)) {
        result_.error(lineNumber, "heading: " + std::string(cell(cells, Column::heading)) +
                                      " is outside 0 to 360 degrees");
        return;
    }
    AdsbFix fix;
    fix.line = lineNumber;
    fix.time = *update;
    fix.latitude = *latitude;
    fix.longitude = *longitude;
    fix.track = heading;
    // A missing value counts as airborne, since it matches neither word.
    fix.onGround = onGround == "true" || onGround == "1";
    // Both altitudes are already in metres, so no factor is applied here, unlike the feet in the
    // other two readers.
    fix.pressureAltitude = baro;
    fix.geometricAltitude = geo;
    fleet_.add(aircraft, fix);
}

void OpenSkyParser::run(std::string_view text) {
    bool headed = false;
    int lineNumber = 0;
    for (std::size_t at = 0; at < text.size() && !result_.tooManyErrors();) {
        std::size_t end = text.find('\n', at);
        std::string_view line =
            text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        // Blank lines are counted too, so that the numbers in messages match the text.
        ++lineNumber;
        if (Unquoted(line).empty()) {
            continue;
        }
        if (!headed) {
            if (!readHeader(line, lineNumber)) {
                // Without its columns no row can be read; readHeader has already put the error in
                // the result.
                return;
            }
            headed = true;
            continue;
        }
        readRow(line, lineNumber);
    }
}

void OpenSkyParser::reportRepeats(const AdsbAircraft& aircraft) {
    auto found = repeats_.find(aircraft.address);
    if (found == repeats_.end()) {
        return;
    }
    std::uint64_t count = found->second;
    result_.warning(0, "skipped " + std::to_string(count) + (count == 1 ? " row" : " rows") +
                           " of " + aircraft.address +
                           " whose lastposupdate repeats the row before's: no new fix");
}

}  // namespace

// Searches the whole lowered header for the two names without splitting it into cells. The other
// columns are not looked at here; readHeader checks them and names those that are missing.
bool LooksLikeOpenSky(std::string_view text) {
    std::string header = Lowered(FirstLine(text));
    return header.find("icao24") != std::string::npos &&
           header.find("lastposupdate") != std::string::npos;
}

ReadResult ReadOpenSky(std::string_view text, const std::string& aircraft) {
    ReadResult result;
    AdsbFleet fleet(result);
    // The parser holds references to both objects, so they must be declared before it and outlive
    // it.
    OpenSkyParser parser(result, fleet);
    parser.run(text);
    if (const AdsbAircraft* chosen = ChooseReadAircraft(fleet, aircraft, result)) {
        parser.reportRepeats(*chosen);
        RecordAircraft(*chosen, true, result);
    }
    return result;
}

}  // namespace posesend
