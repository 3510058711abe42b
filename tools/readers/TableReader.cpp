#include "TableReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "TimeText.h"

namespace posesend {

namespace {

constexpr double kFoot = 0.3048;
constexpr double kRadian = 180 / 3.14159265358979323846;

struct Alias {
    std::string_view name;
    TableField field;
};
constexpr Alias kAliases[] = {
    {"time", TableField::time},
    {"t", TableField::time},
    {"timestamp", TableField::time},
    {"utc", TableField::time},
    {"seconds", TableField::time},
    {"lat", TableField::latitude},
    {"latitude", TableField::latitude},
    {"lon", TableField::longitude},
    {"lng", TableField::longitude},
    {"long", TableField::longitude},
    {"longitude", TableField::longitude},
    {"elev", TableField::elevation},
    {"elevation", TableField::elevation},
    {"alt", TableField::elevation},
    {"altitude", TableField::elevation},
    {"msl", TableField::elevation},
    {"heading", TableField::heading},
    {"hdg", TableField::heading},
    {"true_heading", TableField::heading},
    {"psi", TableField::heading},
    {"yaw", TableField::heading},
    {"pitch", TableField::pitch},
    {"theta", TableField::pitch},
    {"roll", TableField::roll},
    {"bank", TableField::roll},
    {"phi", TableField::roll},
};

enum class Dimension { length, angle, time };

struct Unit {
    std::string_view name;
    Dimension dimension;
    double scale;
};
constexpr Unit kUnits[] = {
    {"m", Dimension::length, 1},        {"meters", Dimension::length, 1},
    {"metres", Dimension::length, 1},   {"meter", Dimension::length, 1},
    {"metre", Dimension::length, 1},    {"ft", Dimension::length, kFoot},
    {"feet", Dimension::length, kFoot}, {"foot", Dimension::length, kFoot},
    {"deg", Dimension::angle, 1},       {"degrees", Dimension::angle, 1},
    {"degree", Dimension::angle, 1},    {"\xc2\xb0", Dimension::angle, 1},
    {"rad", Dimension::angle, kRadian}, {"radians", Dimension::angle, kRadian},
    {"s", Dimension::time, 1},          {"sec", Dimension::time, 1},
    {"seconds", Dimension::time, 1},    {"ms", Dimension::time, 1e-3},
    {"us", Dimension::time, 1e-6},      {"\xc2\xb5s", Dimension::time, 1e-6},
    {"min", Dimension::time, 60},       {"h", Dimension::time, 3600},
};

Dimension DimensionOf(TableField field) {
    switch (field) {
        case TableField::time:
            return Dimension::time;
        case TableField::elevation:
            return Dimension::length;
        default:
            return Dimension::angle;
    }
}

std::string Lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<TableField> AliasField(std::string_view name) {
    for (const Alias& alias : kAliases) {
        if (alias.name == name) {
            return alias.field;
        }
    }
    return std::nullopt;
}

const Unit* FindUnit(std::string_view name) {
    for (const Unit& unit : kUnits) {
        if (unit.name == name) {
            return &unit;
        }
    }
    return nullptr;
}

const char* FieldName(TableField field) {
    static constexpr std::array<const char*, 8> kNames = {
        "time", "latitude", "longitude", "elevation", "heading", "pitch", "roll", "unknown"};
    return kNames[static_cast<std::size_t>(field)];
}

// A number text of a line with blanks and a comma in it, "37,6188" inside "0 0 37,6188 4".
std::optional<std::string_view> DecimalCommaIn(std::string_view line) {
    // A comma does not end a word here, unlike in SplitPlainFields, so a number written with a
    // decimal comma stays whole and can be quoted in the message.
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

// Splits at single-character separators; blanks around each cell and double quotes around it
// are not part of it.
void SplitCells(std::string_view line, char separator, std::vector<std::string_view>& cells) {
    cells.clear();
    if (separator == ' ') {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
                ++i;
            }
            std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                ++i;
            }
            if (i > start) {
                cells.push_back(line.substr(start, i - start));
            }
        }
        return;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t end = line.find(separator, start);
        std::string_view cell = Trimmed(line.substr(start, end - start));
        if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
            cell = cell.substr(1, cell.size() - 2);
        }
        cells.push_back(cell);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
}

// Fields of a line without a header: blanks with at most one comma among them separate.
// Returns an error message, or an empty one.
std::string SplitPlainFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
    };
    skipBlanks();
    while (i < line.size()) {
        if (line[i] == ',') {
            return "field " + std::to_string(fields.size() + 1) + " is empty";
        }
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',') {
            ++i;
        }
        fields.push_back(line.substr(start, i - start));
        skipBlanks();
        if (i < line.size() && line[i] == ',') {
            ++i;
            skipBlanks();
            if (i == line.size()) {
                return "field " + std::to_string(fields.size() + 1) + " is empty";
            }
        }
    }
    return {};
}

// A column of the table, kept also when it is unknown and not read, so that an index into the
// columns is an index into a row's cells too.
struct Column {
    std::string name;  // as the header writes it
    ColumnName parsed;
};

enum class TimeKind { number, dateTime, timeOfDay };

