// KML as Flightradar24, FlightAware, ForeFlight and earth viewers write it, and GPX routes: each
// quirk in a fixture of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "FlightFixtures.h"
#include "GroundSpeed.h"
#include "Gzipped.h"
#include "InputLimits.h"
#include "Wgs84.h"

namespace posesend {
namespace {

using namespace testing_flights;

// Unix seconds of the first fix, from which the recording's times count.
constexpr double kMay1Noon = 1714564800;  // 2024-05-01T12:00:00Z

// Expected attitude in degrees, one value per pose in each list that is not empty.
struct Angles {
    std::vector<double> heading, pitch, roll;  // empty where the file gives none
};

// An empty list asks for two things: the recording's flag for that angle is off, and the angle is
// 0 in every pose.
void expectAngles(const Recording& recording, const Angles& angles) {
    EXPECT_EQ(recording.hasHeading, !angles.heading.empty());
    EXPECT_EQ(recording.hasPitch, !angles.pitch.empty());
    EXPECT_EQ(recording.hasRoll, !angles.roll.empty());
    for (std::size_t i = 0; i < recording.poses.size(); ++i) {
        SCOPED_TRACE(i);
        const Pose& pose = recording.poses[i];
        // at() throws if a list is shorter than the track, so a table entry with too few values
        // fails instead of reading past its end.
        EXPECT_EQ(pose.heading, angles.heading.empty() ? 0 : angles.heading.at(i));
        EXPECT_EQ(pose.pitch, angles.pitch.empty() ? 0 : angles.pitch.at(i));
        EXPECT_EQ(pose.roll, angles.roll.empty() ? 0 : angles.roll.at(i));
    }
}

// All fixtures describe the same short hop from the same start, so one expected track serves them
// all and the cases differ only in angles.
TEST(KmlReader, ReadsEveryKindOfTrackWhateverTheQuirk) {
    struct Case {
        const char* fixture;
        FlightFormat format;
        Angles angles;
        std::string warning;
    };
    // The lists are heading, pitch and roll, each in the order of the fixes: the first fix has
    // heading 90, pitch 2.5 and roll -10.
    const Angles tracked = {{90, 95.5, 280}, {2.5, 3, 0}, {-10, -12.25, 5}};
    // ForeFlight's first course is -1, unknown: the first known one stands for it.
    const Angles foreFlight = {{91.5, 91.5, 93}, {4, 5.5, 6}, {-3, -4.5, 0}};
    // Each angle is flagged separately: the placemark file gives a heading but neither pitch nor
    // roll, and {} stands for a file with no angles at all.
    const Case cases[] = {
        {"kml-track-interleaved.kml", Format("KML"), {}, ""},
        {"kml-track-when-first.kml", Format("KML"), {}, ""},
        {"kml-track-angles.kml", Format("KML"), tracked, ""},
        {"kml-foreflight-document.kml", Format("KML"), foreFlight, ""},
        {"kml-foreflight-in-track.kml", Format("KML"), foreFlight, ""},
        {"kml-placemark-fixes.kml", Format("KML"), {{45, 46, 47.5}, {}, {}}, ""},
        {"kml-track-beside-points.kml", Format("KML"), {}, ""},
        {"kml-multitrack.kml", Format("KML"), {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        LoadedFlight flight = loadFixture(c.fixture);
        EXPECT_EQ(flight.format, c.format);
        expectTrack(flight.recording, kShortHop);
        expectAngles(flight.recording, c.angles);
        ASSERT_TRUE(flight.recording.startEpoch);
        EXPECT_EQ(*flight.recording.startEpoch, kMay1Noon);
        // These files have times and heights that are not relative to the ground, so neither mark
        // may be set.
        EXPECT_FALSE(flight.recording.path);
        EXPECT_FALSE(flight.recording.heightsAboveGround);
        if (c.warning.empty()) {
            EXPECT_TRUE(flight.warnings.empty()) << flight.warnings.front();
        } else {
            EXPECT_EQ(flight.warnings, std::vector<std::string>{c.warning});
        }
    }
}

// Shapes that once took a time that grew with the square of the file (each element's namespace
// looked for in every ancestor's attributes) play as the plain file does.
TEST(KmlReader, DeepAndWideDocumentsPlayTheirTrack) {
    const std::string plain = fixtureText("kml-track-angles.kml");
    // The fixture must contain this tag literally, without attributes: if it is not found, the
    // second substr below throws.
    const std::size_t documentStart = plain.find("<Document>");
    const std::size_t documentEnd = plain.find("</kml>");
    const std::string head = plain.substr(0, documentStart);
    const std::string document = plain.substr(documentStart, documentEnd - documentStart);
    constexpr int kCount = 100000;
    // The document ends up inside 100000 nested folders, so a walk that called itself for each
    // level would need as many stack frames.
    std::string deep = head;
    // Keeps the text up to and including "<kml", four characters, so that the attributes added in
    // the loop fall inside the root's tag.
    std::string wide = head.substr(0, head.find("<kml ") + 4);
    for (int i = 0; i < kCount; ++i) {
        deep += "<Folder>";
        wide += " a" + std::to_string(i) + "=\"1\"";
    }
    deep += document;
    for (int i = 0; i < kCount; ++i) {
        deep += "</Folder>";
    }
    deep += "</kml>";
    // The rest of the root's tag, from the space after "<kml", puts the namespace declarations
    // behind all the added attributes. The empty folders then become siblings in front of the
    // track.
    wide += head.substr(head.find("<kml ") + 4) + "<Document>";
    for (int i = 0; i < kCount; ++i) {
        wide += "<Folder/>";
    }
    // The opening <Document> has been written already, so it is cut off here; otherwise the
    // documents would nest and one would stay unclosed.
    wide += document.substr(std::string_view("<Document>").size()) + "</kml>";
    const Angles tracked = {{90, 95.5, 280}, {2.5, 3, 0}, {-10, -12.25, 5}};
    for (const std::string& text : {deep, wide}) {
        LoadedFlight flight = ParseFlight(text, "big.kml", "big.kml");
        expectTrack(flight.recording, kShortHop);
        expectAngles(flight.recording, tracked);
    }
}

TEST(KmlReader, PathsWithoutTimesAreMarkedAndTimedAtAGroundSpeed) {
    // A GPX track whose points have no times at all (a planner's route saved as a track) is a
    // path too.
    for (const char* fixture :
         {"kml-linestring.kml", "gpx-route.gpx", "gpx-track-without-times.gpx"}) {
        SCOPED_TRACE(fixture);
        LoadedFlight flight = loadFixture(fixture);
        // A path has no times at all, not zeros or guesses: they come only from TimeByGroundSpeed
        // below.
        EXPECT_TRUE(flight.recording.path);
        EXPECT_TRUE(flight.recording.times.empty());
        EXPECT_TRUE(flight.warnings.empty());
        // Guards back() below, and the subtraction of 3 from an unsigned size, which would wrap
        // round for a shorter path.
        ASSERT_GE(flight.recording.poses.size(), 3u);
        EXPECT_EQ(flight.recording.poses.back().latitude, 47.261);
        EXPECT_EQ(flight.recording.poses.back().elevation, 620);

        // The LineString repeats its first vertex: that takes no time and is dropped.
        Recording timed = flight.recording;
        // Works on a copy, timed, so the count of poses before dropping is still at hand in
        // flight.recording.
        std::uint64_t dropped = TimeByGroundSpeed(timed, 50);
        EXPECT_EQ(dropped, flight.recording.poses.size() - 3);
        // About 67 m from one fix to the next, at 50 m/s: over so short a way the chord
        // through the ellipsoid is the geodesic to well under a millimetre.
        ASSERT_EQ(timed.times.size(), 3u);
        // Metres flown so far. At 50 m/s the second fix, about 67 m on, is due at about 1.34 s and
        // the third at twice that.
        double along = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            if (i > 0) {
                // Both ends are taken at height 0, so the climb from 600 to 620 m adds nothing to
                // the way or the time.
                along += testing_wgs84::distance(
                    testing_wgs84::earthCentred(kShortHop[i - 1].latitude,
                                                kShortHop[i - 1].longitude, 0),
                    testing_wgs84::earthCentred(kShortHop[i].latitude, kShortHop[i].longitude, 0));
            }
            // 1e-5 s at 50 m/s is half a millimetre, which leaves room for the chord being a
            // little shorter than the geodesic.
            EXPECT_NEAR(timed.times[i], along / 50, 1e-5);
            EXPECT_EQ(timed.poses[i].elevation, kShortHop[i].elevation);
        }
    }
}

// Heights say what they are measured from; a track relative to the ground is marked, so that
// it plays only with the ground's elevation given.
TEST(KmlReader, AltitudeModes) {
    auto track = [](const std::string& mode) {
        return "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
               "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n<Placemark><gx:Track>\n" +
               mode +
               "\n<when>2024-05-01T12:00:00Z</when><gx:coord>11 47 120</gx:coord>\n"
               "</gx:Track></Placemark></kml>\n";
    };
    struct Case {
        std::string mode;
        std::string aboveGround;  // what the file says, or "" for sea level
        std::string warning;
    };
    // The element is accepted in KML's namespace and in the gx one, with spaces around the value.
    // A missing mode is taken as sea level too, but with a warning, since the file did not say so.
    const Case cases[] = {
        {"<altitudeMode>absolute</altitudeMode>", "", ""},
        {"<gx:altitudeMode> absolute </gx:altitudeMode>", "", ""},
        {"<altitudeMode>clampToGround</altitudeMode>", "altitudeMode clampToGround", ""},
        {"<altitudeMode>relativeToGround</altitudeMode>", "altitudeMode relativeToGround", ""},
        {"<gx:altitudeMode>relativeToSeaFloor</gx:altitudeMode>", "altitudeMode relativeToSeaFloor",
         ""},
        {"", "", "f.kml:2: no altitudeMode: the heights are taken as above sea level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LoadedFlight flight = ParseFlight(track(c.mode), "f.kml", "f.kml");
        // The mode changes what the height is said to be measured from, never the number.
        EXPECT_EQ(flight.recording.poses.at(0).elevation, 120);
        if (c.aboveGround.empty()) {
            EXPECT_FALSE(flight.recording.heightsAboveGround);
        } else {
            ASSERT_TRUE(flight.recording.heightsAboveGround);
            EXPECT_EQ(flight.recording.heightsAboveGround->line, 3);
            // The message names the mode without its prefix, whichever namespace the element came
            // from.
            EXPECT_EQ(flight.recording.heightsAboveGround->message, c.aboveGround);
        }
        EXPECT_EQ(flight.warnings,
                  c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning});
    }
}

TEST(KmlReader, RefusesBadFilesNamingTheLine) {
    const std::string head =
        "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
        "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n<Placemark>\n<gx:Track>\n"
        "<altitudeMode>absolute</altitudeMode>\n";
    const std::string tail = "</gx:Track>\n</Placemark>\n</kml>\n";
    auto fix = [](const char* when, const char* coord) {
        return std::string("<when>") + when + "</when><gx:coord>" + coord + "</gx:coord>\n";
    };
    const std::string good = fix("2024-05-01T12:00:00Z", "11 47 600");
    auto arrays = [](const char* values) {
        return std::string("<ExtendedData><SchemaData>\n<gx:SimpleArrayData name=\"bank\">") +
               values + "</gx:SimpleArrayData>\n</SchemaData></ExtendedData>\n";
    };
    struct Case {
        std::string text;
        std::string message;
    };
    std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<kml "
        "xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">"
        "\n<Placemark>\n";
    for (int i = 0; i < 50; ++i) {
        latin1 += "<name>Z\xfcrich</name>\n";
    }
    const Case cases[] = {
        // Latin-1 as the declaration says, the problem on the file's own line.
        {latin1 + "<gx:Track>\n" + good + fix("2024-05-01T12:00:01Z", "11 95 600") + tail,
         "f.kml:56: latitude: 95 is outside -90 to 90"},
        {head + good + "<when>2024-05-01T12:00:01Z</when>\n" + tail,
         "f.kml:4: gx:Track with 2 <when>, 1 <gx:coord> and 0 <gx:angles>: it needs one "
         "<gx:coord> per <when>"},
        {head + good + fix("2024-05-01T12:00:01Z", "11 47") + tail,
         "f.kml:7: \"11 47\" is not \"lon lat alt\" (longitude, latitude and height in metres)"},
        {head + good + fix("2024-05-01T12:00:01Z", "11 95 600") + tail,
         "f.kml:7: latitude: 95 is outside -90 to 90"},
        // Millions of line ends, kept as a count per block of the text, not one by one.
        {head + good + std::string(3000000, '\n') + fix("2024-05-01T12:00:01Z", "11 95 600") + tail,
         "f.kml:3000007: latitude: 95 is outside -90 to 90"},
        {Gzipped(std::string(3000000, '\n')),
         "f.kml:3000001: malformed XML: No document element found"},
        {head + good + fix("2024-05-01T12:00:01Z", "11 47 1,5") + tail,
         "f.kml:7: height: \"1,5\" has a decimal comma: write 1.5"},
        {head + good + fix("1 May 2024", "11 47 600") + tail,
         "f.kml:7: the time \"1 May 2024\" does not parse as a date and time"},
        {head + good + fix("2024-05-01T11:59:59Z", "11 47 600") + tail,
         "f.kml:7: the time goes back 1 s from the row before"},
        {head + good + "<gx:angles>90 0</gx:angles>\n" + tail,
         "f.kml:7: \"90 0\" is not \"heading tilt roll\""},
        {head + good + arrays("<gx:value>1</gx:value><gx:value>2</gx:value>") + tail,
         "f.kml:8: gx:SimpleArrayData \"bank\" has 2 values for 1 <when>: it needs one per fix"},
        {head + good + arrays("<gx:value>left</gx:value>") + tail,
         "f.kml:8: bank: \"left\" is not a number"},
        {"<kml>\n<Placemark><LineString><altitudeMode>floating</altitudeMode>\n"
         "<coordinates>11,47,1 11,47.1,1</coordinates></LineString></Placemark></kml>",
         "f.kml:2: altitudeMode \"floating\" is none of absolute, clampToGround, "
         "relativeToGround, relativeToSeaFloor and clampToSeaFloor"},
        {"<kml><Placemark><LineString>\n<coordinates>11,47,1 11;47.1;1</coordinates>"
         "</LineString></Placemark></kml>",
         "f.kml:2: \"11;47.1;1\" is not \"lon,lat,alt\""},
        // Points without times are places, not fixes.
        {"<kml><Document>\n<Placemark><Point><coordinates>11,47,1</coordinates></Point>"
         "</Placemark></Document></kml>",
         "f.kml: no fixes in the file: no gx:Track, no Placemark with a TimeStamp and a Point, "
         "and no LineString with coordinates"},
        {head + good, "f.kml:6: malformed XML: Start-end tags mismatch"},
        {"<?xml version=\"1.0\"?>\n<!-- a KML named so -->\n<kmlx/>",
         "f.kml:3: not a KML file: the root element is <kmlx>, not <kml>"},
    };
    for (const Case& c : cases) {
        // The message identifies the case here, not the text, which in one case runs to three
        // million line ends.
        SCOPED_TRACE(c.message);
        std::string message = readError(c.text, "f.kml");
        // A prefix test: what the message says beyond the expected text, such as the format
        // wanted, is not compared.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }
}

}  // namespace
}  // namespace posesend
