// OpenSky state vectors: timed by their last position update, an aircraft picked by its
// address or callsign, and the bad files each refused by its line.
#include "OpenSkyReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsbFixtures.h"

namespace posesend {
namespace {

using namespace testing_flights;

TEST(OpenSkyReader, TimedByLastPositionUpdateAndChosenByAddressOrCallsign) {
    // The address is asked for in capitals while the warning below names it 3c6dd4: the choice
    // ignores case, and the reader reports the address in lower case.
    LoadedFlight flight = Load("opensky-state-vectors.csv", "3C6DD4");
    EXPECT_EQ(flight.format, Format("OpenSky"));
    const Recording& recording = flight.recording;
    // The row at 1714564820 repeats the position of 1714564809.75: no new fix.
    EXPECT_EQ(recording.times, (std::vector<double>{0, 10.25, 30}));
    // Times count from the first fix: 1714564799.5 plus 10.25 gives the 1714564809.75 named above,
    // and plus 30 gives the last fix at 1714564829.5.
    EXPECT_EQ(*recording.startEpoch, 1714564799.5);
    EXPECT_EQ(recording.groundRows, (std::vector<std::size_t>{0}));
    EXPECT_EQ(recording.heightDatum, HeightDatum::ellipsoid);
    EXPECT_EQ(recording.poses[1].elevation, 502.9);
    EXPECT_EQ(recording.poses[2].elevation, 807.7);
    EXPECT_EQ(Column(recording, &Pose::heading), (std::vector<double>{263, 263.5, 262}));
    // The whole list is compared, so one warning too many fails the test just as a missing one
    // does.
    EXPECT_EQ(flight.warnings,
              (std::vector<std::string>{
                  "opensky-state-vectors.csv: skipped 1 row of 3c6dd4 whose lastposupdate repeats "
                  "the row before's: no new fix",
              }));

    // By callsign in any case; its first row has no position yet.
    for (const char* callsign : {"RYR12AB", "ryr12ab"}) {
        SCOPED_TRACE(callsign);
        const Recording other = Load("opensky-state-vectors.csv", callsign).recording;
        // The row without a position does not start the clock: time 0 is the first row that has
        // one.
        EXPECT_EQ(other.times, (std::vector<double>{0, 10}));
        EXPECT_EQ(Column(other, &Pose::latitude), (std::vector<double>{53.4, 53.401}));
        EXPECT_EQ(Column(other, &Pose::elevation), (std::vector<double>{10713.7, 10715.7}));
        // Unlike a repeated position, a row that has none yet is left out without a warning.
        EXPECT_TRUE(Load("opensky-state-vectors.csv", callsign).warnings.empty());
    }
}

TEST(OpenSkyReader, BadFilesAreRefusedByTheirLine) {
    const std::string opensky =
        "time,icao24,lat,lon,velocity,heading,vertrate,callsign,onground,alert,spi,squawk,"
        "baroaltitude,geoaltitude,lastposupdate,lastcontact\n";
    const std::string good = "1,3c6dd4,48,11,1,90,0,DLH9AB,False,False,False,1000,100,110,1,1\n";
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    // The first header holds just time, icao24, lat and lastposupdate and is still taken for
    // OpenSky. The message lists the missing columns the reader needs and leaves out velocity or
    // squawk, which it does without. The other cases spoil one cell of a row, except the short
    // row, which is refused for its 4 cells against the header's 16.
    const Case cases[] = {
        {"s.csv", "time,icao24,lat,lastposupdate\n1,3c6dd4,48,1\n",
         "s.csv:1: the OpenSky header has no column lon, heading, callsign, onground, "
         "baroaltitude, geoaltitude"},
        {"s.csv",
         opensky + good + "2,3c6dd4,4x8,11,1,90,0,DLH9AB,False,False,False,1000,100,110,2,2\n",
         "s.csv:3: lat: \"4x8\" is not a number"},
        {"s.csv", opensky + "2,3c6dd4,48,11\n", "s.csv:2: a row of 4 cells under a header of 16"},
        {"s.csv", opensky + "2,3c6dz4,48,11,1,90,0,DLH9AB,False,False,False,1000,100,110,2,2\n",
         "s.csv:2: icao24: \"3c6dz4\" is not six hex digits"},
        {"s.csv", opensky + "2,3c6dd4,48,11,1,90,0,DLH9AB,maybe,False,False,1000,100,110,2,2\n",
         "s.csv:2: onground: \"maybe\" is not true or false"},
        {"s.csv", opensky + "2,3c6dd4,48,191,1,90,0,DLH9AB,False,False,False,1000,100,110,2,2\n",
         "s.csv:2: the position 48, 191 is off the globe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Refusal(c.bytes, c.name), c.message);
    }
}

}  // namespace
}  // namespace posesend