class TableParser {
  public:
    explicit TableParser(ReadResult& result) : result_(result) {}

    void run(std::string_view text);

  private:
    void error(int line, std::string message) { result_.error(line, std::move(message)); }

    bool isHeader(std::string_view line);
    void readHeader(int line, std::string_view text);
    void readPlainRow(int line, std::string_view text);
    void readNamedRow(int line, std::string_view text);
    std::optional<double> readValue(int line, std::string_view cell, const Column& column,
                                    bool plain);
    std::optional<double> readTime(int line, std::string_view cell, const Column& column);

    ReadResult& result_;
    std::vector<std::string_view> cells_;
    bool headed_ = false;
    char separator_ = ' ';
    std::vector<Column> columns_;
    std::array<int, 7> columnOf_{-1, -1, -1, -1, -1, -1, -1};  // by TableField
    std::vector<std::size_t> usedColumns_;  // in file order, so the first problem is leftmost
    std::size_t usedWidth_ = 0;             // cells a row needs at least
    std::optional<TimeKind> timeKind_;
    std::optional<SampleCollector> collector_;
    std::optional<double> epochOfTimeZero_;
    int headerLine_ = 0;
    std::size_t rows_ = 0;
};

// The separator a header line uses: a tab, else ";", else ",", else blanks.
char SeparatorOf(std::string_view header) {
    // The order matters: a tab or ";" wins over a comma, so decimal commas or commas inside names
    // do not split a line that has a stronger separator.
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

void TableParser::readHeader(int line, std::string_view text) {
    headed_ = true;
    headerLine_ = line;
    separator_ = SeparatorOf(text);
    SplitCells(text, separator_, cells_);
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
        Column column{name, ParseColumnName(name)};
        if (!column.parsed.error.empty()) {
            error(line, "column " + Quoted(name) + ": " + column.parsed.error);
        } else if (column.parsed.field == TableField::unknown) {
            unknown += (unknown.empty() ? "" : ", ") + Quoted(name);
        } else {
            int& slot = columnOf_[static_cast<std::size_t>(column.parsed.field)];
            if (slot >= 0) {
                error(line, "columns " + Quoted(columns_[static_cast<std::size_t>(slot)].name) +
                                " and " + Quoted(name) + " are both the " +
                                FieldName(column.parsed.field));
            } else {
                slot = static_cast<int>(columns_.size());
                usedColumns_.push_back(columns_.size());
                usedWidth_ = columns_.size() + 1;
            }
        }
        columns_.push_back(std::move(column));
    }
    for (TableField needed : {TableField::latitude, TableField::longitude, TableField::elevation}) {
        if (columnOf_[static_cast<std::size_t>(needed)] < 0) {
            error(line, std::string("the header names no ") + FieldName(needed) + " column");
        }
    }
    if (!unknown.empty()) {
        result_.warning(line, "ignoring the columns it does not know: " + unknown);
    }
    Recording& recording = result_.recording;
    recording.hasRoll = columnOf_[static_cast<std::size_t>(TableField::roll)] >= 0;
    recording.hasPitch = columnOf_[static_cast<std::size_t>(TableField::pitch)] >= 0;
    recording.hasHeading = columnOf_[static_cast<std::size_t>(TableField::heading)] >= 0;
}

// Checks one cell and returns its value in metres, degrees or seconds, or reports the error and
// returns none. With `plain` set, `column` must be an element of columns_, because the label takes
// the field's number from its address.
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
    // Scaling can overflow a number that was finite as written, so the product is tested again.
    if (!std::isfinite(value)) {
        error(line, label() + ": " + DescribeNumberProblem(cell, NumberStatus::notFinite));
        return std::nullopt;
    }
    TableField field = column.parsed.field;
    // The limits themselves are valid: a latitude of 90 and a longitude of -180 pass. Other fields
    // have no range here.
    if ((field == TableField::latitude && std::abs(value) > 90) ||
        (field == TableField::longitude && std::abs(value) > 180)) {
        error(line, label() + ": " + std::string(cell.substr(0, 40)) + " is outside " +
                        (field == TableField::latitude ? "-90 to 90" : "-180 to 180"));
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
        timeKind_ = LooksLikeNumber(cell)    ? TimeKind::number
                    : ParseIsoDateTime(cell) ? TimeKind::dateTime
                    : ParseTimeOfDay(cell)   ? TimeKind::timeOfDay
                                             : TimeKind::number;
        collector_.emplace(result_, *timeKind_ == TimeKind::timeOfDay);
        if (*timeKind_ == TimeKind::dateTime) {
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
    }
    return std::nullopt;
}

