/*
 * Drives the reading of a table from the first line to the finished recording. ReadTable makes a
 * parser for one text, and run takes the lines in turn: the first that counts is a header or
 * already a row of six plain numbers, and this settles whether readNamedRow or readPlainRow gets
 * the rest. Both add poses to the collector, which must exist before the first pose is added.
 * Errors gather in the shared result, so that several bad rows are reported in one pass.
 */
#include "TableReader.h"

#include <cmath>

#include "AsciiText.h"
#include "TableCells.h"
#include "TableParser.h"
#include "TimeText.h"

namespace posesend {

namespace {

// A number text of a line with blanks and a comma in it, "37,6188" inside "0 0 37,6188 4".
std::optional<std::string_view> DecimalCommaIn(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find_first_of(" \t;", start);
        std::string_view word = line.substr(start, end - start);
        if (HasDecimalComma(word)) {
            return word;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Fields of a line without a header: blanks with at most one comma among them separate.
// Returns an error message, or an empty one.
std::string SplitPlainFields(std::string_view line, std::vector<std::string_view>& fields,
                             std::size_t& count) {
    fields.clear();
    count = 0;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
    };
    skipBlanks();
    while (i < line.size()) {
        // Blanks and one comma are already passed here, so a comma now is a leading or a second
        // one: "1,,2" reports field 2 as empty.
        if (line[i] == ',') {
            return "field " + std::to_string(count + 1) + " is empty";
        }
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',') {
            ++i;
        }
        if (count++ <= kPoseFieldCount) {  // one more than a pose tells a long line
            fields.push_back(line.substr(start, i - start));
        }
        skipBlanks();
        if (i < line.size() && line[i] == ',') {
            ++i;
            skipBlanks();
            if (i == line.size()) {
                return "field " + std::to_string(count + 1) + " is empty";
            }
        }
    }
    return {};
}

}  // namespace

void TableParser::readPlainRow(int line, std::string_view text) {
    std::size_t found = 0;
    std::string problem = SplitPlainFields(text, cells_, found);
    if (!problem.empty()) {
        error(line, problem);
        return;
    }
    if (found != kPoseFieldCount) {
        // A decimal comma splits a number and makes the count wrong: "0 0 90 37,6188 4 10" gives
        // seven fields. Naming "37,6188" tells the user more than the count would.
        if (std::optional<std::string_view> comma = DecimalCommaIn(text)) {
            error(line, DescribeNumberProblem(*comma, NumberStatus::notNumber));
        } else {
            error(line,
                  "expected 6 fields (roll pitch heading latitude longitude elevation), found " +
                      std::to_string(found));
        }
        return;
    }
    Pose pose;
    bool good = true;
    // All six fields are read even after a bad one, so each bad field gets its own error. The 0
    // put in for a bad value goes no further, since the pose is then dropped.
    for (int i = 0; i < kPoseFieldCount; ++i) {
        std::optional<double> value = readValue(line, cells_[static_cast<std::size_t>(i)],
                                                columns_[static_cast<std::size_t>(i)], true);
        good = good && value.has_value();
        PoseField(pose, i) = value.value_or(0);
    }
    if (good) {
        collector_->addUntimed(pose);
    }
}

void TableParser::run(std::string_view text) {
    int lineNumber = 0;
    int written = 0;  // lines that are not blank
    bool first = true;
    while (!text.empty() && !result_.tooManyErrors()) {
        std::string_view line = NextLine(text);
        ++lineNumber;
        // Comments are a plain table's; a dialect's lines above its header are skipped.
        line = Trimmed(dialect_ ? line : line.substr(0, line.find('#')));
        // Blank lines do not raise written. With headerLine 3 the first two written lines are
        // skipped and the third is the header; after it the count stays at 3 or more, so no row is
        // skipped here.
        if (line.empty() || (dialect_ && ++written < dialect_->headerLine)) {
            continue;
        }
        if (first) {
            first = false;
            if (dialect_ || IsHeaderLine(line)) {
                readHeader(lineNumber, line);
                // Rows are read only under a header without errors, so the code for named rows can
                // use the latitude and longitude columns without checking that they exist.
                if (result_.failed()) {
                    return;
                }
                // With a time column the collector has to wait: readTime makes it once the first
                // time cell shows what kind of time the table holds.
                if (columnOf(TableField::time) < 0) {
                    collector_.emplace(result_, false);
                }
                continue;
            }
            // Six numbers in datagram order, as the columns of a header would name them.
            for (int i = 0; i < kPoseFieldCount; ++i) {
                TableField field = i == 0   ? TableField::roll
                                   : i == 1 ? TableField::pitch
                                   : i == 2 ? TableField::heading
                                   : i == 3 ? TableField::latitude
                                   : i == 4 ? TableField::longitude
                                            : TableField::elevation;
                columns_.push_back(
                    {std::string(kPoseFieldNames[static_cast<std::size_t>(i)]), {field, 1, {}}});
            }
            result_.recording.hasRoll = result_.recording.hasPitch = result_.recording.hasHeading =
                true;
            // There is no continue on this path, because the line is itself the first row and is
            // read below.
            collector_.emplace(result_, false);
        }
        ++rows_;
        if (headed_) {
            readNamedRow(lineNumber, line);
        } else {
            readPlainRow(lineNumber, line);
        }
    }
    if (result_.tooManyErrors()) {
        result_.stoppedAtLimit();
        return;
    }
    if (rowsWithoutPosition_ > 0) {
        result_.warning(firstWithoutPosition_,
                        "skipped " + std::to_string(rowsWithoutPosition_) +
                            (rowsWithoutPosition_ == 1 ? " row" : " rows") +
                            " without a position, written before the GPS had a fix (the first "
                            "here)");
    }
    if (rows_ == 0) {
        if (headed_) {
            error(headerLine_,
                  "only a header line and no rows below it (a line without numbers is taken "
                  "as the header)");
        } else {
            error(0, "no poses in the file");
        }
        return;
    }
    // Rows were counted but left neither a pose nor an error, as when each of them was skipped for
    // want of a position.
    if (result_.recording.poses.empty() && !result_.failed()) {
        error(0, "no row has a position");
        return;
    }
    // There is no collector when the table has a time column but no row got as far as a time cell,
    // for example because a bad cell stands to its left.
    if (collector_) {
        collector_->finish(epochOfTimeZero_);
    }
    if (dialect_) {
        result_.recording.heightDatum = dialect_->heights;
    }
}

bool IsHeaderLine(std::string_view line) {
    std::vector<std::string_view> cells;
    SplitCells(line, SeparatorOf(line), cells);
    for (std::string_view cell : cells) {
        // A single cell of this kind makes the line a row, so a header with a bare number among
        // its names is not taken as one.
        if (LooksLikeNumber(cell) || HasDecimalComma(cell) || ParseTimeOfDay(cell) ||
            ParseIsoDateTime(cell)) {
            return false;
        }
    }
    return true;
}

ReadResult ReadTable(std::string_view text, const TableDialect* dialect) {
    // Avionics logs end in NUL padding.
    while (!text.empty() && text.back() == '\0') {
        text.remove_suffix(1);
    }
    ReadResult result;
    TableParser(result, dialect).run(text);
    return result;
}

}  // namespace posesend
