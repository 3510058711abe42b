/*
 * Checks that the ways of writing a table of poses all read as the same poses, and that a header
 * is taken only at the top. Both tests go through parseFlightText, which keeps just the poses of
 * the parsed recording.
 */
#include "FlightReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace posesend {

// Found by argument-dependent lookup, so it must sit in the namespace of Pose.
void PrintTo(const Pose& pose, std::ostream* out) {
    *out << formatPoseText(pose);
}

namespace {

// Passes the one name for both name arguments and drops everything else the reader returns.
std::vector<Pose> parseFlightText(std::string_view text, const std::string& name) {
    return parseFlight(text, name, name).recording.poses;
}

TEST(FlightFile, ReadsEveryLayoutOfPoseLines) {
    const Pose first{0, 0, 298, 37.6188, -122.375, 4};
    const Pose second{-2.5, 1, 270, 47.26, 11.35, 600};
    struct Case {
        const char* name;
        const char* text;
    };
    // Each text spells the same two poses, so the layout is all that differs. In the last case
    // 2.98e2 stands for 298 and -25e-1 for -2.5.
    const Case cases[] = {
        {"spaces", "0 0 298 37.6188 -122.375 4\n-2.5 1 270 47.26 11.35 600\n"},
        {"runs of blanks and tabs",
         "  0\t0   298 37.6188\t\t-122.375 4  \n-2.5 1 270 47.26 11.35 600"},
        {"commas", "0,0,298,37.6188,-122.375,4\n-2.5, 1 ,270 , 47.26,11.35,600\n"},
        {"header",
         "roll,pitch,heading,lat,lon,elev\n0,0,298,37.6188,-122.375,4\n"
         "-2.5,1,270,47.26,11.35,600\n"},
        {"comments and blank lines",
         "# recorded at SFO\n\n   \n# roll pitch heading\n"
         "0 0 298 37.6188 -122.375 4 # lined up\n\n"
         "-2.5 1 270 47.26 11.35 600\n#end"},
        {"header after comments",
         "# flight\nroll pitch heading lat lon elev\n"
         "0 0 298 37.6188 -122.375 4\n-2.5 1 270 47.26 11.35 600\n"},
        {"CRLF line ends",
         "roll,pitch,heading,lat,lon,elev\r\n0,0,298,37.6188,-122.375,4\r\n"
         "-2.5,1,270,47.26,11.35,600\r\n"},
        {"plus signs and exponents",
         "+0 0e0 2.98e2 37.6188 -122.375 +4.0\n"
         "-25e-1 1 270 47.26 11.35 6E2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseFlightText(c.text, "flight.csv"), (std::vector<Pose>{first, second}));
    }
}

TEST(FlightFile, OnlyTheFirstLineCanBeAHeader) {
    try {
        parseFlightText(
            "roll pitch heading lat lon elev\n1 2 3 4 5 6\nroll pitch heading lat lon elev\n",
            "f.txt");
        ADD_FAILURE() << "a second header was accepted";
    } catch (const PoseSendError& error) {
        EXPECT_STREQ(error.what(), "f.txt:3: column \"roll\": \"roll\" is not a number");
    }
}

}  // namespace
}  // namespace posesend
