// The replay of recorded flights at sea level: each height datum, and the ADS-B tracks.
#include "PoseSendProcess.h"

namespace posesend_process {
namespace {

// At 47.25° N 11.25° E, a point of the EGM96 grid, sea level lies 48.5676 m above the
// ellipsoid. Each log's first fix is 1000 m on its GPS altitude and 990 m on its pressure
// altitude.
TEST(PoseSendReplay, HeightsReachTheSimulatorAboveSeaLevel) {
    constexpr double kGeoid = 48.5676155090332;
    // Pressure altitude assumes 1013.25 hPa at sea level, so it reads low when the QNH is higher.
    // Here k is about 0.99813, and 990 m becomes 988.15 + 82.76, about 1070.9 m.
    const double k = std::pow(1013.25 / 1023.25, 0.190263);
    const double atQnh = k * 990 + 44330.8 * (1 - k);
    std::string directory = makeTempDirectory();
    // After the position, 4715.000 minutes north being 47.25°, come the pressure altitude 00990
    // and the GPS altitude 01000. They differ so that the elevation sent tells which of the two
    // was used.
    const std::string fixes =
        "B1200004715000N01115000EA0099001000\r\n"
        "B1200014715000N01115000EA0099001000\r\n";
    // The altitude header goes between the date and the fixes, so the logs of the cases differ in
    // nothing else.
    auto igc = [&](const std::string& header) {
        return "AXXXTST\r\nHFDTE010524\r\n" + header + fixes;
    };
    const std::string gpx =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
        "<trkpt lat=\"47.25\" lon=\"11.25\"><ele>1000</ele><time>2024-05-01T12:00:00Z</time>"
        "</trkpt>\n</trkseg></trk></gpx>\n";
    // The elevation is the sixth number of the datagram. err has a default, so only the case that
    // expects the warning sets it.
    struct Case {
        const char* file;
        std::string text;
        std::vector<std::string> options;
        double elevation;
        std::string summary;
        std::string err = "";
    };
    // stderr is compared whole, so the text has to carry the path of the very file the case
    // writes.
    const std::string assumed =
        "pose-send: warning: " + directory +
        "/log.igc: no HFALGALTGPS header: GPS altitude taken as above the ellipsoid (the IGC "
        "rule); --heights sea if the logger wrote sea level\n";
    // A height above the ellipsoid loses the geoid: 1000 - 48.5676 = 951.4324 m, and 953.9324 m
    // with 2.5 m added. The offset comes after the QNH conversion: 1070.9 - 10 is about 1060.9 m.
    const Case cases[] = {
        {"log.igc",
         igc(""),
         {},
         1000 - kGeoid,
         "heights: ellipsoidal, to sea level with EGM96",
         assumed},
        {"log.igc", igc("HFALGALTGPS:GEO\r\n"), {}, 1000, "heights: above sea level, as written"},
        {"log.igc",
         igc(""),
         {"--heights", "sea"},
         1000,
         "heights: above sea level (--heights), as written"},
        {"log.igc",
         igc("HFALGALTGPS:NIL\r\n"),
         {},
         990,
         "heights: pressure altitude, as written (no --qnh)"},
        {"log.igc",
         igc("HFALGALTGPS:NIL\r\n"),
         {"--qnh", "1023.25", "--elevation-offset", "-10"},
         atQnh - 10,
         "heights: pressure altitude, to sea level with QNH 1023.25 hPa, -10 m added"},
        {"log.igc",
         igc("HFALG:ELL\r\n"),
         {"--elevation-offset", "2.5"},
         1000 - kGeoid + 2.5,
         "heights: ellipsoidal, to sea level with EGM96, 2.5 m added"},
        {"phone.gpx",
         gpx,
         {"--heights", "ellipsoid"},
         1000 - kGeoid,
         "heights: ellipsoidal (--heights), to sea level with EGM96"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        std::string path = writeFile(directory, c.file, c.text);
        Receiver receiver;
        // With --count 1 the one datagram is the first fix, so no interpolation enters the height.
        std::vector<std::string> arguments = {
            "--to", receiver.destination(), "--file", path, "--count", "1"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        Finished finished = runPoseSend(arguments);
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_EQ(finished.err, c.err);
        std::size_t end = finished.out.find('\n');
        // Takes what follows the last "; " of the first output line. substr runs on to the end of
        // the output, so any further line would fail the comparison too.
        EXPECT_EQ(finished.out.substr(finished.out.rfind("; ", end) + 2), c.summary + "\n");
        std::optional<std::string> datagram = receiver.receive();
        ASSERT_TRUE(datagram);
        EXPECT_NEAR(readDatagram(*datagram)[5], c.elevation, 1e-6) << *datagram;
    }
}

// Each track flies east for one second over 47.25° N 11.25° E (where sea level lies 48.5676 m
// above the ellipsoid), beside another aircraft where the file has several.
TEST(PoseSendReplay, AdsbTracksPlayAtTheirOwnSpeedAtSeaLevelWithTheirTrackAndRoll) {
    constexpr double kGeoid = 48.5676155090332;
    // The trace and the SBS messages give altitudes in feet: 3200 ft is 975.36 m.
    constexpr double kFoot = 0.3048;
    const double k = std::pow(1013.25 / 1023.25, 0.190263);
    std::string directory = makeTempDirectory();
    // The number after "adsb_icao" is the height above the ellipsoid, the fourth in a row the
    // pressure altitude. The row at 0.7 s is flagged 1 and has a roll of 40 where the others have
    // -15; the roll check on each pose fails if that value is played.
    const std::string trace =
        "{\"icao\":\"3c6dd4\",\"timestamp\":1714564800,\"trace\":[\n"
        "[0,47.25,11.25,2900,300,90,0,0,null,\"adsb_icao\",3000,0,280,-15],\n"
        "[0.5,47.25,11.2502,2950,300,90,0,0,null,\"adsb_icao\",3100,0,280,-15],\n"
        "[0.7,47.25,11.2503,2960,300,90,1,0,null,\"adsb_icao\",3150,0,280,40],\n"
        "[1,47.25,11.2504,3000,300,90,0,0,null,\"adsb_icao\",3200,0,280,-15]]}\n";
    // The row's own time is half a second later than its position's time, update. The geoaltitude
    // cell is left empty, so pressure altitude is the only height to use.
    auto state = [](const char* address, const char* callsign, double update, double longitude,
                    double baro) {
        char row[200];
        std::snprintf(row, sizeof row,
                      "%.1f,%s,47.25,%.4f,150,90,0,%s,False,False,False,1000,%g,,%.1f,%.1f\n",
                      update + 0.5, address, longitude, callsign, baro, update, update + 0.5);
        return std::string(row);
    };
    // Two aircraft alternate, and the repeated row has the same position time, 100.5. The other
    // aircraft ends at longitude 11.3 and 600 m, so mixing the two would show in the last pose.
    const std::string opensky =
        "time,icao24,lat,lon,velocity,heading,vertrate,callsign,onground,alert,spi,squawk,"
        "baroaltitude,geoaltitude,lastposupdate,lastcontact\n" +
        state("3c6dd4", "DLH9AB", 100, 11.2, 500) + state("4ca2d1", "RYR12AB", 100, 11.25, 1000) +
        state("4ca2d1", "RYR12AB", 100.5, 11.2502, 1050) +
        state("4ca2d1", "RYR12AB", 100.5, 11.2502, 1050) +  // no new fix
        state("3c6dd4", "DLH9AB", 101, 11.3, 600) + state("4ca2d1", "RYR12AB", 101, 11.2504, 1100);
    // Writes the date and time twice, as the generated and the logged stamp; rest starts at the
    // callsign field.
    auto msg = [](int type, const char* address, const char* time, const char* rest) {
        return std::string("MSG,") + std::to_string(type) + ",1,1," + address + ",1,2024/05/01," +
               time + ",2024/05/01," + time + "," + rest + "\r\n";
    };
    // The velocity message stands first although it is stamped 0.1 s after the first position, and
    // it is the only one for 4CA2D1. The address is in capitals here and in small letters in the
    // --aircraft option.
    const std::string sbs = msg(4, "4CA2D1", "12:00:00.100", ",,300,90.0,,,,,0,0,0,0") +
                            msg(3, "4CA2D1", "12:00:00.000", ",3000,,,47.25,11.25,,,0,0,0,0") +
                            msg(3, "406B3C", "12:00:00.200", ",9000,,,51.47,-0.45,,,0,0,0,0") +
                            msg(3, "4CA2D1", "12:00:00.500", ",3100,,,47.25,11.2502,,,0,0,0,0") +
                            msg(3, "406B3C", "12:00:00.700", ",9000,,,51.47,-0.44,,,0,0,0,0") +
                            msg(3, "4CA2D1", "12:00:01.000", ",3200,,,47.25,11.2504,,,0,0,0,0");
    struct Case {
        const char* file;
        std::string bytes;
        std::vector<std::string> options;
        double elevation;  // at the end
        double roll;
        std::string summary;
    };
    // The ends expected are 975.36 - 48.57 = 926.79 m, about 1180.7 m for 1100 m at QNH 1023.25,
    // and 975.36 m unconverted. The first file holds gzip data under a .json name.
    const Case cases[] = {
        {"trace_full_3c6dd4.json",
         posesend::testing_flights::Gzipped(trace),
         {},
         3200 * kFoot - kGeoid,
         -15,
         "heights: ellipsoidal, to sea level with EGM96"},
        {"states.csv",
         opensky,
         {"--aircraft", "RYR12AB", "--qnh", "1023.25"},
         k * 1100 + 44330.8 * (1 - k),
         0,
         "heights: pressure altitude, to sea level with QNH 1023.25 hPa"},
        {"adsb.sbs",
         sbs,
         {"--aircraft", "4ca2d1"},
         3200 * kFoot,
         0,
         "heights: pressure altitude, as written (no --qnh)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = writeFile(directory, c.file, c.bytes);
        Receiver receiver;
        Launch launch;
        // 1.8 s outlasts the one-second recording, so the last datagrams hold its end.
        launch.arguments = {"--to", receiver.destination(), "--file", path, "--duration", "1.8"};
        launch.arguments.insert(launch.arguments.end(), c.options.begin(), c.options.end());
        Child child(launch);
        // Collected while the child still runs, because the arrival times are what measures the
        // speed of playback.
        std::vector<Arrival> arrivals = collectWhileRunning(receiver);
        Finished finished = child.finish();
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_NE(finished.out.find(c.summary + "\n"), std::string::npos) << finished.out;
        ASSERT_GT(arrivals.size(), 100u);

        // The recording's own speed: about a second from the first pose to the last.
        std::size_t end = arrivals.size();
        // Finds the first pose at the final longitude, with 1e-9 for rounding. end keeps the value
        // size() while nothing is found, which the ASSERT below tests before end is used as an
        // index.
        for (std::size_t i = 0; i < arrivals.size() && end == arrivals.size(); ++i) {
            end = readDatagram(arrivals[i].datagram)[4] >= 11.2504 - 1e-9 ? i : end;
        }
        ASSERT_LT(end, arrivals.size()) << "the end of the recording was never sent";
        double playing = secondsBetween(arrivals.front().when, arrivals[end].when);
        // The limits around 1 s leave room for scheduling, yet rule out rows sent one a datagram
        // without regard to their times.
        EXPECT_GT(playing, 0.7);
        EXPECT_LT(playing, 1.6);
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            std::vector<double> pose = readDatagram(arrivals[i].datagram);
            EXPECT_NEAR(pose[2], 90, 1e-9) << "the track is the heading";
            EXPECT_NEAR(pose[0], c.roll, 0.5) << arrivals[i].datagram;
        }
        // The last arrival is the held end of the recording, so it is compared with the file's
        // last fix without interpolation.
        std::vector<double> last = readDatagram(arrivals.back().datagram);
        EXPECT_NEAR(last[5], c.elevation, 0.01);  // the geoid 30 m east of the grid point
        EXPECT_NEAR(last[3], 47.25, 1e-9);
    }
}

}  // namespace
}  // namespace posesend_process
