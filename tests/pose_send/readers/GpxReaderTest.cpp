/*
 * Feeds GPX text to the flight loader and compares what comes back: poses, times in seconds from
 * the first point, the start epoch, warnings and refusals. Files on disk come in through
 * loadFixture and documents built in a test through ParseFlight, both giving a LoadedFlight; texts
 * that must be refused go through readError, which gives the message as a string. Tables of cases
 * run in a loop under SCOPED_TRACE, so a failure names its case. Line numbers in expected messages
 * are counted from the literals, so a line break added to one of them shifts the numbers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FlightFixtures.h"

namespace posesend {
namespace {

using namespace testing_flights;

// Unix seconds of the first point. A recording keeps its times relative to this start, which is
// why the expected tracks below begin at 0.
constexpr double kMay1Noon = 1714564800;  // 2024-05-01T12:00:00Z

TEST(GpxReader, ReadsEveryTrackPointWhateverTheQuirk) {
    struct Case {
        const char* fixture;
        std::vector<Expected> track;
        // The start of the one warning expected, or empty when there must be none.
        std::string warning;
    };
    // Five rows come down to three: the two that repeat a time are skipped with one warning for
    // both. The last time, 2.5, shows that fractions of a second are kept.
    const std::vector<Expected> repeated = {
        {47.26, 11.35, 600, 0}, {47.2605, 11.3505, 610, 1}, {47.261, 11.351, 620, 2.5}};
    const Case cases[] = {
        {"gpx-1.1.gpx", kShortHop, ""},
        {"gpx-1.0.gpx", kShortHop, ""},
        {"gpx-namespace-prefix-and-extensions.gpx", kShortHop, ""},
        {"gpx-empty-and-split-segments.gpx", kShortHop, ""},
        {"gpx-byte-order-mark.gpx", kShortHop, ""},
        {"gpx-one-long-line.gpx", kShortHop, ""},
        {"gpx-latin-1.gpx", kShortHop, ""},
        {"gpx-repeated-times.gpx", repeated,
         "gpx-repeated-times.gpx:4: skipped 2 rows with the same time as the row before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        LoadedFlight flight = loadFixture(c.fixture);
        EXPECT_EQ(flight.format, Format("GPX"));
        expectTrack(flight.recording, c.track);
        // ASSERT, not EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(flight.recording.startEpoch);
        EXPECT_EQ(*flight.recording.startEpoch, kMay1Noon);
        // These files give positions and times but no attitude, so none of the three flags may be
        // set; a set flag would present zeros as measured angles.
        EXPECT_FALSE(flight.recording.hasHeading || flight.recording.hasPitch ||
                     flight.recording.hasRoll);
        if (c.warning.empty()) {
            // The text after << is evaluated on failure only, so front() is not called on an empty
            // list.
            EXPECT_TRUE(flight.warnings.empty()) << flight.warnings.front();
        } else {
            ASSERT_EQ(flight.warnings.size(), 1u);
            // rfind with position 0 can match at the very start and nowhere else, so this is a
            // prefix test: the wording after the expected part is left free.
            EXPECT_EQ(flight.warnings[0].rfind(c.warning, 0), 0u) << flight.warnings[0];
        }
    }
}

// An element counts in GPX's namespace under any prefix, or in none; another namespace's
// elements and prefixed attributes are not GPX's; an element's text is all of it.
TEST(GpxReader, ReadsOnlyGpxsOwnElementsAndAllOfTheirText) {
    // Each document must yield one point, whose time is therefore 0 whatever the clock time
    // written here.
    const std::string time = "<time>2024-05-01T12:00:00Z</time>";
    struct Case {
        std::string what;
        std::string document;
        Expected point;
    };
    // The decoys hold values that would pass a range check (latitude -80, height 9), so reading
    // the wrong one shows up as a wrong pose, not as an error. In the split texts, taking the
    // first piece alone would give height 1 or 12 instead of 1234.
    const Case cases[] = {
        {"a prefixed attribute of another namespace",
         "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:o=\"urn:other\"><trk><trkseg>"
         "<trkpt lat=\"37.6\" o:lat=\"-80\" lon=\"-122\"><ele>4</ele>" +
             time + "</trkpt></trkseg></trk></gpx>",
         {37.6, -122, 4, 0}},
        {"a trkpt of another namespace",
         "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:o=\"urn:other\"><trk><trkseg>"
         "<trkpt lat=\"37.6\" lon=\"-122\"><ele>4</ele>" +
             time + "</trkpt><o:trkpt lat=\"1\" lon=\"2\"><ele>3</ele>" + time +
             "</o:trkpt></trkseg></trk></gpx>",
         {37.6, -122, 4, 0}},
        {"an ele of another namespace before GPX's",
         "<gpx xmlns:o=\"urn:other\"><trk><trkseg><trkpt lat=\"37.6\" lon=\"-122\">"
         "<o:ele>9</o:ele><ele>4</ele>" +
             time + "</trkpt></trkseg></trk></gpx>",
         {37.6, -122, 4, 0}},
        {"GPX under a prefix of its own",
         "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/0\"><g:trk><g:trkseg>"
         "<g:trkpt lat=\"37.6\" lon=\"-122\"><g:ele>4</g:ele><g:time>2024-05-01T12:00:00Z"
         "</g:time></g:trkpt></g:trkseg></g:trk></g:gpx>",
         {37.6, -122, 4, 0}},
        {"text split by a comment",
         "<gpx><trk><trkseg><trkpt lat=\"37.6\" lon=\"-122\"><ele>1<!-- c -->234</ele>"
         "<time>2024-05-01T<!-- c -->12:00:00Z</time></trkpt></trkseg></trk></gpx>",
         {37.6, -122, 1234, 0}},
        {"text in CDATA",
         "<gpx><trk><trkseg><trkpt lat=\"37.6\" lon=\"-122\"><ele><![CDATA[12]]>"
         "34</ele>" +
             time + "</trkpt></trkseg></trk></gpx>",
         {37.6, -122, 1234, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedFlight flight = ParseFlight(c.document, "f.gpx", "f.gpx");
        expectTrack(flight.recording, {c.point});
    }
}

// A root of many attributes over many points, which once took a time that grew with the
// square of the file (each point's namespace looked for in all of them), plays every point.
TEST(GpxReader, ARootOfManyAttributesOverManyPointsPlaysThemAll) {
    // Used for the attributes and for the points alike: a search through all attributes for each
    // point would take 30000 x 30000, or 900 million, steps.
    constexpr int kCount = 30000;
    std::string text = "<gpx";
    for (int i = 0; i < kCount; ++i) {
        text += " a" + std::to_string(i) + "=\"1\"";
    }
    // The namespace declaration comes after all the other attributes, so a search from the front
    // passes every one of them before finding it.
    text += " xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    for (int i = 0; i < kCount; ++i) {
        char time[32];
        // Points are one second apart from noon. The last, i = 29999, is 20:19:59 on the same day;
        // with kCount above 43200 the hour would reach 24 and the text would no longer be a plain
        // time of day.
        std::snprintf(time, sizeof time, "2024-05-01T%02d:%02d:%02dZ", 12 + i / 3600, i / 60 % 60,
                      i % 60);
        text += "<trkpt lat=\"47\" lon=\"11\"><ele>600</ele><time>" + std::string(time) +
                "</time></trkpt>\n";
    }
    text += "</trkseg></trk></gpx>\n";
    LoadedFlight flight = ParseFlight(text, "f.gpx", "f.gpx");
    ASSERT_EQ(flight.recording.times.size(), std::size_t{kCount});
    // One second per point from 0 makes the last time kCount - 1. All points share one position,
    // so this also shows that standing still drops nothing.
    EXPECT_EQ(flight.recording.times.back(), kCount - 1);
}

// Latin-1 is read as the declaration says, and the lines of problems are the file's even after
// many characters that take two bytes in UTF-8.
TEST(GpxReader, ReadsLatin1AsDeclaredWithTheFilesLines) {
    // Each \xe9 is one byte in the file and two in UTF-8, so this name alone moves later offsets
    // by 200 bytes between the two encodings.
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<gpx>\n<trk><name>" +
                       std::string(200, '\xe9') +
                       "</name><trkseg><trkpt lat=\"47\" lon=\"11\"><ele>1</ele>"
                       "<time>2024-05-01T12:00:00Z</time></trkpt>\n";
    // Fifty more such characters, one per line: by the bad point the two encodings are 250 bytes
    // apart, and an offset from one looked up in the other would miss its line.
    for (int i = 0; i < 50; ++i) {
        text += "<!-- \xe9 -->\n";
    }
    text += "<trkpt lat=\"47\" lon=\"11\"><ele>1</ele></trkpt>\n</trkseg></trk></gpx>\n";
    EXPECT_EQ(readError(text, "f.gpx"), "f.gpx:54: track point without <time>");
}

TEST(GpxReader, RefusesBadFilesNamingTheLine) {
    const std::string head =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n";
    const std::string tail = "</trkseg></trk>\n</gpx>\n";
    auto point = [](const char* lat, const char* lon, const char* inner) {
        return std::string("<trkpt lat=\"") + lat + "\" lon=\"" + lon + "\">" + inner +
               "</trkpt>\n";
    };
    // A valid first point at noon, which later rows are compared with: 11:59:59 after it goes back
    // 1 s.
    const std::string good = point("47", "11", "<ele>600</ele><time>2024-05-01T12:00:00Z</time>");
    struct Case {
        std::string text;
        std::string message;
    };
    // Messages point at the element at fault where there is one; a file with nothing to play has
    // no such line and is named alone. The range limits are inclusive of neither 91 degrees nor
    // -1e7 m, which is -10000 km.
    const Case cases[] = {
        {head + good + "<trkpt lat=\"47\" lon=\"11\"><ele>600</ele>\n</trkseg></trk></gpx>\n",
         "f.gpx:6: malformed XML: Start-end tags mismatch"},
        {head + good + point("47", "11", "<ele>610</ele>") + tail,
         "f.gpx:5: track point without <time>"},
        {head + good + point("47", "11", "<ele>610</ele>\n<time>noon</time>") + tail,
         "f.gpx:6: the time \"noon\" does not parse as a date and time"},
        {head + good + point("47", "11", "<ele>610</ele><time>2024-05-01T11:59:59Z</time>") + tail,
         "f.gpx:5: the time goes back 1 s from the row before"},
        {head + good + point("91", "11", "<ele>610</ele><time>2024-05-01T12:00:01Z</time>") + tail,
         "f.gpx:5: lat: 91 is outside -90 to 90"},
        {head + good + point("47", "1e999", "<ele>610</ele><time>2024-05-01T12:00:01Z</time>") +
             tail,
         "f.gpx:5: lon: \"1e999\" is not a finite number"},
        {head + good + "<trkpt lat=\"47\"><ele>1</ele><time>2024-05-01T12:00:01Z</time></trkpt>" +
             tail,
         "f.gpx:5: track point without lon"},
        {head + good + point("47", "11", "<time>2024-05-01T12:00:01Z</time>") + tail,
         "f.gpx:5: track point without <ele>"},
        {head + tail, "f.gpx: no track points in the file"},
        {head + "<trkseg/>" + tail, "f.gpx: no track points in the file"},
        {"<?xml version=\"1.0\"?>\n<osm></osm>\n", "f.gpx:2: not a GPX file"},
        {"<gpx>\n<rte>\n<rtept lat=\"47\" lon=\"11\"><ele>600</ele></rtept>\n"
         "<rtept lat=\"47\" lon=\"11.1\"/>\n</rte>\n</gpx>\n",
         "f.gpx:4: route point without <ele>"},
        {"<gpx>\n<wpt lat=\"47\" lon=\"11\"><ele>600</ele></wpt>\n</gpx>\n",
         "f.gpx: no track points in the file, and no route points (waypoints are not played)"},
        {head + point("47", "11", "<ele>600</ele><time>2300-05-01T12:00:00Z</time>") + tail,
         "f.gpx:4: the time \"2300-05-01T12:00:00Z\" does not parse as a date and time like "
         "2024-05-01T12:00:00Z from 1900 to 2200"},
        {head + point("47", "11", "<ele>-1e7</ele><time>2024-05-01T12:00:00Z</time>") + tail,
         "f.gpx:4: the elevation -1e+07 m is outside -1000 to 1000 km"},
        // Another namespace's gpx is not GPX, nor is its lat the latitude.
        {"<o:gpx xmlns:o=\"urn:other\"><trk/></o:gpx>", "f.gpx:1: not a GPX file"},
        {head +
             "<trkpt o:lat=\"47\" lon=\"11\" xmlns:o=\"urn:other\"><ele>1</ele>"
             "<time>2024-05-01T12:00:00Z</time></trkpt>" +
             tail,
         "f.gpx:4: track point without lat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Again a prefix test, so details that follow the expected text do not matter. The second
        // readError call runs only to describe a failure.
        EXPECT_EQ(readError(c.text, "f.gpx").rfind(c.message, 0), 0u) << readError(c.text, "f.gpx");
    }
}

}  // namespace
}  // namespace posesend
