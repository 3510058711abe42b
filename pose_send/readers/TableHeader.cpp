/*
 * Turns the header line into the columns by which the rows are read. readHeader picks the
 * separator, splits the line, resolves each name through nameOf and notes which column holds which
 * field; requirePosition then checks that a latitude and a longitude were found. The row code
 * relies on the state left here: columnOf_, usedColumns_ and usedWidth_. Problems go into the
 * shared result, and TableParser::run reads no rows once the header has failed.
 */
#include <algorithm>

#include "AsciiText.h"
#include "TableCells.h"
#include "TableParser.h"

namespace posesend {

// The separator a header line uses: a tab, else ";", else ",", else blanks.
char SeparatorOf(std::string_view header) {
    // The order decides when a line holds several of them: "time;alt, ft" splits at the semicolon
    // and the comma stays in the name.
    for (char separator : {'\t', ';', ','}) {
        if (header.find(separator) != std::string_view::npos) {
            return separator;
        }
    }
    return ' ';
}

ColumnName TableParser::nameOf(std::string_view name) const {
    if (dialect_ == nullptr) {
        return ParseColumnName(name);
    }
    // The dialect's own names come first, in any case, and bring their field and scale with them,
    // so a bare "Altitude" can be in feet.
    for (const DialectColumn& column : dialect_->columns) {
        if (Lowered(column.name) == Lowered(name)) {
            return {column.field, column.scale, {}};
        }
    }
    return dialect_->otherNamesToo ? ParseColumnName(name) : ColumnName{};
}

void TableParser::readHeader(int line, std::string_view text) {
    headed_ = true;
    headerLine_ = line;
    separator_ = dialect_ ? dialect_->separator : SeparatorOf(text);
    // SplitCells returns the full count although it keeps at most kMaxColumns cells, which is how
    // a longer header is noticed.
    if (SplitCells(text, separator_, cells_) > kMaxColumns) {
        error(line, "the header has more than " + std::to_string(kMaxColumns) + " columns");
        return;
    }
    std::vector<std::string> names;
    for (std::string_view cell : cells_) {
        // "alt (ft)" in a blank-separated header: the unit goes with the name before it.
        if (separator_ == ' ' && !names.empty() && (cell.front() == '(' || cell.front() == '[')) {
            names.back() += " ";
            names.back() += cell;
        } else {
            names.emplace_back(cell);
        }
    }
    std::string unknown;
    for (const std::string& name : names) {
        Column column{name, nameOf(name)};
        TableField field = column.parsed.field;
        int index = static_cast<int>(columns_.size());
        if (!column.parsed.error.empty()) {
            error(line, "column " + Quoted(name) + ": " + column.parsed.error);
        } else if (field == TableField::unknown) {
            unknown += (unknown.empty() ? "" : ", ") + Quoted(name);
        } else {
            // A position cell is the latitude and the longitude at once.
            bool position = field == TableField::position;
            bool taken = false;
            // A plain field goes through this loop twice with the same slot. The second pass finds
            // the slot equal to index, so a column does not clash with itself.
            for (TableField part : {position ? TableField::latitude : field,
                                    position ? TableField::longitude : field}) {
                int& slot = columnOf(part);
                if (slot >= 0 && slot != index && !taken) {
                    error(line, "columns " + Quoted(columns_[static_cast<std::size_t>(slot)].name) +
                                    " and " + Quoted(name) + " are both the " + FieldName(part));
                    taken = true;
                }
                slot = taken ? slot : index;
            }
            if (!taken) {
                usedColumns_.push_back(columns_.size());
                // Columns come in ascending order, so this ends as one past the last used column.
                // For time,lat,lon,alt,note with the note unknown it is 4, and a row may leave the
                // note out.
                usedWidth_ = columns_.size() + 1;
            }
        }
        // Unknown columns are kept too, because a column's index here is also the index of its
        // cell in a row.
        columns_.push_back(std::move(column));
    }
    requirePosition(line);
    if (!unknown.empty() && dialect_ == nullptr) {
        result_.warning(line, "ignoring the columns it does not know: " + unknown);
    }
    // A magnetic heading is no heading without the variation beside it.
    bool magnetic =
        dialect_ && std::any_of(dialect_->columns.begin(), dialect_->columns.end(),
                                [](const DialectColumn& column) {
                                    return column.field == TableField::magneticVariation;
                                });
    if (magnetic && columnOf(TableField::heading) >= 0 &&
        columnOf(TableField::magneticVariation) < 0) {
        result_.warning(
            line,
            "column " +
                Quoted(columns_[static_cast<std::size_t>(columnOf(TableField::heading))].name) +
                " is magnetic and no column gives the variation: the heading "
                "is derived from the track");
        // This erases by value: the heading's column number leaves the list, so its cells are
        // neither read nor checked. It has to happen before hasHeading is set below.
        std::erase(usedColumns_, static_cast<std::size_t>(columnOf(TableField::heading)));
        columnOf(TableField::heading) = -1;
    }
    Recording& recording = result_.recording;
    recording.hasRoll = columnOf(TableField::roll) >= 0;
    recording.hasPitch = columnOf(TableField::pitch) >= 0;
    recording.hasHeading = columnOf(TableField::heading) >= 0;
}

void TableParser::requirePosition(int line) {
    for (TableField needed : {TableField::latitude, TableField::longitude}) {
        // A position column has filled both slots, so it satisfies both checks.
        if (columnOf(needed) < 0) {
            error(line, std::string("the header names no ") + FieldName(needed) + " column");
        }
    }
    // Without heights the rows still have their track: --elevation-offset gives the height.
    if (columnOf(TableField::elevation) < 0) {
        result_.recording.heightsMissing =
            Problem{Problem::Severity::warning, line, "the header names no elevation column"};
    }
}

}  // namespace posesend
