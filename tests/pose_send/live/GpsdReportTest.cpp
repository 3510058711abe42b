// gpsd's JSON reports as gpsd 3 writes them: TPV fixes of each mode and height, the other
// classes skipped, and lines that are bad, too long or too deep.
#include <gtest/gtest.h>

#include <string>

#include "GpsdReport.h"
#include "TimeText.h"

namespace posesend {
namespace {

TEST(GpsdReport, ReadsTpvFixes) {
    GpsdReport three = ReadGpsdReport(
        R"({"class":"TPV","device":"/dev/ttyACM0","mode":3,"time":"2025-06-01T10:20:30.500Z",)"
        R"("ept":0.005,"lat":47.260500000,"lon":11.350500000,"altHAE":652.100,)"
        R"("altMSL":605.300,"alt":605.300,"track":85.5,"speed":30.2,"climb":1.5})");
    ASSERT_EQ(three.kind, GpsdReport::Kind::fix) << three.problem;
    // Exact comparison is meant here: the trailing zeros of 47.260500000 do not change the number,
    // so text and literal must give the same double.
    EXPECT_EQ(three.fix.latitude, 47.2605);
    EXPECT_EQ(three.fix.longitude, 11.3505);
    // The report carries 652.1 above the ellipsoid and 605.3 above sea level. The sea level height
    // wins, and the datum says so.
    EXPECT_EQ(three.fix.height, 605.3);
    EXPECT_EQ(three.fix.datum, HeightDatum::seaLevel);
    EXPECT_EQ(three.fix.heading, 85.5);
    EXPECT_TRUE(three.timed);
    EXPECT_EQ(three.fix.stamp, ParseIsoDateTime("2025-06-01T10:20:30.5Z").value());

    struct Case {
        const char* what;
        std::string line;
        std::optional<double> height;
        HeightDatum datum;
    };
    // These lines show how the height is chosen: alt stands in where altMSL is absent, altHAE is
    // used when it is the sole height, and a mode 2 fix has no height even though it carries an
    // alt of 99. None of them has a time or a track, so the report must be untimed and the heading
    // empty, not zero.
    const Case cases[] = {
        {"an older gpsd's alt", R"({"class":"TPV","mode":3,"lat":1,"lon":2,"alt":12.5})", 12.5,
         HeightDatum::seaLevel},
        {"the ellipsoid alone", R"({"class":"TPV","mode":3,"lat":1,"lon":2,"altHAE":40})", 40,
         HeightDatum::ellipsoid},
        {"two dimensions", R"({"class":"TPV","mode":2,"lat":1,"lon":2,"alt":99})", std::nullopt,
         HeightDatum::seaLevel},
    };
    for (const Case& test : cases) {
        GpsdReport report = ReadGpsdReport(test.line);
        ASSERT_EQ(report.kind, GpsdReport::Kind::fix) << test.what;
        EXPECT_EQ(report.fix.height, test.height) << test.what;
        EXPECT_EQ(report.fix.datum, test.datum) << test.what;
        EXPECT_FALSE(report.timed) << test.what;
        EXPECT_FALSE(report.fix.heading) << test.what;
    }
}

TEST(GpsdReport, SkipsOtherClassesAndTellsNoFix) {
    GpsdReport version = ReadGpsdReport(
        R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})");
    EXPECT_EQ(version.kind, GpsdReport::Kind::other);
    EXPECT_EQ(version.name, "VERSION");
    EXPECT_EQ(ReadGpsdReport(R"({"class":"SKY","satellites":[{"PRN":1,"used":true}]})").kind,
              GpsdReport::Kind::other);
    // A position needs both a mode that promises it and its coordinates. Modes 0 and 1 have no
    // fix, mode 3 without a latitude has none either, and a position without a mode does not
    // count. All four are noFix and not bad, since the lines are well formed.
    for (const char* line :
         {R"({"class":"TPV","mode":1})", R"({"class":"TPV","mode":0})",
          R"({"class":"TPV","mode":3,"lon":2})", R"({"class":"TPV","lat":1,"lon":2})"}) {
        GpsdReport report = ReadGpsdReport(line);
        EXPECT_EQ(report.kind, GpsdReport::Kind::noFix) << line;
        EXPECT_EQ(report.problem, "a TPV report without a fix") << line;
    }
}

TEST(GpsdReport, RefusesBadLines) {
    // The object and nine arrays inside it make ten levels, above the limit of eight.
    std::string deep = R"({"class":"TPV","x":)" + std::string(9, '[') + std::string(9, ']') + "}";
    std::string deepInText =
        R"({"class":"TPV","mode":3,"lat":1,"lon":2,"alt":3,"x":")" + std::string(20, '[') + "\"}";
    // The text value alone fills the limit of 65536 bytes, so the 22 bytes around it push the line
    // over.
    std::string huge = R"({"class":"TPV","x":")" + std::string(kMaxGpsdReport, 'x') + "\"}";
    struct Case {
        const char* what;
        std::string line;
        std::string problem;
    };
    // Each line has one reason to be refused, and the problem is compared word for word, with
    // numbers shown to three decimals: 91 becomes 91.000. An array is refused even when the object
    // inside it would be a report. The longitude case uses mode 2, so that no height is needed.
    const Case cases[] = {
        {"not JSON", "$GPRMC,1,2,3", "a line that is not a JSON object"},
        {"cut short", R"({"class":"TPV","mode":3,"lat":)", "a line that is not a JSON object"},
        {"an array", R"([{"class":"TPV"}])", "a line that is not a JSON object"},
        {"no class", R"({"mode":3,"lat":1,"lon":2})", "a JSON object without a class"},
        {"too deep", deep, "a gpsd report nested deeper than 8"},
        {"too long", huge, "a gpsd report longer than 65536 bytes"},
        {"latitude out of range", R"({"class":"TPV","mode":3,"lat":91,"lon":2,"alt":3})",
         "a TPV report with a latitude of 91.000, outside -90 to 90"},
        {"longitude out of range", R"({"class":"TPV","mode":2,"lat":1,"lon":-181})",
         "a TPV report with a longitude of -181.000, outside -180 to 180"},
        {"a height far out", R"({"class":"TPV","mode":3,"lat":1,"lon":2,"altMSL":1e9})",
         "a TPV report with an elevation of 1000000000.000, outside -1000000 to 1000000"},
    };
    for (const Case& test : cases) {
        GpsdReport report = ReadGpsdReport(test.line);
        EXPECT_EQ(report.kind, GpsdReport::Kind::bad) << test.what;
        EXPECT_EQ(report.problem, test.problem) << test.what;
    }
    // Brackets inside a string nest nothing.
    EXPECT_EQ(ReadGpsdReport(deepInText).kind, GpsdReport::Kind::fix);
}

}  // namespace
}  // namespace posesend
