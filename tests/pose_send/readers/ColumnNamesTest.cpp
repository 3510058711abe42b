// A table's header names: a field by any of its usual names, in any case, with its unit in
// brackets or after an underscore; a unit that is unknown or of the wrong kind is an error, and
// anything else a column the reader does not know.
#include "ColumnNames.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace posesend {
namespace {

TEST(ColumnNames, NamesAndUnitsInEveryWayTablesWriteThem) {
    struct Case {
        const char* written;
        TableField field;
        double scale;
    };
    const Case cases[] = {
        {"lat", TableField::latitude, 1},
        {"  LONGITUDE ", TableField::longitude, 1},
        {"Lng", TableField::longitude, 1},
        {"alt (ft)", TableField::elevation, kFoot},
        {"Altitude (ft MSL)", TableField::elevation, kFoot},
        {"ELEV [m]", TableField::elevation, 1},
        {"alt_ft", TableField::elevation, kFoot},
        {"hdg_rad", TableField::heading, 180 / std::numbers::pi},
        {"bank (\xc2\xb0)", TableField::roll, 1},
        {"theta", TableField::pitch, 1},
        {"time (ms)", TableField::time, 1e-3},
        {"t_min", TableField::time, 60},
        {"Time (UTC)", TableField::time, 1},  // a zone, not a unit
        // Not a field: ignored, not refused.
        {"speed", TableField::unknown, 1},
        {"alt_agl", TableField::unknown, 1},
        {"alt_deg", TableField::unknown, 1},  // a suffix of the wrong kind is part of a name
        {"alt (ft", TableField::unknown, 1},
        {"", TableField::unknown, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ColumnName name = ParseColumnName(c.written);
        EXPECT_EQ(name.field, c.field);
        EXPECT_DOUBLE_EQ(name.scale, c.scale);
        EXPECT_EQ(name.error, "");
    }
}

TEST(ColumnNames, AUnitInBracketsMustBeKnownAndFitTheField) {
    struct Case {
        const char* written;
        const char* error;
    };
    const Case cases[] = {
        {"alt (furlongs)", "unknown unit \"furlongs\""},
        {"lat (ft)", "the unit \"ft\" is not one for latitude"},
        {"time [deg]", "the unit \"deg\" is not one for time"},
        {"Elevation ()", "unknown unit \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(ParseColumnName(c.written).error, c.error);
    }
    EXPECT_STREQ(FieldName(TableField::utcOffset), "UTC offset");
    EXPECT_STREQ(FieldName(TableField::magneticVariation), "magnetic variation");
}

}  // namespace
}  // namespace posesend