void TableParser::readPlainRow(int line, std::string_view text) {
    std::string problem = SplitPlainFields(text, cells_);
    if (!problem.empty()) {
        error(line, problem);
        return;
    }
    if (cells_.size() != kPoseFieldCount) {
        if (std::optional<std::string_view> comma = DecimalCommaIn(text)) {
            error(line, DescribeNumberProblem(*comma, NumberStatus::notNumber));
        } else {
            error(line,
                  "expected 6 fields (roll pitch heading latitude longitude elevation), found " +
                      std::to_string(cells_.size()));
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
    SplitCells(text, text.find(separator_) == std::string_view::npos ? ' ' : separator_, cells_);
    if (cells_.size() != columns_.size() &&
        !(cells_.size() >= usedWidth_ && separator_ != ' ' && cells_.size() < columns_.size())) {
        std::string message = "found " + std::to_string(cells_.size()) +
                              (cells_.size() == 1 ? " field" : " fields") +
                              ", the header on line " + std::to_string(headerLine_) + " names " +
                              std::to_string(columns_.size());
        if (separator_ == ',' && cells_.size() > columns_.size()) {
            message += " (a decimal comma splits a number in two: write numbers with a \".\")";
        }
        error(line, message);
        return;
    }
    Pose pose;
    double time = 0;
    bool good = true;
    for (std::size_t index : usedColumns_) {
        const Column& column = columns_[index];
        std::string_view cell = cells_[index];
        TableField field = column.parsed.field;
        std::optional<double> value = field == TableField::time
                                          ? readTime(line, cell, column)
                                          : readValue(line, cell, column, false);
        if (!value) {
            good = false;
            break;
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
                pose.heading = *value;
                break;
            case TableField::pitch:
                pose.pitch = *value;
                break;
            case TableField::roll:
                pose.roll = *value;
                break;
            case TableField::unknown:
                break;
        }
    }
    if (!good) {
        return;
    }
    if (columnOf_[static_cast<std::size_t>(TableField::time)] >= 0) {
        collector_->add(line, time, pose);
    } else {
        collector_->addUntimed(pose);
    }
}

void TableParser::run(std::string_view text) {
    // One row a line at most: the rows are kept without growing their vectors.
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    result_.recording.poses.reserve(lines);
    result_.recording.times.reserve(lines);
    int lineNumber = 0;
    bool first = true;
    while (!text.empty() && !result_.tooManyErrors()) {
        // Lines end in LF, CR LF, or CR alone as old spreadsheets on the Mac write them.
        std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        std::size_t next = end == std::string_view::npos          ? text.size()
                           : text.substr(end).starts_with("\r\n") ? end + 2
                                                                  : end + 1;
        text.remove_prefix(next);
        ++lineNumber;
        line = Trimmed(line.substr(0, line.find('#')));
        if (line.empty()) {
            continue;
        }
        if (first) {
            first = false;
            if (isHeader(line)) {
                readHeader(lineNumber, line);
                if (result_.failed()) {
                    return;
                }
                if (columnOf_[static_cast<std::size_t>(TableField::time)] < 0) {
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
    if (collector_) {
        collector_->finish(epochOfTimeZero_);
    }
}

}  // namespace

ColumnName ParseColumnName(std::string_view written) {
    std::string name = Lowered(Trimmed(written));
    ColumnName result;
    std::string unitText;
    bool bracketed = false;
    if (std::size_t open = name.find_first_of("(["); open != std::string::npos) {
        char close = name[open] == '(' ? ')' : ']';
        if (name.back() != close) {
            return result;  // not "name (unit)": a column it does not know
        }
        unitText =
            std::string(Trimmed(std::string_view(name).substr(open + 1, name.size() - open - 2)));
        name = std::string(Trimmed(std::string_view(name).substr(0, open)));
        bracketed = true;
    }
    std::optional<TableField> field = AliasField(name);
    if (!field && !bracketed) {
        // "alt_ft": a suffix unit, only when the rest is a name and the suffix a unit.
        std::size_t underscore = name.rfind('_');
        if (underscore == std::string::npos) {
            return result;
        }
        field = AliasField(name.substr(0, underscore));
        const Unit* unit = FindUnit(name.substr(underscore + 1));
        if (!field || !unit || unit->dimension != DimensionOf(*field)) {
            return result;
        }
        result.field = *field;
        result.scale = unit->scale;
        return result;
    }
    if (!field) {
        return result;
    }
    result.field = *field;
    if (bracketed) {
        // "Time (UTC)" says the zone, "Altitude (ft MSL)" the reference: neither is a unit.
        if (*field == TableField::time && (unitText == "utc" || unitText == "gmt")) {
            return result;
        }
        for (std::string_view reference : {" msl", " amsl"}) {
            if (*field == TableField::elevation && unitText.ends_with(reference)) {
                unitText.resize(unitText.size() - reference.size());
            }
        }
        const Unit* unit = FindUnit(unitText);
        if (unit == nullptr) {
            result.error = "unknown unit " + Quoted(unitText);
        } else if (unit->dimension != DimensionOf(*field)) {
            result.error = "the unit " + Quoted(unitText) + " is not one for " + FieldName(*field);
        } else {
            result.scale = unit->scale;
        }
    }
    return result;
}

// One cell that reads as a number, a date or a time is enough to make the line data, so
// "lat,lon,alt" is a header and "lat,47.26,alt" is not. The decimal comma test is for lines split
// at ";" or a tab, where "47,26" stays one cell.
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

ReadResult ReadTable(std::string_view text) {
    ReadResult result;
    TableParser(result).run(text);
    return result;
}

}  // namespace posesend
