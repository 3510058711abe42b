/*
 * Turns a column's header, such as "Altitude (ft)" or "alt_ft", into a field and the factor that
 * brings its cells to metres, degrees or seconds. The header is trimmed and lowered, then its name
 * and unit are looked up in two fixed tables, and the unit must suit the field's dimension. After
 * a known name, a wrong unit in brackets is an error, while a wrong suffix merely leaves the
 * column unknown, since an underscore may be part of any name.
 */
#include "ColumnNames.h"

#include <array>
#include <optional>

#include "AsciiText.h"
#include "PoseText.h"

namespace posesend {

namespace {

// Degrees in one radian, about 57.3, so a cell of 0.5 rad becomes about 28.65 degrees.
constexpr double kRadian = 180 / 3.14159265358979323846;

// Names are compared exactly with a lowered header, so an entry with a capital would never match.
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

// `scale` multiplies the cell: 1000 ft becomes 304.8 m, and 250 ms becomes 0.25 s.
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

// The default stands for latitude, longitude, heading, pitch and roll. Other fields don't get
// here, as kAliases has no names for them; one added there that is not an angle needs its own
// case.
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

std::optional<TableField> AliasField(std::string_view name) {
    for (const Alias& alias : kAliases) {
        if (alias.name == name) {
            return alias.field;
        }
    }
    return std::nullopt;
}

// The pointer is into the constant table, so it stays valid; null means no such unit.
const Unit* FindUnit(std::string_view name) {
    for (const Unit& unit : kUnits) {
        if (unit.name == name) {
            return &unit;
        }
    }
    return nullptr;
}

}  // namespace

const char* FieldName(TableField field) {
    // Indexed by the enum's value, so the order must follow TableField. A name left out at the end
    // would compile and leave a null pointer.
    static constexpr std::array<const char*, kTableFieldCount> kNames = {
        "time",     "latitude", "longitude",  "elevation",          "heading", "pitch", "roll",
        "position", "date",     "UTC offset", "magnetic variation", "unknown"};
    return kNames[static_cast<std::size_t>(field)];
}

ColumnName ParseColumnName(std::string_view written) {
    std::string name = Lowered(Trimmed(written));
    ColumnName result;
    std::string unitText;
    bool bracketed = false;
    if (std::size_t open = name.find_first_of("(["); open != std::string::npos) {
        char close = name[open] == '(' ? ')' : ']';
        // A bracket was found, so the name is not empty and back() is valid.
        if (name.back() != close) {
            return result;  // not "name (unit)": a column it does not know
        }
        // For "altitude (ft)" the bracket is at 9 of 13 characters, so 13 - 9 - 2 = 2 characters,
        // "ft", are taken. This has to come before `name` is cut, which drops the unit.
        unitText =
            std::string(Trimmed(std::string_view(name).substr(open + 1, name.size() - open - 2)));
        name = std::string(Trimmed(std::string_view(name).substr(0, open)));
        bracketed = true;
    }
    // The whole name is tried before any split, so "true_heading" is found as it stands.
    std::optional<TableField> field = AliasField(name);
    if (!field && !bracketed) {
        // "alt_ft": a suffix unit, only when the rest is a name and the suffix a unit.
        std::size_t underscore = name.rfind('_');
        if (underscore == std::string::npos) {
            return result;
        }
        field = AliasField(name.substr(0, underscore));
        const Unit* unit = FindUnit(name.substr(underscore + 1));
        // "time_ms" passes with a scale of 0.001; "lat_ft" has a known name and unit, but a length
        // is no angle, so the column stays unknown.
        if (!field || !unit || unit->dimension != DimensionOf(*field)) {
            return result;
        }
        result.field = *field;
        result.scale = unit->scale;
        return result;
    }
    // An unknown name ends here before its unit is looked at, so "Speed (kts)" is no error.
    if (!field) {
        return result;
    }
    result.field = *field;
    if (bracketed) {
        // "Time (UTC)" says the zone, "Altitude (ft MSL)" the reference: neither is a unit.
        if (*field == TableField::time && (unitText == "utc" || unitText == "gmt")) {
            return result;
        }
        // The leading blank matters: "ft amsl" does not end in " msl", so it is cut once, by "
        // amsl", to "ft".
        for (std::string_view reference : {" msl", " amsl"}) {
            if (*field == TableField::elevation && unitText.ends_with(reference)) {
                unitText.resize(unitText.size() - reference.size());
            }
        }
        const Unit* unit = FindUnit(unitText);
        // Empty brackets land here too, as no unit has an empty name. The field stays set beside
        // the error.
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

}  // namespace posesend
