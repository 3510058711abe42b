#include "TableReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "AsciiText.h"
#include "TableCells.h"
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

struct Column {
    std::string name;  // as the header writes it
    ColumnName parsed;
};

enum class TimeKind { number, dateTime, timeOfDay, localDateAndTime };

class TableParser {
  public:
    TableParser(ReadResult& result, const TableDialect* dialect)
        : result_(result), dialect_(dialect) {}

    void run(std::string_view text);

  private:
    void error(int line, std::string message) { result_.error(line, std::move(message)); }
    int& columnOf(TableField field) { return columnOf_[static_cast<std::size_t>(field)]; }

    bool isHeader(std::string_view line);
    ColumnName nameOf(std::string_view name) const;
    void readHeader(int line, std::string_view text);
    void readPlainRow(int line, std::string_view text);
    void readNamedRow(int line, std::string_view text);
    std::optional<double> readValue(int line, std::string_view cell, const Column& column,
                                    bool plain);
    std::optional<double> readTime(int line, std::string_view cell, const Column& column);
    bool readPosition(int line, std::string_view cell, const Column& column, Pose& pose);

    ReadResult& result_;
    const TableDialect* dialect_;
    std::vector<std::string_view> cells_;
    bool headed_ = false;
    char separator_ = ' ';
    std::vector<Column> columns_;
    std::array<int, kTableFieldCount> columnOf_ = [] {
        std::array<int, kTableFieldCount> none{};
        none.fill(-1);
        return none;
    }();
    std::vector<std::size_t> usedColumns_;  // in file order, so the first problem is leftmost
    std::size_t usedWidth_ = 0;             // cells a row needs at least
    std::optional<TimeKind> timeKind_;
    std::optional<SampleCollector> collector_;
    std::optional<double> epochOfTimeZero_;
    int headerLine_ = 0;
    std::size_t rows_ = 0;
    std::uint64_t rowsWithoutPosition_ = 0;
    int firstWithoutPosition_ = 0;
};

// The separator a header line uses: a tab, else ";", else ",", else blanks.
char SeparatorOf(std::string_view header) {
    for (char separator : {'\t', ';', ','}) {
        if (header.find(separator) != std::string_view::npos) {
            return separator;
        }
    }
    return ' ';
}

bool TableParser::isHeader(std::string_view line) {
    return IsHeaderLine(line);
}

ColumnName TableParser::nameOf(std::string_view name) const {
    if (dialect_ == nullptr) {
        return ParseColumnName(name);
    }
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
                usedWidth_ = columns_.size() + 1;
            }
        }
        columns_.push_back(std::move(column));
    }
    for (TableField needed : {TableField::latitude, TableField::longitude, TableField::elevation}) {
        if (columnOf(needed) < 0) {
            error(line, std::string("the header names no ") + FieldName(needed) + " column");
        }
    }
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
        std::erase(usedColumns_, static_cast<std::size_t>(columnOf(TableField::heading)));
        columnOf(TableField::heading) = -1;
    }
    Recording& recording = result_.recording;
    recording.hasRoll = columnOf(TableField::roll) >= 0;
    recording.hasPitch = columnOf(TableField::pitch) >= 0;
    recording.hasHeading = columnOf(TableField::heading) >= 0;
}

