// KMZ as earth viewers and flight trackers write it: the archive's first KML document, named in
// the messages beside the archive.
#include "KmzReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlightFixtures.h"
#include "Gzipped.h"
#include "InputLimits.h"
#include "Zipped.h"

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

// "<kml .../>" as bzip2 packs it (BZh9, as the bzip2 program writes).
const std::string kBzip2Kml(
    "\x42\x5a\x68\x39\x31\x41\x59\x26\x53\x59\x25\x86\x94\xde\x00\x00\x07\xd9\x80\x00\x10"
    "\x50\x01\x90\x17\x02\xef\xcc\xc0\x20\x00\x31\x41\xa3\x46\x83\x20\x34\x22\x9a\x7a\x98"
    "\x9e\xa6\xd0\x23\xc6\xa8\x99\xaf\x92\x68\xb4\xd2\x15\x65\x0a\x86\x6e\x55\xde\xa6\xfc"
    "\x39\x0b\x36\x39\xc0\x17\xa7\x43\xe2\x51\xf8\xbb\x92\x29\xc2\x84\x81\x2c\x34\xa6\xf0",
    84);

// A KMZ is unpacked as any gzip-compressed file is first; stored and deflated members play alike.
TEST(KmzReader, GzipAndEitherMethodPlay) {
    const std::string kml = fixtureText("kml-track-angles.kml");
    const std::string stored = Zipped({{"doc.kml", kml, 0}});
    const std::string deflated = Zipped({{"images/icon.png", "\x89PNG", 0}, {"doc.kml", kml, 8}});
    for (const std::string& archive :
         {stored, deflated, Gzipped(deflated), fixtureText("kmz-angles.kmz")}) {
        for (const char* name : {"f.kmz", "f.kmz.gz", "f"}) {
            SCOPED_TRACE(name);
            LoadedFlight flight = ParseFlight(archive, name, name);
            EXPECT_EQ(flight.format, Format("KMZ"));
            expectTrack(flight.recording, kShortHop);
        }
    }
}

TEST(KmzReader, TheFirstKmlInTheZipNamedInItsErrors) {
    std::string archive = fixtureText("kmz-angles.kmz");
    const std::string kml = "<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>\n";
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
        // A method minizip cannot unpack is named, never read as the text it packs.
        {"bzip2", Zipped({{"doc.kml", kml, 12, kBzip2Kml}}),
         "f.kmz:doc.kml: compressed with bzip2, which pose-send cannot unpack; re-save the KMZ "
         "with deflate"},
        {"LZMA", Zipped({{"doc.kml", kml, 14, "\x09\x14\x05\x00"}}),
         "f.kmz:doc.kml: compressed with LZMA, which pose-send cannot unpack"},
        {"an unknown method", Zipped({{"doc.kml", kml, 77, kml}}),
         "f.kmz:doc.kml: compressed with method 77, which pose-send cannot unpack"},
        // Each way of packing checks the text against the archive's check sum.
        {"plain text under bzip2's number", Zipped({{"doc.kml", kml, 12, kml, 0x12345678}}),
         "f.kmz:doc.kml: compressed with bzip2"},
        {"stored, a wrong check sum", Zipped({{"doc.kml", kml, 0, "", 0x12345678}}),
         "f.kmz:doc.kml: is damaged in the zip archive (its check sum does not match)"},
        {"deflated, a wrong check sum", Zipped({{"doc.kml", kml, 8, "", 0x12345678}}),
         "f.kmz:doc.kml: is damaged in the zip archive (its check sum does not match)"},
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
