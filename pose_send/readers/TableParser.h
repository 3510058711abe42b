// The table reader's parser, in parts: the header (TableHeader.cpp), the cells of a named row
// (TableRows.cpp) and the lines of the text (TableReader.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ColumnNames.h"
#include "Recording.h"
#include "TableDialects.h"

namespace posesend {

// The separator a header line uses: a tab, else ";", else ",", else blanks.
char SeparatorOf(std::string_view header);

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

    ColumnName nameOf(std::string_view name) const;
    void readHeader(int line, std::string_view text);
    // The latitude and longitude columns, which a table needs, and the elevation's, which it
    // may lack.
    void requirePosition(int line);
    void readPlainRow(int line, std::string_view text);
    void readNamedRow(int line, std::string_view text);
    bool splitRow(int line, std::string_view text);
    void store(TableField field, double value, Pose& pose, double& time, double& variation) const;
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

}  // namespace posesend
