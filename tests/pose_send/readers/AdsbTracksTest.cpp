// What the ADS-B readers share: the heights chosen once per track, --aircraft and the listing
// of a file's aircraft.
#include "AdsbTracks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsbFixtures.h"
#include "InputLimits.h"

namespace posesend {
namespace {

using namespace testing_flights;

// Each case wraps a few trace entries with Trace, parses them as one aircraft's flight and checks
// the one datum given to the whole track, the height of each kept row and the exact warnings.
TEST(AdsbHeights, OneKindForTheWholeTrack) {
    struct Case {
        const char* what;
        std::string entries;
        HeightDatum datum;
        std::vector<double> feet;
        std::string warning;
    };
    // In an entry the fourth value is the altitude in feet, or "ground", and the eleventh the
    // geometric altitude, null or absent where there is none. The first case so expects 1100 and
    // 1200 from the eleventh values, while in the second a single null puts all three rows on the
    // fourth: 1000, 1100, 1200.
    const Case cases[] = {
        {"geometric on every airborne fix",
         "[0,48,11,\"ground\",0,90,0,0,null,\"adsb\",null],\n"
         "[1,48,11.001,1000,0,90,0,0,null,\"adsb\",1100],\n"
         "[2,48,11.002,1100,0,90,0,0,null,\"adsb\",1200]",
         HeightDatum::ellipsoid,
         {1100, 1100, 1200},
         ""},
        {"one airborne fix without it: barometric for all",
         "[0,48,11,1000,0,90,0,0,null,\"adsb\",1100],\n"
         "[1,48,11.001,1100,0,90,0,0,null,\"adsb\",null],\n"
         "[2,48,11.002,1200,0,90,0,0,null,\"adsb\",1300]",
         HeightDatum::pressure,
         {1000, 1100, 1200},
         ""},
        {"flag 8: the altitude itself is geometric",
         "[0,48,11,1000,0,90,8,0,null],\n[1,48,11.001,1100,0,90,8,0,null]",
         HeightDatum::ellipsoid,
         {1000, 1100},
         ""},
        {"geometric only, on some fixes: those without it dropped",
         "[0,48,11,null,0,90,0,0,null,\"adsb\",1100],\n"
         "[1,48,11.001,null,0,90,0,0,null,\"adsb\",null],\n"
         "[2,48,11.002,null,0,90,0,0,null,\"adsb\",1300]",
         HeightDatum::ellipsoid,
         {1100, 1300},
         "t.json:3: skipped 1 airborne position without a geometric altitude (the first here), "
         "as the track's heights are geometric"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedFlight flight = ParseFlight(Trace(c.entries), "t.json", "t.json");
        EXPECT_EQ(flight.recording.heightDatum, c.datum);
        std::vector<double> metres;
        // EXPECT_EQ compares doubles exactly, so the expected metres come from a multiplication by
        // kFoot and are not written out rounded.
        for (double feet : c.feet) {
            metres.push_back(feet * kFoot);
        }
        std::vector<double> elevations = Column(flight.recording, &Pose::elevation);
        // groundRows holds row indexes, just 0 in the first case, so elevations[0] is overwritten
        // with metres[0] and the comparison below checks the airborne rows alone.
        for (std::size_t row : flight.recording.groundRows) {
            elevations[row] = metres[row];  // a placeholder until the heights stage
        }
        EXPECT_EQ(elevations, metres);
        // No warning is an empty list, not a list of one empty string.
        EXPECT_EQ(flight.warnings, c.warning.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{c.warning});
    }
}

TEST(AdsbAircraft, SeveralWithoutAircraftListsTheTenWithMostPositions) {
    EXPECT_EQ(Refusal(fixtureText("sbs1-two-aircraft.sbs"), "log.sbs"),
              "log.sbs: 2 aircraft in the file: choose one with --aircraft ADDRESS or "
              "--aircraft CALLSIGN\n"
              "  address  callsign  positions\n"
              "  4ca2d1   RYR12AB           3\n"
              "  406b3c   BAW123            2");

    // Twelve aircraft, the n-th with n positions: the ten with most, most first.
    std::string log;
    // The log runs from the fewest positions to the most, so a listing in the file's order would
    // fail. No line carries a callsign, hence the "-" in the listing, and the address written as
    // A0000C must be listed as a0000c.
    for (int n = 1; n <= 12; ++n) {
        for (int i = 0; i < n; ++i) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "MSG,3,1,1,%06X,1,2024/05/01,12:00:%02d.000,,,,1000,,,48.%d,11,,,,,,0\n",
                          0xa00000 + n, i, i);
            log += line;
        }
    }
    std::string listing = Refusal(log, "many.sbs");
    EXPECT_NE(listing.find("many.sbs: 12 aircraft in the file"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\n  a0000c   -                12\n  a0000b   -                11\n"),
              std::string::npos)
        << listing;
    // Twelve positions down to three make ten lines, a0000c to a00003; a00002 and a00001 are the
    // "2 more".
    EXPECT_NE(listing.find("\n  a00003   -                 3\n  and 2 more"), std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("a00002"), std::string::npos) << listing;

    EXPECT_EQ(Refusal(fixtureText("sbs1-two-aircraft.sbs"), "log.sbs", "EZY1"),
              "log.sbs: --aircraft EZY1: no aircraft in the file has that address or callsign; "
              "it has\n"
              "  address  callsign  positions\n"
              "  4ca2d1   RYR12AB           3\n"
              "  406b3c   BAW123            2");
    // A file that is not ADS-B refuses the option and does not ignore it.
    EXPECT_EQ(Refusal(fixtureText("gpx-1.1.gpx"), "track.gpx", "4ca2d1"),
              "track.gpx: --aircraft picks an aircraft of an ADS-B file (a readsb trace, "
              "OpenSky state vectors, an SBS-1 log); this file is none");
}

TEST(AdsbAircraft, SixHexDigitsAreAnAddressFirstThenACallsign) {
    // "ABCDEF" is one aircraft's callsign and another's address: the address wins; a callsign
    // that is no address is found as a callsign.
    const std::string log =
        "MSG,1,1,1,ABCDEF,1,2024/05/01,12:00:00.000,,,OTHER,,,,,,,,,,,0\n"
        "MSG,3,1,1,ABCDEF,1,2024/05/01,12:00:01.000,,,,1000,,,48,11,,,,,,0\n"
        "MSG,1,1,1,123456,1,2024/05/01,12:00:00.000,,,ABCDEF,,,,,,,,,,,0\n"
        "MSG,3,1,1,123456,1,2024/05/01,12:00:01.000,,,,2000,,,49,12,,,,,,0\n";
    // The latitude tells which aircraft was chosen: 48 is the address ABCDEF, 49 the callsign
    // ABCDEF of 123456. Lower case must match too.
    EXPECT_EQ(ParseFlight(log, "l.sbs", "", std::nullopt, "abcdef").recording.poses[0].latitude,
              48);
    // The callsign is OTHER in the log, so callsigns match in any case as well.
    EXPECT_EQ(ParseFlight(log, "l.sbs", "", std::nullopt, "Other").recording.poses[0].latitude, 48);
    EXPECT_EQ(ParseFlight(log, "l.sbs", "", std::nullopt, "123456").recording.poses[0].latitude,
              49);
}

}  // namespace
}  // namespace posesend
