// A flight file of any format is checked whole; each error names the file, the line and the
// field, in full.
#include "FlightReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ExpectError.h"
#include "FlightFixtures.h"
#include "InputLimits.h"
#include "PoseSendError.h"

namespace posesend {
namespace {

using testing_errors::ExpectError;

using testing_flights::fixtureText;
using testing_flights::Format;

// Every case goes through ParseFlight as one whole string, so the line numbers in the messages
// count from 1 over everything in it, comments, headers and blank lines included.
TEST(FlightReader, BadFilesAreNamedInFullByLineAndField) {
    const std::string good = "0 0 298 37.6188 -122.375 4\n";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"# recorded\n" + good + good + good + "\n" + good + "0 0 abc 47 11 600\n" + good,
         "flight.csv:7: field 3 (heading): \"abc\" is not a number"},
        {"1 2 3 4 5\n",
         "flight.csv:1: expected 6 fields (roll pitch heading latitude longitude elevation), found "
         "5"},
        {good + "1 2 3 4 5 6 7\n",
         "flight.csv:2: expected 6 fields (roll pitch heading latitude longitude elevation), found "
         "7"},
        {good + "0 0 298 37,6188 -122,375 4\n",
         "flight.csv:2: \"37,6188\" has a decimal comma: write 37.6188"},
        {"roll;pitch;heading;lat;lon;elev\n1;2;3;4,5;5;6\n",
         "flight.csv:2: column \"lat\": \"4,5\" has a decimal comma: write 4.5"},
        {"1,,3,4,5,6\n", "flight.csv:1: field 2 is empty"},
        {",1,2,3,4,5,6\n", "flight.csv:1: field 1 is empty"},
        {"1,2,3,4,5,6,\n", "flight.csv:1: field 7 is empty"},
        {good + "0\t0 298 37.6188 -122.375 nan\n",
         "flight.csv:2: field 6 (elevation): \"nan\" is not a finite number"},
        {good + "0 0 298 1e999 -122.375 4\n",
         "flight.csv:2: field 4 (latitude): \"1e999\" is not a finite number"},
        {good + "0 0 298 95 -122.375 4\n",
         "flight.csv:2: field 4 (latitude): 95 is outside -90 to 90"},
        {good + "0 0 298 37.6188 -122.375 4m\n",
         "flight.csv:2: field 6 (elevation): \"4m\" is not a number"},
        {"", "flight.csv is empty: it holds no flight to play"},
        {"# only a comment\n\n", "flight.csv: no poses in the file"},
        {"roll,pitch,heading,lat,lon,elev\n",
         "flight.csv:1: only a header line and no rows below it (a line without numbers is taken "
         "as the header)"},
        {"time,lat,alt\n0,47,600\n", "flight.csv:1: the header names no longitude column"},
        {"time,lat,lon,alt\n0,47,11,600\n2,47,11,600\n1,47,11,600\n",
         "flight.csv:4: the time goes back 1 s from the row before"},
        // A track with times needs one at every point.
        {"<?xml version=\"1.0\"?>\n<gpx>\n<trk><trkseg><trkpt lat=\"47\" lon=\"11\"><ele>1</ele>"
         "<time>2024-05-01T12:00:00Z</time></trkpt>\n<trkpt lat=\"47\" lon=\"11\"><ele>1</ele>"
         "</trkpt>\n</trkseg></trk></gpx>\n",
         "flight.csv:4: track point without <time>"},
        {"<?xml version=\"1.0\"?>\n<gpx>\n<trk>\n</gpx>\n",
         "flight.csv:4: malformed XML: Start-end tags mismatch"},
        {"AXXX\nHFDTE010524\nB1200004715600N0112100\n",
         "flight.csv:3: B record of 22 characters, shorter than the 35 of a fix"},
        // Times and heights that no flight has, refused where every reader's rows pass.
        {"time,lat,lon,alt\n0,47,11,600\n1e300,47,11,600\n",
         "flight.csv:3: the time 1e+300 s is outside -1e10 to 1e10 s"},
        {"time,lat,lon,alt\n-1e11,47,11,600\n",
         "flight.csv:2: the time -1e+11 s is outside -1e10 to 1e10 s"},
        {"time,lat,lon,alt\n0,47,11,1e308\n",
         "flight.csv:2: the elevation 1e+308 m is outside -1000 to 1000 km"},
        {good + "0 0 298 37.6188 -122.375 -1000001\n",
         "flight.csv: row 2: the elevation -1000001 m is outside -1000 to 1000 km"},
        // What a message quotes from the file is shown escaped, on one line.
        {good + "0 0 \x1b[2J 37.6188 -122.375 4\n",
         "flight.csv:2: field 3 (heading): \"\\x1b[2J\" is not a number"},
        {"time,lat,lon,alt\n0,4\a7,11,600\n",
         "flight.csv:2: column \"lat\": \"4\\x077\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The name flight.csv is passed for every case, also for the GPX and IGC texts. Their
        // messages speak of track points and B records, so it is the contents that picked the
        // reader.
        ExpectError(PoseSendError::Kind::input, c.message,
                    [&] { ParseFlight(c.text, "flight.csv", "flight.csv"); });
    }
}

// However the errors arise, in a field or in the order of the times, a reader names the first
// ten and stops, so that a file wrong on every line does not bury the terminal.
// A zip archive of one stored member, as an office document or any other zip is made.
std::string StoredZip(const std::string& name, const std::string& data) {
    // This is the CRC-32 that zip uses, worked out bit by bit: it starts from all ones and is
    // inverted at the end. A wrong sum could get the archive refused as damaged, before its member
    // is looked at.
    std::uint32_t crc = 0xffffffff;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // The term 0 - (crc & 1) is all ones when the lowest bit is set and 0 when it is not,
            // so the polynomial is mixed in only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
        }
    }
    crc = ~crc;
    // Zip stores its numbers with the lowest byte first. For example, little(0x04034b50, 4) gives
    // the bytes 50 4b 03 04, which begin with the letters PK.
    auto little = [](std::uint32_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i) {
            text += static_cast<char>((value >> (8 * i)) & 0xff);
        }
        return text;
    };
    auto size = static_cast<std::uint32_t>(data.size());
    auto nameSize = static_cast<std::uint32_t>(name.size());
    // These 26 bytes stand alike in the local header and in the central directory entry: version,
    // flags, method 0 for stored, time and date, checksum, both sizes, name length and extra
    // length. The size is written twice because stored data is as long packed as unpacked.
    // Changing a width here shifts both headers.
    std::string common = little(20, 2) + little(0, 2) + little(0, 2) + little(0, 4) +
                         little(crc, 4) + little(size, 4) + little(size, 4) + little(nameSize, 2) +
                         little(0, 2);
    std::string local = little(0x04034b50, 4) + common + name + data;
    // The central entry adds the version that made it before the shared bytes, then comment
    // length, disk, attributes and the offset of the local header. That offset is 0 because the
    // archive starts with the local header.
    std::string central = little(0x02014b50, 4) + little(20, 2) + common + little(0, 2) +
                          little(0, 2) + little(0, 2) + little(0, 4) + little(0, 4) + name;
    // The end record counts one entry, on this disk and in all, then gives the length of the
    // central directory and where it starts. It starts right after the local part, so its offset
    // is local.size().
    return local + central + little(0x06054b50, 4) + little(0, 2) + little(0, 2) + little(1, 2) +
           little(1, 2) + little(static_cast<std::uint32_t>(central.size()), 4) +
           little(static_cast<std::uint32_t>(local.size()), 4) + little(0, 2);
}

