// The replay of recorded flights: their own speed, interpolation, the end, loops, the status.
#include "PoseSendProcess.h"

namespace posesend_process {
namespace {

TEST(PoseSendCli, PlaysAFlightFileOnceOrInALoop) {
    std::string directory = makeTempDirectory();
    std::string path = writeFile(directory, "flight.csv",
                                 "# a short hop\r\n"
                                 "roll,pitch,heading,lat,lon,elev\r\n"
                                 "0, 0, 298, 37.6188, -122.375, 4\r\n"
                                 "\r\n"
                                 "-1.5,2.25,297.5,37.6190,-122.3755,12.5   # rotating\r\n"
                                 "  -3\t4   297\t37.62   -122.376   40\r\n");
    const std::vector<std::string> lines = {"0 0 298 37.6188 -122.375 4",
                                            "-1.5 2.25 297.5 37.619 -122.3755 12.5",
                                            "-3 4 297 37.62 -122.376 40"};

    Receiver once;
    Finished finished = runPoseSend({"--to", once.destination(), "--file", path, "--exit-at-end"});
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(finished.out.rfind("sent 3 poses to " + once.destination() + " in ", 0), 0u)
        << finished.out;
    EXPECT_EQ(once.receiveAll(3), lines);
    EXPECT_FALSE(once.receive(0)) << "sent past the end of the file";

    // Looped, from standard input.
    Receiver looped;
    Launch launch;
    launch.stdinPath = path;
    launch.arguments = {"--file", "-",       "--loop", "--count",
                        "7",      "--quiet", "--to",   looped.destination()};
    finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(looped.receiveAll(7),
              (std::vector<std::string>{lines[0], lines[1], lines[2], lines[0], lines[1], lines[2],
                                        lines[0]}));
    EXPECT_FALSE(looped.receive(0));
}

// Each recording climbs 100 m (within a metre, in feet) in one second of playback, then ends.
TEST(PoseSendReplay, TimedFilesPlayAtTheirOwnSpeedInterpolatedAndHoldTheEnd) {
    std::string directory = makeTempDirectory();
    struct Case {
        const char* name;
        std::string file;
        std::string text;
        std::vector<std::string> options;
        double pitch;  // at the last row: the file's own, else derived
        double latitudeTolerance = 1e-9;
    };
    // East at 0.0002 degrees of longitude a half second is 30.2 m/s; in the IGC log 0.01
    // minutes a second is 12.6 m/s. Both climb 100 m a second of playback, far steeper than
    // the 30 degrees a derived pitch may take; and a derived pitch eases to level at the last
    // row of a file, where a fit sees one side only. A pitch the file gives is played as given.
    const double eastward = 0.0004 * 111319.49 * std::cos(47.26 * kDegree);
    const double csvPitch = 0;
    const double igcPitch = 0;
    auto placemark = [](const char* time, const char* longitude, const char* height) {
        return std::string("<Placemark><TimeStamp><when>2024-05-01T") + time +
               "Z</when></TimeStamp><Style><IconStyle><heading>90</heading></IconStyle></Style>"
               "<Point><altitudeMode>absolute</altitudeMode><coordinates>" +
               longitude + ",47.26," + height + "</coordinates></Point></Placemark>\n";
    };
    auto trackpoint = [](const char* time, const char* longitude, const char* height) {
        return std::string("<Trackpoint><Time>2024-05-01T") + time +
               "Z</Time><Position><LatitudeDegrees>47.26</LatitudeDegrees><LongitudeDegrees>" +
               longitude + "</LongitudeDegrees></Position><AltitudeMeters>" + height +
               "</AltitudeMeters></Trackpoint>\n";
    };
    const Case cases[] = {
        {"timed CSV",
         "flight.csv",
         "time,lat,lon,alt\n"
         "100.0,47.26,11.35,0\n100.5,47.26,11.3502,50\n101.0,47.26,11.3504,100\n",
         {},
         csvPitch},
        {"GPX",
         "track.gpx",
         "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
         "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
         "<trkpt lat=\"47.26\" lon=\"11.35\"><ele>0</ele><time>2024-05-01T12:00:00Z</time>"
         "</trkpt>\n"
         "<trkpt lat=\"47.26\" lon=\"11.3502\"><ele>50</ele><time>2024-05-01T12:00:00.5Z</time>"
         "</trkpt>\n"
         "<trkpt lat=\"47.26\" lon=\"11.3504\"><ele>100</ele><time>2024-05-01T12:00:01Z</time>"
         "</trkpt>\n</trkseg></trk></gpx>\n",
         {},
         csvPitch},
        // IGC fixes are a second apart: two seconds of log at twice the speed, its GPS
        // altitude above sea level as the header says.
        {"IGC at twice the speed",
         "log.igc",
         "AXXXTST\r\nHFDTE010524\r\nHFALGALTGPS:GEO\r\n"
         "B1200004715600N01121000EA0000000000\r\n"
         "B1200014715600N01121010EA0005000050\r\n"
         "B1200024715600N01121020EA0010000100\r\n",
         {"--time-scale", "2"},
         igcPitch},
        // Flightradar24 fixes are 5 s apart, in feet (25 ft steps): ten times the speed.
        {"Flightradar24 CSV at ten times the speed",
         "fr24.csv",
         "Timestamp,UTC,Callsign,Position,Altitude,Speed,Direction\r\n"
         "1714564800,2024-05-01T12:00:00Z,TST1,\"47.260000,11.350000\",0,117,90\r\n"
         "1714564805,2024-05-01T12:00:05Z,TST1,\"47.260000,11.350200\",175,117,90\r\n"
         "1714564810,2024-05-01T12:00:10Z,TST1,\"47.260000,11.350400\",325,117,90\r\n",
         // Its 0 ft is "on the ground": the airfield's elevation places that fix.
         {"--time-scale", "10", "--ground-elevation", "0"},
         csvPitch},
        {"ForeFlight CSV",
         "track.csv",
         "Pilot,Tail Number,Device Model Detailed\nA. Pilot,OE-KLT,\"iPad8,6\"\n"
         "Timestamp,Latitude,Longitude,Altitude,Course,Speed,Bank,Pitch,Horizontal Error,"
         "Vertical Error\n"
         "1730384822.5,47.26,11.35,0,90,117,0,5,4,6\n"
         "1730384823.0,47.26,11.3502,164.041995,90,117,0,5,4,6\n"
         "1730384823.5,47.26,11.3504,328.08399,90,117,0,5,4,6\n",
         {},
         5},
        // HDG 93.2 with a west variation of 3.2 is due east; one row a second.
        {"Garmin log at twice the speed",
         "log_240501_120000_LOWI.csv",
         "#airframe_info, log_version=\"1.03\", airframe_name=\"Cessna 172S\"\r\n"
         "#yyy-mm-dd, hh:mm:ss, hh:mm, degrees, degrees, ft msl, deg, deg, deg, deg\r\n"
         "  Lcl Date, Lcl Time, UTCOfst,   Latitude,  Longitude,     AltMSL, Pitch, Roll,   HDG, "
         "MagVar\r\n"
         "2024-05-01, 14:00:00,  +02:00, 47.2600000, 11.3500000,        0.0,   5.0,  0.0,  93.2,"
         "  -3.2\r\n"
         "2024-05-01, 14:00:01,  +02:00, 47.2600000, 11.3502000,   164.0420,   5.0,  0.0,  93.2,"
         "  -3.2\r\n"
         "2024-05-01, 14:00:02,  +02:00, 47.2600000, 11.3504000,   328.0840,   5.0,  0.0,  93.2,"
         "  -3.2\r\n",
         {"--time-scale", "2"},
         5},
        {"X-Plane Data.txt",
         "Data.txt",
         "\r\n  _totl,_time |   pitch,__deg |   hding,_true |   __lat,__deg |   __lon,__deg | "
         "  __alt,ftmsl | \r\n"
         "     10.00000 |       5.00000 |      90.00000 |      47.26000 |      11.35000 | "
         "      0.00000 | \r\n"
         "     10.50000 |       5.00000 |      90.00000 |      47.26000 |      11.35020 | "
         "    164.04199 | \r\n"
         "     11.00000 |       5.00000 |      90.00000 |      47.26000 |      11.35040 | "
         "    328.08399 | \r\n",
         {},
         5},
        {"NMEA log",
         "gps.nmea",
         "$GPRMC,120000.00,A,4715.6000,N,01121.0000,E,58.7,90.0,010524,,,A*5E\r\n"
         "$GPGGA,120000.00,4715.6000,N,01121.0000,E,1,09,0.8,0.0,M,47.0,M,,*6F\r\n"
         "$GPRMC,120000.50,A,4715.6000,N,01121.0120,E,58.7,90.0,010524,,,A*58\r\n"
         "$GPGGA,120000.50,4715.6000,N,01121.0120,E,1,09,0.8,50.0,M,47.0,M,,*5C\r\n"
         "$GPRMC,120001.00,A,4715.6000,N,01121.0240,E,58.7,90.0,010524,,,A*59\r\n"
         "$GPGGA,120001.00,4715.6000,N,01121.0240,E,1,09,0.8,100.0,M,47.0,M,,*69\r\n",
         {},
         csvPitch},
        // Flightradar24's fixes: a Placemark each, the track in the icon's heading.
        {"KML",
         "flight.kml",
         "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Folder>\n"
         "<Placemark><LineString><coordinates>11.35,47.26,0 11.3502,47.26,0</coordinates>"
         "</LineString></Placemark>\n" +
             placemark("12:00:00", "11.35", "0") + placemark("12:00:00.5", "11.3502", "50") +
             placemark("12:00:01", "11.3504", "100") + "</Folder></kml>\n",
         {},
         csvPitch},
        // A gx:Track with its own angles: nose 20 degrees up, whatever the track says.
        {"KMZ", "flight.kmz", fixtureBytes("kmz-climb-east.kmz"), {}, 20},
        // Records a second apart, the second and third with compressed timestamps, the heading
        // of gps_metadata; positions in semicircles, 8.4e-8 degrees.
        {"FIT at twice the speed",
         "activity.fit",
         fixtureBytes("fit-climb-east.fit"),
         {"--time-scale", "2"},
         csvPitch,
         1e-7},
        {"TCX",
         "activity.tcx",
         "<TrainingCenterDatabase "
         "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">"
         "<Activities><Activity><Lap><Track>\n" +
             trackpoint("12:00:00", "11.35", "0") + trackpoint("12:00:00.5", "11.3502", "50") +
             trackpoint("12:00:01", "11.3504", "100") +
             "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n",
         {},
         csvPitch},
        // A route planner's course, as GPSBabel writes it.
        {"TCX course",
         "course.tcx",
         "<TrainingCenterDatabase "
         "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">"
         "<Courses><Course><Name>East</Name><Lap><TotalTimeSeconds>1</TotalTimeSeconds></Lap>"
         "<Track>\n" +
             trackpoint("12:00:00", "11.35", "0") + trackpoint("12:00:00.5", "11.3502", "50") +
             trackpoint("12:00:01", "11.3504", "100") +
             "</Track></Course></Courses></TrainingCenterDatabase>\n",
         {},
         csvPitch},
        // A path drawn without times, flown at the ground speed of the other recordings.
        {"KML LineString at a ground speed",
         "route.kml",
         "<kml><Placemark><LineString><altitudeMode>absolute</altitudeMode><coordinates>"
         "11.35,47.26,0 11.3502,47.26,50 11.3504,47.26,100</coordinates></LineString>"
         "</Placemark></kml>\n",
         {"--ground-speed", std::to_string(eastward / (1852.0 / 3600))},
         csvPitch},
        // Rows without times, recorded at 2 a second, with the attitude written in them.
        {"six numbers at --sample-rate 2",
         "rows.txt",
         "0 73.2 90 47.26 11.35 0\n0 73.2 90 47.26 11.3502 50\n0 73.2 90 47.26 11.3504 100\n",
         {"--sample-rate", "2"},
         73.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeFile(directory, c.file, c.text);
        Receiver receiver;
        Launch launch;
        launch.arguments = {"--to",   receiver.destination(), "--file", path, "--duration", "1.8",
                            "--quiet"};
        launch.arguments.insert(launch.arguments.end(), c.options.begin(), c.options.end());
        Child child(launch);
        std::vector<Arrival> arrivals = collectWhileRunning(receiver);
        Finished finished = child.finish();
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_EQ(finished.out + finished.err, "");
        ASSERT_GT(arrivals.size(), 100u);

        // Many interpolated poses climbing steadily, not three rows; files in feet end a few
        // centimetres or decimetres off 100 m.
        double top = readDatagram(arrivals.back().datagram)[5];
        EXPECT_NEAR(top, 100, 1);
        std::size_t end = arrivals.size();
        double previous = -1;
        std::size_t distinct = 0;
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            double elevation = readDatagram(arrivals[i].datagram)[5];
            EXPECT_GE(elevation, previous) << arrivals[i].datagram;
            distinct += elevation > previous ? 1 : 0;
            previous = elevation;
            if (elevation == top && end == arrivals.size()) {
                end = i;
            }
        }
        EXPECT_LT(readDatagram(arrivals.front().datagram)[5], 20);
        EXPECT_GT(distinct, 100u);
        ASSERT_LT(end, arrivals.size()) << "the end of the recording was never sent";

        // The recording's own speed: about a second from the first pose to the last.
        double playing = secondsBetween(arrivals.front().when, arrivals[end].when);
        EXPECT_GT(playing, 0.7);
        EXPECT_LT(playing, 1.6);
        double sending = secondsBetween(arrivals.front().when, arrivals.back().when);
        EXPECT_GT(static_cast<double>(arrivals.size() - 1) / sending, 300)
            << "far below the default 1000 datagrams a second";

        // After the end, the last pose again and again until --duration.
        EXPECT_GT(arrivals.size() - end, 100u);
        for (std::size_t i = end; i < arrivals.size(); ++i) {
            EXPECT_EQ(arrivals[i].datagram, arrivals[end].datagram);
        }
        std::vector<double> last = readDatagram(arrivals[end].datagram);
        EXPECT_NEAR(last[3], 47.26, c.latitudeTolerance);
        EXPECT_NEAR(last[2], 90, 1);  // flying east, heading from the track
        EXPECT_NEAR(last[1], c.pitch, 2);
    }
}

TEST(PoseSendReplay, ExitAtEndAndWarningsEvenWhenQuiet) {
    std::string directory = makeTempDirectory();
    std::string path = writeFile(directory, "flight.csv",
                                 "time;lat;lon;alt\n0;47.26;11.35;0\n0;47.26;11.35;0\n"
                                 "0.3;47.26;11.3502;30\n");
    Receiver receiver;
    auto started = std::chrono::steady_clock::now();
    Finished finished =
        runPoseSend({"--to", receiver.destination(), "--file", path, "--exit-at-end", "--quiet"});
    double took = secondsBetween(started, std::chrono::steady_clock::now());
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, "pose-send: warning: " + path +
                                ":3: skipped 1 row with the same time as the row before (the "
                                "first here)\n");
    EXPECT_GT(took, 0.25) << "exited before the recording's 0.3 s were played";
    std::vector<std::string> datagrams;
    while (std::optional<std::string> datagram = receiver.receive(0)) {
        datagrams.push_back(*datagram);
    }
    ASSERT_GT(datagrams.size(), 50u);
    EXPECT_EQ(readDatagram(datagrams.back())[5], 30);
    EXPECT_LT(std::count(datagrams.begin(), datagrams.end(), datagrams.back()), 3)
        << "held the last pose despite --exit-at-end";

