// KMZ as earth viewers and flight trackers write it: the archive's first KML document, named in
// the messages beside the archive.
#include "KmzReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlightFixtures.h"
#include "InputLimits.h"

namespace posesend {
namespace {

using namespace testing_flights;

// The document is read as any KML, its angles too; a picture and a second KML beside it are not.
TEST(KmzReader, ReadsTheFirstKmlOfTheArchive) {
    LoadedFlight flight = loadFixture("kmz-angles.kmz");
    EXPECT_EQ(flight.format, Format("KMZ"));
    EXPECT_EQ(flight.sourceName, "kmz-angles.kmz:doc.kml");
    expectTrack(flight.recording, kShortHop);
    ASSERT_TRUE(flight.recording.hasHeading && flight.recording.hasPitch &&
                flight.recording.hasRoll);
    const std::vector<double> headings = {90, 95.5, 280}, pitches = {2.5, 3, 0},
                              rolls = {-10, -12.25, 5};
    for (std::size_t i = 0; i < headings.size(); ++i) {
        EXPECT_EQ(flight.recording.poses[i].heading, headings[i]);
        EXPECT_EQ(flight.recording.poses[i].pitch, pitches[i]);
        EXPECT_EQ(flight.recording.poses[i].roll, rolls[i]);
    }
    ASSERT_TRUE(flight.recording.startEpoch);
    EXPECT_EQ(*flight.recording.startEpoch, 1714564800);  // 2024-05-01T12:00:00Z
    EXPECT_TRUE(flight.warnings.empty());
}

TEST(KmzReader, TheFirstKmlInTheZipNamedInItsErrors) {
    std::string archive = fixtureText("kmz-angles.kmz");
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    std::string truncated = archive.substr(0, archive.size() / 2);
    // A byte of doc.kml's compressed data changed: the check sum finds it.
    std::string damaged = archive;
    std::size_t data = damaged.find("doc.kml") + 7 + 20;
    damaged[data] = static_cast<char>(damaged[data] ^ 0x55);
    const Case cases[] = {
        {"an error inside", fixtureText("kmz-error-inside.kmz"),
         "f.kmz:doc.kml:11: \"11.3505 47.2605\" is not \"lon lat alt\""},
        {"cut short", truncated, "f.kmz: not a readable zip archive (a KMZ file is one)"},
        {"damaged", damaged, "f.kmz:doc.kml: "},
        {"no zip at all", "PK\x03\x04 not a zip", "f.kmz: not a readable zip archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message = readError(c.bytes, "f.kmz");
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }

    // The unpacked text counts against the input limit, whatever the archive says of it (the
    // archive is 613 bytes, its doc.kml 646)...
    {
        ScopedInputLimits limits({620, 1000});
        EXPECT_EQ(readError(archive, "f.kmz"),
                  "f.kmz:doc.kml: unpacks to more than 620 bytes of "
                  "text (the most pose-send reads)");
    }
    // ... and so does the archive itself.
    ScopedInputLimits limits({600, 1000});
    EXPECT_EQ(readError(archive, "f.kmz"),
              "f.kmz: more than 600 bytes of text (the most pose-send reads)");
}

}  // namespace
}  // namespace posesend