// Files that are no flight are named for what they are: nothing at all, a zip that is no KMZ,
// and a zip with a .kml that is one.
TEST(FlightReader, AnEmptyFileOrAZipWithoutKmlIsSaidToBeSo) {
    ExpectError(PoseSendError::Kind::input, "notes.gpx is empty: it holds no flight to play",
                [] { ParseFlight("", "notes.gpx", "notes.gpx"); });
    // The member is XML inside a sound zip, so only the missing .kml name can bring this message.
    ExpectError(PoseSendError::Kind::input,
                "report.docx: a zip archive, but not a KMZ: it holds no .kml document", [] {
                    ParseFlight(StoredZip("word/document.xml", "<w:document/>"), "report.docx",
                                "report.docx");
                });
    // The same writer with a .kml member has to play. This shows that the refusal above comes from
    // what the archive holds and not from a badly built zip.
    LoadedFlight kmz =
        ParseFlight(StoredZip("doc.kml", fixtureText("kml-track-angles.kml")), "a.kmz", "a.kmz");
    EXPECT_FALSE(kmz.recording.poses.empty()) << "the writer of the zip above is wrong";
}

TEST(FlightReader, StopsAfterTenErrorsOfAnyKind) {
    // Thirty rows are three times the limit of ten. Where each time lies before the last, the
    // first row has nothing to go back from, which still leaves 29 errors.
    auto lines = [](const std::string& first, auto row) {
        std::string text = first;
        for (int i = 0; i < 30; ++i) {
            text += row(i);
        }
        return text;
    };
    // Pads to two digits, for 0 to 99 only: 7 gives "07" and 42 gives "42". The callers pass 59 -
    // i with i below 30, so the seconds run from 59 down to 30 and stay valid.
    auto twoDigits = [](int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); };
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"table, a bad field a row",
         lines("time,lat,lon,alt\n", [](int i) { return std::to_string(i) + ",47,11,x\n"; })},
        {"table, each time before the last",
         lines("time,lat,lon,alt\n",
               [](int i) { return std::to_string(100 - i) + ",47,11,600\n"; })},
        {"GPX, each time before the last",
         lines("<gpx><trk><trkseg>\n",
               [&](int i) {
                   return "<trkpt lat=\"47\" lon=\"11\"><ele>1</ele><time>2024-05-01T12:00:" +
                          twoDigits(59 - i) + "Z</time></trkpt>\n";
               }) +
             "</trkseg></trk></gpx>\n"},
        {"IGC, each time before the last", lines("AXXX\nHFDTE010524\n",
                                                 [&](int i) {
                                                     return "B1200" + twoDigits(59 - i) +
                                                            "4715600N01121000EA0059000600\n";
                                                 })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ParseFlight(c.text, "f", "f");
            // Without this line a text that is read with no error would pass the test unnoticed,
            // since the checks are in the catch block.
            ADD_FAILURE() << "accepted";
        } catch (const PoseSendError& error) {
            std::string message = error.what();
            // Counting starts at 1 because the last line has no newline after it. Ten errors and
            // the closing line are 11 lines, joined by 10 newlines.
            std::size_t errorLines = 1;
            for (char ch : message) {
                errorLines += ch == '\n' ? 1 : 0;
            }
            EXPECT_EQ(errorLines, 11u) << message;
            EXPECT_TRUE(message.ends_with("\npose-send: f: stopped reading after 10 errors"))
                << message;
        }
    }
}