std::optional<double> TableParser::readValue(int line, std::string_view cell, const Column& column,
                                             bool plain) {
    // Only an error needs the words, so they are not made for every good cell.
    auto label = [&] {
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
    double value = number.value * column.parsed.scale;
    if (!std::isfinite(value)) {
        error(line, label() + ": " + DescribeNumberProblem(cell, NumberStatus::notFinite));
        return std::nullopt;
    }
    TableField field = column.parsed.field;
    if ((field == TableField::latitude && std::abs(value) > 90) ||
        (field == TableField::longitude && std::abs(value) > 180)) {
        error(line, label() + ": " + std::string(cell.substr(0, 40)) + " is outside " +
                        (field == TableField::latitude ? "-90 to 90" : "-180 to 180"));
        return std::nullopt;
    }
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
    if (cell.empty()) {
        error(line, label() + " is empty");
        return std::nullopt;
    }
    if (!timeKind_) {
        DialectTime given = dialect_ ? dialect_->time : DialectTime::seconds;
        timeKind_ = given == DialectTime::localDateAndTime ? TimeKind::localDateAndTime
                    : dialect_ || LooksLikeNumber(cell)    ? TimeKind::number
                    : ParseIsoDateTime(cell)               ? TimeKind::dateTime
                    : ParseTimeOfDay(cell)                 ? TimeKind::timeOfDay
                                                           : TimeKind::number;
        collector_.emplace(result_, *timeKind_ == TimeKind::timeOfDay);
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
    Column latitude{column.name, {TableField::latitude, 1, {}}};
    Column longitude{column.name, {TableField::longitude, 1, {}}};
    std::optional<double> north = readValue(line, Trimmed(cell.substr(0, comma)), latitude, false);
    std::optional<double> east =
        north ? readValue(line, Trimmed(cell.substr(comma + 1)), longitude, false) : std::nullopt;
    pose.latitude = north.value_or(0);
    pose.longitude = east.value_or(0);
    return east.has_value();
}

void TableParser::readPlainRow(int line, std::string_view text) {
    std::size_t found = 0;
    std::string problem = SplitPlainFields(text, cells_, found);
    if (!problem.empty()) {
        error(line, problem);
        return;
    }
    if (found != kPoseFieldCount) {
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

void TableParser::readNamedRow(int line, std::string_view text) {
    // A row without the header's separator is split at blanks, as files without a header are.
    std::size_t found =
        SplitCells(text, text.find(separator_) == std::string_view::npos ? ' ' : separator_, cells_,
                   columns_.size() + 1);
    if (found != columns_.size() &&
        !(found >= usedWidth_ && separator_ != ' ' && found < columns_.size())) {
        std::string message = "found " + std::to_string(found) +
                              (found == 1 ? " field" : " fields") + ", the header on line " +
                              std::to_string(headerLine_) + " names " +
                              std::to_string(columns_.size());
        if (found == columns_.size() + 1 && cells_.back().empty()) {
            message += std::string(" (the row ends in a \"") + separator_ +
                       "\" that the header does not end in)";
        } else if (separator_ == ',' && found > columns_.size()) {
            message += " (a decimal comma splits a number in two: write numbers with a \".\")";
        }
        error(line, message);
        return;
    }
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
        switch (field) {
            case TableField::time:
                time = *value;
                break;
            case TableField::latitude:
                pose.latitude = *value;
                break;
            case TableField::longitude:
                pose.longitude = *value;
                break;
            case TableField::elevation:
                pose.elevation = *value;
                break;
            case TableField::heading:
                pose.heading =
                    dialect_ && dialect_->unknownHeading == *value ? kUnknownHeading : *value;
                break;
            case TableField::pitch:
                pose.pitch = *value;
                break;
            case TableField::roll:
                pose.roll = *value;
                break;
            case TableField::magneticVariation:
                variation = *value;
                break;
            default:
                break;
        }
    }
    if (variation != 0) {
        pose.heading = std::fmod(pose.heading + variation + 360, 360);
    }
    if (columnOf(TableField::time) >= 0) {
        if (dialect_ && dialect_->zeroElevationOnGround && pose.elevation == 0) {
            collector_->addOnGround(line, time, pose);
        } else {
            collector_->add(line, time, pose);
        }
    } else {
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
        if (line.empty() || (dialect_ && ++written < dialect_->headerLine)) {
            continue;
        }
        if (first) {
            first = false;
            if (dialect_ || isHeader(line)) {
                readHeader(lineNumber, line);
                if (result_.failed()) {
                    return;
                }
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
    if (result_.recording.poses.empty() && !result_.failed()) {
        error(0, "no row has a position");
        return;
    }
    if (collector_) {
        collector_->finish(epochOfTimeZero_);
    }
    if (dialect_) {
        result_.recording.heightDatum = dialect_->heights;
    }
}

}  // namespace

bool IsHeaderLine(std::string_view line) {
    std::vector<std::string_view> cells;
    SplitCells(line, SeparatorOf(line), cells);
    for (std::string_view cell : cells) {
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