    // A track without times or attitude: the bank it implies depends on how fast rows come.
    std::string untimed =
        writeFile(directory, "untimed.csv", "lat,lon,alt\n47,11,1\n47.001,11,2\n");
    Receiver told;
    finished = runPoseSend({"--to", told.destination(), "--file", untimed, "--exit-at-end", "-q"});
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_EQ(finished.err, "pose-send: warning: " + untimed +
                                " has no time column: the attitude is derived with its rows 0.001 "
                                "s apart, one a datagram; --sample-rate HZ tells the rows a second "
                                "it was recorded at\n");
    EXPECT_EQ(told.receiveAll(2).size(), 2u);

    // Without it, a file without times holds its last row too, and the summary says so.
    std::string rows = writeFile(directory, "rows.csv", "0 0 90 47 11 1\n0 0 90 47 11 2\n");
    Receiver held;
    finished = runPoseSend({"--to", held.destination(), "--file", rows, "--count", "6"});
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_NE(finished.out.find("; replay ended at 0:00.0"), std::string::npos) << finished.out;
    std::vector<std::string> sent = held.receiveAll(6);
    EXPECT_EQ(sent,
              (std::vector<std::string>{"0 0 90 47 11 1", "0 0 90 47 11 2", "0 0 90 47 11 2",
                                        "0 0 90 47 11 2", "0 0 90 47 11 2", "0 0 90 47 11 2"}));
}

// One vertex of a route a datagram would make the aircraft jump: pose-send sends nothing and
// says what to give instead.
TEST(PoseSendReplay, PathsWithoutTimesNeedASpeedAndTheSummaryNamesTheFormat) {
    std::string directory = makeTempDirectory();
    std::string route =
        writeFile(directory, "route.gpx",
                  "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                  "<rte><rtept lat=\"47.26\" lon=\"11.35\"><ele>600</ele></rtept>"
                  "<rtept lat=\"47.26\" lon=\"11.3502\"><ele>600</ele></rtept>"
                  "</rte></gpx>\n");
    Receiver refused;
    Finished finished = runPoseSend({"--to", refused.destination(), "--file", route});
    EXPECT_EQ(finished.exitStatus, 2);
    EXPECT_EQ(finished.err, "pose-send: " + route +
                                " is a path without times: give --ground-speed KT to fly it at a "
                                "ground speed, or --sample-rate HZ, its points a second (one point "
                                "a datagram would make the aircraft jump from one to the next)\n");
    EXPECT_FALSE(refused.receive(0));

    // 15 m at 300 knots is a tenth of a second.
    Receiver flown;
    finished = runPoseSend(
        {"--to", flown.destination(), "--file", route, "--ground-speed", "300", "--exit-at-end"});
    EXPECT_EQ(finished.exitStatus, 0) << finished.err;
    EXPECT_NE(finished.out.find("; read as GPX; replay ended at "), std::string::npos)
        << finished.out;
    std::vector<std::string> datagrams;
    while (std::optional<std::string> datagram = flown.receive(0)) {
        datagrams.push_back(*datagram);
    }
    ASSERT_GT(datagrams.size(), 20u);
    EXPECT_NEAR(readDatagram(datagrams.back())[4], 11.3502, 1e-9);
}

// --info tells what a replay would play, sends nothing and exits 0: for a file as it stands,
// for a path at a ground speed, and for an ADS-B file of several aircraft, the aircraft.
TEST(PoseSendReplay, InfoTellsWhatWouldPlayAndSendsNothing) {
    const std::string flights = POSE_FLIGHTS_DIR;
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    const Case cases[] = {
        {{"--info", flights + "/gpx-1.1.gpx"},
         flights + "/gpx-1.1.gpx: GPX, 3 fixes\n"
                   "  times       2024-05-01 12:00:00 UTC to 2024-05-01 12:00:02 UTC (0:02.5)\n"
                   "  latitude    47.260000 to 47.261000\n"
                   "  longitude   11.350000 to 11.351000\n"
                   "  elevation   600.0 to 620.0 m above sea level, as sent\n"
                   "  heights     above sea level, as written\n"
                   "  attitude    heading, pitch and roll derived from the track\n"
                   "Nothing was sent; without --info the file is played.\n"},
        // The heights as they would be sent: the IGC log's GPS altitudes to sea level.
        {{"--info", flights + "/igc-midnight.igc", "--elevation-offset", "10"},
         flights +
             "/igc-midnight.igc: IGC, 3 fixes\n"
             "  times       2024-12-31 23:59:58 UTC to 2025-01-01 00:00:01 UTC (0:03.0)\n"
             "  latitude    47.260000 to 47.261000\n"
             "  longitude   11.350000 to 11.351000\n"
             "  elevation   561.6 to 581.6 m above sea level, as sent\n"
             "  heights     ellipsoidal, to sea level with EGM96, 10 m added\n"
             "  attitude    heading, pitch and roll derived from the track\n"
             "  warning     " +
             flights +
             "/igc-midnight.igc: no HFALGALTGPS header: GPS altitude taken as above the "
             "ellipsoid (the IGC rule); --heights sea if the logger wrote sea level\n"
             "Nothing was sent; without --info the file is played.\n"},
        {{"--info", flights + "/sbs1-two-aircraft.sbs"},
         flights + "/sbs1-two-aircraft.sbs: 2 aircraft in the file: choose one with --aircraft "
                   "ADDRESS or --aircraft CALLSIGN\n"
                   "  address  callsign  positions\n"
                   "  4ca2d1   RYR12AB           3\n"
                   "  406b3c   BAW123            2\n"
                   "Nothing was sent.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        Receiver receiver;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), {"--to", receiver.destination()});
        Finished finished = runPoseSend(arguments);
        EXPECT_EQ(finished.exitStatus, 0) << finished.err;
        EXPECT_EQ(finished.out, c.out);
        EXPECT_EQ(finished.err, "");
        EXPECT_FALSE(receiver.receive(0)) << "sent with --info";
    }
    // Given with --file, it would leave unsaid which is meant.
    Finished both = runPoseSend({"--info", flights + "/gpx-1.1.gpx", "--file", "b.gpx"});
    EXPECT_EQ(both.exitStatus, 2);
    EXPECT_NE(both.err.find("give only one of"), std::string::npos) << both.err;
}

TEST(PoseSendReplay, StatusLineShowsWhereTheReplayIs) {
    std::string directory = makeTempDirectory();
    std::string path = writeFile(directory, "flight.csv",
                                 "utc,lat,lon,alt\n12:00:00,47.26,11.35,0\n12:00:00.4,47.26,"
                                 "11.3502,40\n");
    Receiver receiver;
    Launch launch;
    launch.terminal = true;
    launch.arguments = {"--to", receiver.destination(), "--file", path, "--duration", "1.2"};
    Finished finished = run(launch);
    EXPECT_EQ(finished.exitStatus, 0) << finished.out;
    EXPECT_TRUE(std::regex_search(finished.out,
                                  std::regex("\rreplay 0:00\\.[0-3]/0:00\\.4 [0-9]+% \\[#*-*\\]; "
                                             "sent [0-9]+, [0-9.]+/s")))
        << finished.out;
    EXPECT_NE(finished.out.find("\rreplay ended at 0:00.4, holding the last pose; sent "),
              std::string::npos)
        << finished.out;
    EXPECT_NE(
        finished.out.find("; replay ended at 0:00.4; heights: above sea level, as written\r\n"),
        std::string::npos)
        << finished.out;
}

}  // namespace
}  // namespace posesend_process