// Puts the byte-order mark first and then widens each byte to one 16-bit unit with a zero high
// byte. That is right for ASCII; a UTF-8 sequence of several bytes would come out as several
// characters.
std::string Utf16(const std::string& text, bool littleEndian) {
    std::string bytes = littleEndian ? "\xff\xfe" : "\xfe\xff";
    for (char c : text) {
        // The braces make a string of exactly these two characters, where parentheses would mean a
        // count and a fill character. The letter A becomes 41 00 in little endian and 00 41 in big
        // endian.
        bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return bytes;
}

// UTF-16 with its byte-order mark is text like any other, in every format, lines and all.
TEST(FlightReader, ReadsUtf16WithItsMarkInEveryFormat) {
    const std::string table = "time,lat,lon,alt\r\n0,47,11,600\r\n1,47.001,11,610\r\n";
    const std::string gpx =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<gpx>\n<trk><trkseg>\n"
        "<trkpt lat=\"47\" lon=\"11\"><ele>600</ele><time>2024-05-01T12:00:00Z</time></trkpt>\n"
        "<trkpt lat=\"47.001\" lon=\"11\"><ele>610</ele><time>2024-05-01T12:00:01Z</time>"
        "</trkpt>\n</trkseg></trk></gpx>\n";
    const std::string igc =
        "AXXXABC\nHFDTE010524\nB1200004700000N01100000EA0059000600\n"
        "B1200014700060N01100000EA0060000610\n";
    // All three texts hold the same two fixes, one second apart, the second at 610 m. The GPX and
    // IGC clock times start at 12:00:00, so times[1] being 1 shows that times count from the first
    // fix.
    for (bool littleEndian : {true, false}) {
        for (const std::string& text : {table, gpx, igc}) {
            SCOPED_TRACE(text + (littleEndian ? " as UTF-16 LE" : " as UTF-16 BE"));
            LoadedFlight flight = ParseFlight(Utf16(text, littleEndian), "f", "");
            ASSERT_EQ(flight.recording.poses.size(), 2u);
            EXPECT_EQ(flight.recording.poses[1].elevation, 610);
            EXPECT_EQ(flight.recording.times[1], 1);
        }
        std::string broken = gpx.substr(0, gpx.find("<ele>610</ele>")) +
                             gpx.substr(gpx.find("<time>2024-05-01T12:00:01Z"));
        ExpectError(PoseSendError::Kind::input, "f:5: track point without <ele>",
                    [&] { ParseFlight(Utf16(broken, littleEndian), "f", ""); });
    }
    // And every format of text reads its sample the same in UTF-16.
    for (const FormatDescriptor& format : FlightFormats()) {
        // Utf16 can only re-encode text, so formats with another kind of input are left out.
        if (format.input != FormatInput::text) {
            continue;
        }
        std::string sample = fixtureText(std::string(format.sample));
        LoadedFlight plain = ParseFlight(sample, "f", "");
        for (bool littleEndian : {true, false}) {
            SCOPED_TRACE(std::string(format.name) + (littleEndian ? " in UTF-16 LE" : " in BE"));
            LoadedFlight utf16 = ParseFlight(Utf16(sample, littleEndian), "f", "");
            EXPECT_EQ(utf16.format, &format);
            EXPECT_EQ(utf16.recording.times, plain.recording.times);
            ASSERT_EQ(utf16.recording.poses.size(), plain.recording.poses.size());
            EXPECT_EQ(utf16.recording.poses.back().elevation,
                      plain.recording.poses.back().elevation);
            // The warnings are compared too, so that a change of encoding neither adds one nor
            // loses one.
            EXPECT_EQ(utf16.warnings, plain.warnings);
        }
    }
}

// Beyond the most fixes a reader stops at once with one error, whatever the format.
TEST(FlightReader, StopsAtTheMostFixesInEveryFormat) {
    // The 2 is the most fixes allowed, the number that the messages below repeat. With it so low,
    // the third fix of any text is already one too many.
    ScopedInputLimits lowered({std::uint64_t{1} << 20, 2});
    // A thousand rows go far beyond the limit, yet one error is expected, at the third fix. A
    // reader that went on would report more.
    auto repeat = [](const std::string& first, auto row, const std::string& last = "") {
        std::string text = first;
        for (int i = 0; i < 1000; ++i) {
            text += row(i);
        }
        return text + last;
    };
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"six numbers", repeat("", [](int) { return "0 0 298 37.6188 -122.375 4\n"; }),
         "f: row 3: more than 2 fixes (the most pose-send plays)"},
        {"timed table",
         repeat("time,lat,lon,alt\n", [](int i) { return std::to_string(i) + ",47,11,600\n"; }),
         "f:4: more than 2 fixes (the most pose-send plays)"},
        {"GPX",
         repeat(
             "<gpx><trk><trkseg>\n",
             [](int i) {
                 // Starting minutes and seconds at 10 keeps them at two digits without padding.
                 // The times rise only up to i = 49, since at 50 the seconds fall back to 10
                 // within the same minute, but reading ends at the third point, long before that.
                 return "<trkpt lat=\"47\" lon=\"11\"><ele>1</ele><time>2024-05-01T12:" +
                        std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50) +
                        "Z</time></trkpt>\n";
             },
             "</trkseg></trk></gpx>\n"),
         "f:4: more than 2 fixes (the most pose-send plays)"},
        {"IGC",
         repeat("AXXX\nHFDTE010524\n", [](int) { return "B1200004715600N01121000EA0059000600\n"; }),
         "f:5: more than 2 fixes (the most pose-send plays)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectError(PoseSendError::Kind::input, c.message, [&] { ParseFlight(c.text, "f", ""); });
    }
    // Every format's sample has three fixes or more: one too many.
    for (const FormatDescriptor& format : FlightFormats()) {
        SCOPED_TRACE(format.name);
        try {
            ParseFlight(fixtureText(std::string(format.sample)), "f", "");
            ADD_FAILURE() << "accepted";
        } catch (const PoseSendError& error) {
            std::string message = error.what();
            // Only the end of the message is looked for, because the place before it differs from
            // format to format.
            EXPECT_NE(message.find(": more than 2 fixes (the most pose-send plays)"),
                      std::string::npos)
                << message;
            // A single line means one error alone, with no further ones and no closing line about
            // ten errors.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// A table whose first word starts with A and whose rows start with B is a table, not IGC.
TEST(FlightReader, PlaysATableThatStartsWithTheLettersOfIgcRecords) {
    LoadedFlight flight = ParseFlight(
        "Aircraft,time,lat,lon,alt\nB738,0,47,11,600\nB738,1,47.001,11,610\n", "f.csv", "");
    // The heights and times below are read by column name, so the extra Aircraft column in front
    // must not shift them.
    EXPECT_EQ(flight.format, Format("table"));
    ASSERT_EQ(flight.recording.poses.size(), 2u);
    EXPECT_EQ(flight.recording.poses[1].elevation, 610);
}

}  // namespace
}  // namespace posesend
