// What a table's header names: the field of each column and the unit it is written in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace posesend {

inline constexpr double kFoot = 0.3048;  // metres

// The fields a column can hold. After `roll` come those only some table dialects write.
enum class TableField {
    time,
    latitude,
    longitude,
    elevation,
    heading,
    pitch,
    roll,
    position,           // "latitude,longitude" in one cell
    date,               // a local date, with a time of day and a UTC offset beside it
    utcOffset,          // "-07:00": local time minus UTC
    magneticVariation,  // degrees east; the heading column is then magnetic
    unknown,
};
inline constexpr std::size_t kTableFieldCount = static_cast<std::size_t>(TableField::unknown) + 1;

// "elevation" for TableField::elevation, as messages name the fields.
const char* FieldName(TableField field);

// How a header names one column: the field it is and the factor to metres, degrees or seconds.
// An error message instead when the name carries a unit that is unknown or wrong for the field.
struct ColumnName {
    TableField field = TableField::unknown;
    double scale = 1;
    std::string error;
};

ColumnName ParseColumnName(std::string_view name);

}  // namespace posesend
