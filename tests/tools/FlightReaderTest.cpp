// A flight file of any format is checked whole; each error names the file, the line and the
// field, in full.
#include "FlightReader.h"

#include <gtest/gtest.h>

#include <string>

#include "PoseSendError.h"

namespace posesend {
namespace {

// Each case feeds ParseFlight one bad text and compares the whole message, so a change of wording
// in the reader has to be repeated here. The cases run through plain pose lines, tables with a
// header, GPX and IGC, since each of these words its errors in its own way.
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
        {"", "flight.csv: no poses in the file"},
        {"# only a comment\n\n", "flight.csv: no poses in the file"},
        {"roll,pitch,heading,lat,lon,elev\n",
         "flight.csv:1: only a header line and no rows below it (a line without numbers is taken "
         "as the header)"},
        {"time,lat,alt\n0,47,600\n", "flight.csv:1: the header names no longitude column"},
        {"time,lat,lon,alt\n0,47,11,600\n2,47,11,600\n1,47,11,600\n",
         "flight.csv:4: the time goes back 1 s from the row before"},
        {"<?xml version=\"1.0\"?>\n<gpx>\n<trk><trkseg>\n<trkpt lat=\"47\" lon=\"11\"><ele>1</ele>"
         "</trkpt>\n</trkseg></trk></gpx>\n",
         "flight.csv:4: track point without <time>"},
        {"<?xml version=\"1.0\"?>\n<gpx>\n<trk>\n</gpx>\n",
         "flight.csv:4: malformed XML: Start-end tags mismatch"},
        {"AXXX\nHFDTE010524\nB1200004715600N0112100\n",
         "flight.csv:3: B record of 22 characters, shorter than the 35 of a fix"},
    };
    // ADD_FAILURE does not end the test, so a text that is wrongly accepted is reported and the
    // remaining cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseFlight(c.text, "flight.csv", "flight.csv");
            ADD_FAILURE() << "accepted";
        } catch (const PoseSendError& error) {
            EXPECT_EQ(error.kind(), PoseSendError::Kind::input);
            // The std::string on the right makes this a comparison of contents, not of pointers.
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// However the errors arise, in a field or in the order of the times, a reader names the first
// ten and stops, so that a file wrong on every line does not bury the terminal.
TEST(FlightReader, StopsAfterTenErrorsOfAnyKind) {
    // Thirty rows are well above the limit of ten. In the cases about time the first row has no
    // row before it to contradict, which still leaves 29 errors.
    auto lines = [](const std::string& first, auto row) {
        std::string text = first;
        for (int i = 0; i < 30; ++i) {
            text += row(i);
        }
        return text;
    };
    // Holds for 0 to 99 only: 7 gives "07". The callers pass 59 - i with i below 30, so 59 down to
    // 30. Starting from a std::string matters, as adding two chars would give an integer.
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
                                                     // The pieces add up to 35 characters, 5 + 2 + 28,
                                                     // the least that counts as a fix. A shorter record
                                                     // would fail for its length and never reach the
                                                     // check of the times.
                                                     return "B1200" + twoDigits(59 - i) +
                                                            "4715600N01121000EA0059000600\n";
                                                 })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ParseFlight(c.text, "f", "f");
            ADD_FAILURE() << "accepted";
        } catch (const PoseSendError& error) {
            std::string message = error.what();
            // Starts at 1 because the message has one line more than it has line breaks.
            std::size_t errorLines = 1;
            for (char ch : message) {
                errorLines += ch == '\n' ? 1 : 0;
            }
            // Ten errors and the closing line that says reading stopped.
            EXPECT_EQ(errorLines, 11u) << message;
            // The leading line break in the expected ending proves that the notice has a line of
            // its own.
            EXPECT_TRUE(message.ends_with("\npose-send: f: stopped reading after 10 errors"))
                << message;
        }
    }
}

}  // namespace
}  // namespace posesend
