/*
 * Reads one row under a header into a pose. readNamedRow has splitRow fill cells_, then goes
 * through usedColumns_ from left to right: readValue, readTime or readPosition turns a cell into a
 * checked number, and store puts it in its place. The first bad cell reports its error and drops
 * the whole row, while the rows after it are still read. The first time cell that is not empty
 * settles the kind of time for the whole table and creates the collector that takes the poses.
 */
#include <cmath>
#include <limits>

#include "AsciiText.h"
#include "TableCells.h"
#include "TableParser.h"
#include "TimeText.h"

namespace posesend {

std::optional<double> TableParser::readValue(int line, std::string_view cell, const Column& column,
                                             bool plain) {
    // Only an error needs the words, so they are not made for every good cell.
    auto label = [&] {
        // The field's number is the column's place in columns_, so with plain set the column must
        // be an element of that vector. readPosition passes columns of its own and therefore
        // leaves plain false.
        return plain ? DescribeField(static_cast<int>(&column - columns_.data()))
                     : "column " + Quoted(column.name);
    };
    ParsedNumber number = ParseNumber(cell);
    if (number.status != NumberStatus::ok) {
        if (cell.empty()) {
            error(line, label() + " is empty");
        } else {
            error(line, label() + ": " + DescribeNumberProblem(cell, number.status));
        }
        return std::nullopt;
    }
    // The scale comes before the checks, so the limits below apply to metres, degrees and seconds:
    // with a scale of 0.3048, 1000 becomes 304.8.
    double value = number.value * column.parsed.scale;
    // A cell that parses as a finite number can still overflow when it is scaled.
    if (!std::isfinite(value)) {
        error(line, label() + ": " + DescribeNumberProblem(cell, NumberStatus::notFinite));
        return std::nullopt;
    }
    TableField field = column.parsed.field;
    // The limits themselves are allowed: a latitude of 90 passes and 90.5 does not.
    if ((field == TableField::latitude && std::abs(value) > 90) ||
        (field == TableField::longitude && std::abs(value) > 180)) {
        error(line, label() + ": " + std::string(cell.substr(0, 40)) + " is outside " +
                        (field == TableField::latitude ? "-90 to 90" : "-180 to 180"));
        return std::nullopt;
    }
    // Angles are not held to one turn: 720 passes, and only a value too large for a float, such as
    // 1e39, is refused.
    if ((field == TableField::heading || field == TableField::pitch || field == TableField::roll) &&
        std::abs(value) > std::numeric_limits<float>::max()) {
        error(line, label() + ": " + std::string(cell.substr(0, 40)) + " is outside " +
                        kPluginAngleRange);
        return std::nullopt;
    }
    return value;
}

std::optional<double> TableParser::readTime(int line, std::string_view cell, const Column& column) {
    auto label = [&] { return "column " + Quoted(column.name); };
    // This comes before the kind is settled, so an empty first cell does not decide it for the
    // rows below.
    if (cell.empty()) {
        error(line, label() + " is empty");
        return std::nullopt;
    }
    if (!timeKind_) {
        DialectTime given = dialect_ ? dialect_->time : DialectTime::seconds;
        // A dialect fixes the kind; otherwise the cell does: "3.5" is a number,
        // "2024-05-01T12:00:00Z" a date and time, "12:00:00" a time of day. Text that is none of
        // these counts as a number, so that readValue reports it. Later cells must be of the same
        // kind.
        timeKind_ = given == DialectTime::localDateAndTime ? TimeKind::localDateAndTime
                    : dialect_ || LooksLikeNumber(cell)    ? TimeKind::number
                    : ParseIsoDateTime(cell)               ? TimeKind::dateTime
                    : ParseTimeOfDay(cell)                 ? TimeKind::timeOfDay
                                                           : TimeKind::number;
        collector_.emplace(result_, *timeKind_ == TimeKind::timeOfDay);
        // Zero means that the times count from 1970. Plain seconds and times of day have no known
        // date, so the epoch stays empty for them.
        if (*timeKind_ == TimeKind::dateTime || given != DialectTime::seconds) {
            epochOfTimeZero_ = 0;
        }
    }
    switch (*timeKind_) {
        case TimeKind::number:
            return readValue(line, cell, column, false);
        case TimeKind::dateTime:
            if (std::optional<double> t = ParseIsoDateTime(cell)) {
                return t;
            }
            error(line, label() + ": the time " + Quoted(cell) +
                            " does not parse as a date and time like 2024-05-01T12:00:00Z");
            return std::nullopt;
        case TimeKind::timeOfDay:
            if (std::optional<double> t = ParseTimeOfDay(cell)) {
                return t;
            }
            error(line, label() + ": the time " + Quoted(cell) +
                            " does not parse as a time of day like 12:00:00.5");
            return std::nullopt;
        case TimeKind::localDateAndTime: {
            // Local date and time less the offset is UTC, even where the local date changes.
            std::string_view date = cells_[static_cast<std::size_t>(columnOf(TableField::date))];
            std::string_view offset =
                cells_[static_cast<std::size_t>(columnOf(TableField::utcOffset))];
            // Date 2024-05-01, time 17:30:00 and offset -07:00 become "2024-05-01T17:30:00-07:00",
            // which is 00:30 UTC on the next day.
            std::string written = std::string(date) + "T" + std::string(cell) + std::string(offset);
            if (std::optional<double> t = ParseIsoDateTime(written)) {
                return t;
            }
            error(line, "the local date, time and UTC offset " +
                            Quoted(std::string(date) + " " + std::string(cell) + " " +
                                   std::string(offset)) +
                            " do not parse as 2024-05-01, 12:00:00 and -07:00");
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool TableParser::readPosition(int line, std::string_view cell, const Column& column, Pose& pose) {
    std::size_t comma = cell.find(',');
    if (comma == std::string_view::npos) {
        error(line, "column " + Quoted(column.name) + ": " + Quoted(cell) +
                        " is not a position written as \"latitude,longitude\"");
        return false;
    }
    // These carry the header's name, so errors point at the real column, and the fields latitude
    // and longitude, so readValue checks each half against its own range.
    Column latitude{column.name, {TableField::latitude, 1, {}}};
    Column longitude{column.name, {TableField::longitude, 1, {}}};
    std::optional<double> north = readValue(line, Trimmed(cell.substr(0, comma)), latitude, false);
    // The longitude is read only after a good latitude. A bad cell thus gives one error, and a
    // value in east means that both halves are good.
    std::optional<double> east =
        north ? readValue(line, Trimmed(cell.substr(comma + 1)), longitude, false) : std::nullopt;
    pose.latitude = north.value_or(0);
    pose.longitude = east.value_or(0);
    return east.has_value();
}

// Splits the row into cells_; false, with the error, when they do not fit the header.
bool TableParser::splitRow(int line, std::string_view text) {
    // A row without the header's separator is split at blanks, as files without a header are.
    std::size_t found =
        SplitCells(text, text.find(separator_) == std::string_view::npos ? ' ' : separator_, cells_,
                   columns_.size() + 1);
    // A row may be shorter than the header as long as it reaches the last used column. Not so in a
    // table separated by blanks: an empty cell leaves no trace there, and the later values would
    // move into the wrong columns.
    if (found != columns_.size() &&
        !(found >= usedWidth_ && separator_ != ' ' && found < columns_.size())) {
        std::string message = "found " + std::to_string(found) +
                              (found == 1 ? " field" : " fields") + ", the header on line " +
                              std::to_string(headerLine_) + " names " +
                              std::to_string(columns_.size());
        // splitRow asks for one cell more than the header has, so the last kept cell is the
        // surplus one: "1,2,3," under three names ends in an empty fourth.
        if (found == columns_.size() + 1 && cells_.back().empty()) {
            message += std::string(" (the row ends in a \"") + separator_ +
                       "\" that the header does not end in)";
        } else if (separator_ == ',' && found > columns_.size()) {
            message += " (a decimal comma splits a number in two: write numbers with a \".\")";
        }
        error(line, message);
        return false;
    }
    return true;
}

void TableParser::readNamedRow(int line, std::string_view text) {
    if (!splitRow(line, text)) {
        return;
    }
    // This comes before any cell is read, since readValue would report the empty cells as errors.
    // Both must be empty; a row that lacks just one of them still gets the error.
    if (dialect_ && dialect_->skipsRowsWithoutPosition &&
        cells_[static_cast<std::size_t>(columnOf(TableField::latitude))].empty() &&
        cells_[static_cast<std::size_t>(columnOf(TableField::longitude))].empty()) {
        if (rowsWithoutPosition_++ == 0) {
            firstWithoutPosition_ = line;
        }
        return;
    }
    Pose pose;
    double time = 0;
    double variation = 0;
    for (std::size_t index : usedColumns_) {
        const Column& column = columns_[index];
        std::string_view cell = cells_[index];
        TableField field = column.parsed.field;
        if (field == TableField::position) {
            if (!readPosition(line, cell, column, pose)) {
                return;
            }
            continue;
        }
        if (field == TableField::date || field == TableField::utcOffset) {
            continue;  // read with the time of day
        }
        std::optional<double> value = field == TableField::time
                                          ? readTime(line, cell, column)
                                          : readValue(line, cell, column, false);
        if (!value) {
            return;
        }
        store(field, *value, pose, time, variation);
    }
    // The variation is added after the loop because its column may stand to the right of the
    // heading. Adding 360 keeps a small heading from going negative: 5 with a variation of -12
    // gives 353, and 355 with 10 gives 5.
    if (variation != 0) {
        pose.heading = std::fmod(pose.heading + variation + 360, 360);
    }
    // The time column is among the used ones, so readTime has run for this row and the collector
    // exists.
    if (columnOf(TableField::time) >= 0) {
        // Only an exact 0 counts as on the ground; an altitude of 25 ft goes in as a height.
        if (dialect_ && dialect_->zeroElevationOnGround && pose.elevation == 0) {
            collector_->addOnGround(line, time, pose);
        } else {
            collector_->add(line, time, pose);
        }
    } else {
        collector_->addUntimed(pose);
    }
}

void TableParser::store(TableField field, double value, Pose& pose, double& time,
                        double& variation) const {
    switch (field) {
        case TableField::time:
            time = value;
            break;
        case TableField::latitude:
            pose.latitude = value;
            break;
        case TableField::longitude:
            pose.longitude = value;
            break;
        case TableField::elevation:
            pose.elevation = value;
            break;
        case TableField::heading:
            // An empty unknownHeading equals no value, so only a dialect that sets one has
            // headings replaced: the -1 of a ForeFlight log becomes kUnknownHeading.
            pose.heading = dialect_ && dialect_->unknownHeading == value ? kUnknownHeading : value;
            break;
        case TableField::pitch:
            pose.pitch = value;
            break;
        case TableField::roll:
            pose.roll = value;
            break;
        case TableField::magneticVariation:
            variation = value;
            break;
        // Position, date and UTC offset cells are dealt with by readNamedRow and do not get here.
        default:
            break;
    }
}

}  // namespace posesend
