// The registry of formats: each told by its contents or its name, named by --format, read whole
// or gzip-compressed; what holds for every format is tested on every row's sample.
#include "FlightFormats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "AsciiText.h"
#include "FlightFixtures.h"
#include "FlightReader.h"
#include "Gzipped.h"
#include "PoseSendError.h"

namespace posesend {
namespace {

using namespace testing_flights;

// Every format's sample is told by its contents alone (not by its name), read as that format, and
// read the same gzip-compressed, from memory and from a file, whatever the format (a KMZ too).
TEST(FlightFormats, EverySampleIsToldByItsContentsPlainOrGzipped) {
    for (const FormatDescriptor& format : FlightFormats()) {
        SCOPED_TRACE(format.name);
        ASSERT_FALSE(format.sample.empty());
        std::string sample = fixtureText(std::string(format.sample));
        LoadedFlight plain = ParseFlight(sample, "f", "");
        EXPECT_EQ(plain.format, &format);
        EXPECT_GE(plain.recording.poses.size(), 3u);

        std::string path = ::testing::TempDir() + "sample-" + std::string(format.sample) + ".gz";
        std::ofstream(path, std::ios::binary) << Gzipped(sample);
        LoadedFlight fromFile = ReadFlight(path);
        for (const LoadedFlight& gzipped : {ParseFlight(Gzipped(sample), "f", ""), fromFile}) {
            EXPECT_EQ(gzipped.format, &format);
            EXPECT_EQ(gzipped.recording.times, plain.recording.times);
            ASSERT_EQ(gzipped.recording.poses.size(), plain.recording.poses.size());
            EXPECT_EQ(gzipped.recording.poses.back().latitude,
                      plain.recording.poses.back().latitude);
            EXPECT_EQ(gzipped.warnings.size(), plain.warnings.size());
        }
        std::remove(path.c_str());
    }
}

// --format names every format in any case, and forces it; --aircraft is for the formats of
// several aircraft alone.
TEST(FlightFormats, NamedAndForcedWithAircraftOnlyWhereThereAreSeveral) {
    std::string names = FlightFormatNames();
    EXPECT_TRUE(names.starts_with("table, GPX, IGC, KML, KMZ, TCX, NMEA, ")) << names;
    for (const FormatDescriptor& format : FlightFormats()) {
        SCOPED_TRACE(format.name);
        EXPECT_EQ(FlightFormatNamed(format.name), &format);
        EXPECT_EQ(FlightFormatNamed(Lowered(format.name)), &format);
        EXPECT_EQ(FlightFormatName(&format), format.name);
        EXPECT_NE(names.find(format.name), std::string::npos);

        std::string sample = fixtureText(std::string(format.sample));
        EXPECT_EQ(ParseFlight(sample, "f", "", &format).format, &format);
        std::string message;
        try {
            ParseFlight(sample, "f", "", &format, "zz9999");
        } catch (const PoseSendError& error) {
            message = error.what();
        }
        if (format.severalAircraft) {
            EXPECT_NE(message.find("zz9999"), std::string::npos) << message;
        } else {
            EXPECT_EQ(message,
                      "f: --aircraft picks an aircraft of an ADS-B file (a readsb trace, OpenSky "
                      "state vectors, an SBS-1 log); this file is none");
        }
    }
    EXPECT_FALSE(FlightFormatNamed("xml"));
    EXPECT_FALSE(FlightFormatNamed(""));
}

TEST(FlightFormats, TellsTheFormatByContent) {
    struct Case {
        std::string text;
        std::string path;
        FlightFormat format;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><gpx/>", "track.txt", Format("GPX")},
        {"\xef\xbb\xbf  \n<gpx/>", "", Format("GPX")},
        {"AXCSAAA\r\nHFDTE010524\r\nB1200004715600N01121000EA0059000600\r\n", "log.txt",
         Format("IGC")},
        {"HFDTE010524\nB1200004715600N01121000EA0059000600\n", "", Format("IGC")},
        {"time,lat,lon,alt\n0,1,2,3\n", "flight.gpx.csv", Format("table")},
        {"0 0 298 37.6188 -122.375 4\n", "", Format("table")},
        {"", "empty.gpx", Format("GPX")},
        {"", "empty.IGC", Format("IGC")},
        {"\r\n$GPGGA,120000,4715.6000,N,01121.0000,E,1,08,0.9,600,M,,,,*7C\r\n", "log.txt",
         Format("NMEA")},
        {"$GPGSV,1,1,00*79\n", "log.nmea", Format("NMEA")},
        {"$GPGSV,1,1,00*79\n", "log.txt", Format("table")},
        {"Timestamp,Callsign,Position,Altitude,Speed,Direction\n", "", Format("Flightradar24")},
        // IGC is told by its records' shapes, not by a first letter A and lines starting B.
        {"Aircraft,time,lat,lon,alt\nB738,0,47,11,600\nHB-JVA,1,47.1,11,610\n", "",
         Format("table")},
        {"ALT LAT LON\n600 47 11\n", "", Format("table")},
        {"HFDTE010524\nBad,row\n", "", Format("table")},
        {"B1200004715600N01121000EA0059000600\n", "", Format("IGC")},
        {"ALTITUDE LATITUDE LONGITUDE\n600 47 11\n", "", Format("table")},
        {"AXXX\nHFPLTPILOT:A\nB1200004715600X\n", "", Format("IGC")},  // broken, still IGC
        {"AXXX\nB1200004715600N01121000EA0059000600\n", "", Format("IGC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DetectFormat(c.text, c.path), c.format);
    }
}

// The contents tell the format; a name tells it when they do not, and --format over both.
TEST(FlightFormats, ToldByTheContentsOrForced) {
    struct Case {
        std::string text;
        const char* path;
        FlightFormat format;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<!-- exported -->\n<kml xmlns=\"x\"/>", "a.gpx", Format("KML")},
        {"\xef\xbb\xbf<k:kml xmlns:k=\"http://www.opengis.net/kml/2.2\"/>", "", Format("KML")},
        {"<?xml version=\"1.0\"?><TrainingCenterDatabase/>", "a.kml", Format("TCX")},
        {"<gpx/>", "a.kml", Format("GPX")},
        {"PK\x03\x04...", "flight.csv", Format("KMZ")},
        {"0 0 0 47 11 0\n", "a.KML", Format("KML")},
        {"0 0 0 47 11 0\n", "a.kmz", Format("KMZ")},
        {"0 0 0 47 11 0\n", "a.tcx", Format("TCX")},
        {std::string("\x0e\x20\x4e\x08\xa4\0\0\0.FIT", 12), "ride.csv", Format("FIT")},
        {std::string("\x0e\x20\x4e\x08", 4), "ride.FIT", Format("FIT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DetectFormat(c.text, c.path), c.format);
    }
    for (const FormatDescriptor& named : FlightFormats()) {
        EXPECT_EQ(FlightFormatNamed(named.name), &named);
        EXPECT_EQ(FlightFormatName(&named), named.name);
    }
    EXPECT_EQ(FlightFormatNamed("kMz"), Format("KMZ"));
    EXPECT_FALSE(FlightFormatNamed("xml"));

    // A GPX named .kml plays as GPX; forced to KML, it is refused as one.
    std::string gpx = fixtureText("gpx-1.1.gpx");
    EXPECT_EQ(ParseFlight(gpx, "track.kml", "track.kml").format, Format("GPX"));
    try {
        ParseFlight(gpx, "track.kml", "track.kml", Format("KML"));
        ADD_FAILURE() << "accepted";
    } catch (const PoseSendError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("track.kml:2: not a KML file", 0), 0u)
            << error.what();
    }
    // And six numbers forced to a table stay a table, whatever the name.
    EXPECT_EQ(ParseFlight("0 0 0 47 11 0\n", "a.kml", "a.kml", Format("table")).format,
              Format("table"));
}

}  // namespace
}  // namespace posesend
