/*
 * Builds small FIT files in memory, mostly with FitWriter, reads them with ReadFit and compares
 * the recording, warnings and errors with what was written. Most files vary one track of three
 * fixes, kHop; a ReadCase ties a file's bytes to what reading them must give, and one table test
 * runs them all. Other tests damage the bytes, break the layout, hit the fixes limit or change
 * byte after byte, and the last exchanges files with gpsbabel where it can be run. A definition
 * has to be written before the data messages that use its local type, and offset() has to be taken
 * before a message to get the byte that an error or warning names.
 */
#include "FitReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FitWriter.h"
#include "FlightFixtures.h"
#include "GpxReader.h"
#include "InputLimits.h"

namespace posesend {
namespace {

using namespace testing_flights;

// A semicircle is 8.4e-8 degrees.
constexpr double kSemicircleTolerance = 1e-7;

// RecordValues gives its values in this order, so the two must change together.
const std::vector<FitField> kRecordFields = {kFitTimestamp, kFitLatitude, kFitLongitude,
                                             kFitAltitude};
// An Expected is latitude, longitude, elevation and seconds from the start. The times skip second
// 2, which leaves room for a heading without a record. Whole metres are exact in FIT's fifths of a
// metre, so reading them back loses nothing.
const std::vector<Expected> kHop = {
    {47.26, 11.35, 600, 0}, {47.2605, 11.3505, 610, 1}, {47.261, 11.351, 620, 3}};

// The fix's own time is not used: the caller passes the full FIT timestamp, such as kFitNoon + 3
// for kHop[2]. Only a definition with the fields of kRecordFields, in that order, can take these
// values.
std::vector<std::uint64_t> RecordValues(std::uint64_t time, const Expected& fix) {
    return {time, Semicircles(fix.latitude), Semicircles(fix.longitude),
            FitAltitude(fix.elevation)};
}

// The file_id message every file starts with: an activity, and when it was made (not a
// timestamp field: no time for the records).
FitWriter& StartActivity(FitWriter& writer) {
    // The definition takes local type 0, so the callers put their own messages on other local
    // types. The writer passed in is returned, so that more calls can be chained to it.
    return writer.define(0, 0, {{0, 1, kFitEnum}, {4, 4, kFitUint32}}).data(0, {4, kFitNoon});
}

// The hop as a device writes it: file_id, the record definition, a record each.
FitWriter Hop(FitWriter::Header header = FitWriter::Header::withCrc, bool bigEndian = false) {
    // The record definition stays in force on local type 1 after the return, so a caller can
    // append more records with data(1, ...), as RepeatedTimes does.
    FitWriter writer(header);
    StartActivity(writer).define(1, 20, kRecordFields, bigEndian);
    for (const Expected& fix : kHop) {
        writer.data(1, RecordValues(kFitNoon + static_cast<std::uint64_t>(fix.time), fix));
    }
    return writer;
}

// Picks the messages of one severity in the order they were reported, which the callers compare
// too. The check of the line covers problems of both severities, as it comes before the filter.
std::vector<std::string> Messages(const ReadResult& result, Problem::Severity severity) {
    std::vector<std::string> messages;
    for (const Problem& problem : result.problems) {
        EXPECT_EQ(problem.line, 0) << "a FIT file has no lines";
        if (problem.severity == severity) {
            messages.push_back(problem.message);
        }
    }
    return messages;
}

// A file's bytes with the fixes and warnings that reading them must give, no errors being allowed.
// Cases that leave out startEpoch start at kFitNoon; one without a date sets it to nullopt.
struct ReadCase {
    std::string bytes;
    std::vector<Expected> fixes;
    std::vector<std::string> warnings;
    std::optional<double> startEpoch = kUnixNoon;
};

ReadCase CompressedTimestamps() {
    // An event's timestamp, whose low five bits are 29, is the base of the compressed headers
    // after it: 30 is a second later; 2 is below 30, so the next 32-second block (6 s later);
    // 4 is above 2, in that block. GPSBabel 1.8 adds each offset to the last timestamp, which
    // would put these records 30 s, 32 s and 36 s after the event.
    std::uint64_t event = (kFitNoon & ~std::uint64_t{0x1F}) + 29;
    // The record definition below has no timestamp field, so a record's time can come only from
    // its compressed header and the event before it.
    FitWriter writer;
    StartActivity(writer)
        .define(2, 21, {kFitTimestamp, {0, 1, kFitEnum}})
        .data(2, {event, 0})
        .define(1, 20, {kFitLatitude, kFitLongitude, kFitAltitude});
    // Each offset is the low five bits of a time. A compressed header has just two bits for the
    // local type, so the records must be on a type from 0 to 3.
    const int offsets[] = {30, 2, 4};
    for (std::size_t i = 0; i < kHop.size(); ++i) {
        const Expected& fix = kHop[i];
        writer.compressed(
            1, offsets[i],
            {Semicircles(fix.latitude), Semicircles(fix.longitude), FitAltitude(fix.elevation)});
    }
    std::vector<Expected> fixes = kHop;
    // Counted from the start of the event's 32-second block, the records are at 30, 32 + 2 = 34
    // and 32 + 4 = 36, so at 0, 4 and 6 from the first.
    fixes[1].time = 4;
    fixes[2].time = 6;
    // The recording starts at its first record, a second after the event, not at the event itself.
    return {writer.bytes(), fixes, {}, kUnixNoon + static_cast<double>(event + 1 - kFitNoon)};
}

// A data message is read by the latest definition of its local type, and a message that is not
// known has to be stepped over by its defined size: here 5 + 6 + 1 = 12 bytes for the one numbered
// 0xFF01. Were that size wrong, every record after it would be read from the wrong byte. Local
// type 15 is the highest that a normal header's four bits can hold.
ReadCase UnknownMessagesAndRedefinedTypes() {
    FitWriter writer;
    StartActivity(writer).define(1, 20, kRecordFields).data(1, RecordValues(kFitNoon, kHop[0]));
    // A maker's own message on the record's local type, a string and an array among its fields,
    // then the record's layout again, its fields in another order.
    writer.define(1, 0xFF01, {{0, 5, kFitString}, {1, 6, kFitUint16}, {2, 1, kFitUint8}})
        .data(1, {0x6f6c6c6568, 0, 7})
        .define(15, 22, {{0, 2, kFitUint16}})
        .data(15, {3})
        .define(1, 20, {kFitAltitude, kFitLongitude, kFitLatitude, kFitTimestamp});
    // The first fix was written under the old layout, so the loop starts at 1.
    for (std::size_t i = 1; i < kHop.size(); ++i) {
        const Expected& fix = kHop[i];
        writer.data(
            1, {FitAltitude(fix.elevation), Semicircles(fix.longitude), Semicircles(fix.latitude),
                kFitNoon + static_cast<std::uint64_t>(fix.time)});
    }
    return {writer.bytes(), kHop, {}};
}

// The last argument of define adds developer fields to the definition. RecordValues has no values
// for them, and the reader has to step over their bytes to find the next record.
ReadCase DeveloperFields() {
    FitWriter writer;
    StartActivity(writer).define(1, 20, kRecordFields, false, {3, 1});
    for (const Expected& fix : kHop) {
        writer.data(1, RecordValues(kFitNoon + static_cast<std::uint64_t>(fix.time), fix));
    }
    return {writer.bytes(), kHop, {}};
}

ReadCase EnhancedAltitudeFirst() {
    // enhanced_altitude wins over altitude wherever it stands; altitude stands in for it where
    // it is invalid.
    FitWriter writer;
    StartActivity(writer)
        .define(1, 20,
                {kFitTimestamp, kFitLatitude, kFitLongitude, kFitEnhancedAltitude, kFitAltitude})
        .data(1, {kFitNoon, Semicircles(47.26), Semicircles(11.35), FitAltitude(9200.4),
                  FitAltitude(600)})
        .data(1, {kFitNoon + 1, Semicircles(47.2605), Semicircles(11.3505), 0xFFFFFFFF,
                  FitAltitude(610)})
        .define(1, 20,
                {kFitTimestamp, kFitLatitude, kFitLongitude, kFitAltitude, kFitEnhancedAltitude})
        .data(1, {kFitNoon + 3, Semicircles(47.261), Semicircles(11.351), FitAltitude(1),
                  FitAltitude(-420.2)});
    // The first height is the enhanced one, not 600. The second is 610 because 0xFFFFFFFF is the
    // invalid value of a uint32. The third is -420.2 although the altitude of 1 now stands before
    // it.
    return {writer.bytes(),
            {{47.26, 11.35, 9200.4, 0}, {47.2605, 11.3505, 610, 1}, {47.261, 11.351, -420.2, 3}},
            {}};
}

// Records lacking a value are skipped and counted under one warning for each kind. Several of them
// carry the time of kHop[1], which must still be kept: a skipped record does not count as the
// record before when repeated times are looked for.
ReadCase InvalidValues() {
    FitWriter writer;
    StartActivity(writer).define(1, 20, kRecordFields);
    writer.data(1, RecordValues(kFitNoon, kHop[0]));
    // Taken before the write, so it is the byte where the first skipped message starts.
    std::size_t noLatitude = writer.offset();
    // 0x7FFFFFFF is the invalid value of a sint32. One record lacks its latitude and the other its
    // longitude, and both count as without a position.
    writer.data(1, {kFitNoon + 1, 0x7FFFFFFF, Semicircles(11.35), FitAltitude(600)})
        .data(1, {kFitNoon + 1, Semicircles(47.26), 0x7FFFFFFF, FitAltitude(600)});
    std::size_t noAltitude = writer.offset();
    // 0xFFFF is the invalid value of the 16-bit altitude.
    writer.data(1, {kFitNoon + 1, Semicircles(47.26), Semicircles(11.35), 0xFFFF});
    std::size_t noTime = writer.offset();
    // This record and the next one, whose time is the 0 of a uint32z, make the two without a time.
    writer.data(1, {0xFFFFFFFF, Semicircles(47.26), Semicircles(11.35), FitAltitude(600)});
    // A `z` type's invalid value is 0.
    writer.define(2, 20, {{253, 4, kFitUint32z}, kFitLatitude, kFitLongitude, kFitAltitude})
        .data(2, {0, Semicircles(47.26), Semicircles(11.35), FitAltitude(600)})
        .data(1, RecordValues(kFitNoon + 1, kHop[1]))
        .data(1, RecordValues(kFitNoon + 3, kHop[2]));
    auto skipped = [](const std::string& count, const std::string& what, std::size_t at) {
        return "skipped " + count + " without " + what + " (the first at byte " +
               std::to_string(at) + ")";
    };
    return {
        writer.bytes(),
        kHop,
        {skipped("2 records", "a position", noLatitude),
         skipped("1 record", "an altitude", noAltitude), skipped("2 records", "a time", noTime)}};
}

// The second file brings its own header, definitions and CRC, and its records use local type 3
// where the first used 1. Its fix comes 9 s after the first file's start, so the two read as one
// recording with one time base.
ReadCase ChainedFilesAndTrailingBytes() {
    FitWriter second;
    StartActivity(second).define(3, 20, kRecordFields).data(3, RecordValues(kFitNoon + 9, kHop[0]));
    std::string bytes = Hop().bytes() + second.bytes();
    // The position of the first stray byte, so it is taken before the zeros are added.
    std::size_t end = bytes.size();
    bytes += std::string(4, '\0');
    std::vector<Expected> fixes = kHop;
    fixes.push_back({47.26, 11.35, 600, 9});
    return {bytes,
            fixes,
            {"ignored the 4 bytes after the end of the FIT data at byte " + std::to_string(end)}};
}

// Hop already ends with a record at kFitNoon + 3. That one is kept and the two after it are
// dropped with a single warning that names the first of them.
ReadCase RepeatedTimes() {
    FitWriter writer = Hop();
    std::size_t repeat = writer.offset();
    writer.data(1, RecordValues(kFitNoon + 3, kHop[2]))
        .data(1, RecordValues(kFitNoon + 3, kHop[2]));
    return {writer.bytes(),
            kHop,
            {"skipped 2 records with the same time as the record before (the first at byte " +
             std::to_string(repeat) + ")"}};
}

ReadCase SecondsSincePowerOn() {
    // Timestamps below 0x10000000 count from the device's start: no date.
    FitWriter writer;
    StartActivity(writer).define(1, 20, kRecordFields);
    for (const Expected& fix : kHop) {
        // 5000 is far below 0x10000000, so no start is expected, yet the times from the first
        // record are still 0, 1 and 3.
        writer.data(1, RecordValues(5000 + static_cast<std::uint64_t>(fix.time), fix));
    }
    return {writer.bytes(), kHop, {}, std::nullopt};
}

TEST(FitReader, ReadsRecordsWhateverTheQuirk) {
    ReadCase south;
    {
        FitWriter writer;
        StartActivity(writer).define(1, 20, kRecordFields);
        // An altitude field counts fifths of a metre up from -500 m, so -30.2 can be stored
        // exactly.
        south.fixes = {{-33.9461, -70.5, -30.2, 0}, {-33.95, -70.51, 4000, 2}};
        for (const Expected& fix : south.fixes) {
            writer.data(1, RecordValues(kFitNoon + static_cast<std::uint64_t>(fix.time), fix));
        }
        south.bytes = writer.bytes();
    }
    // The table holds functions, so each file is built inside its own SCOPED_TRACE and a failure
    // while building it carries the case's name. The lambda for the south returns a copy of the
    // case built above.
    const std::pair<const char*, std::function<ReadCase()>> cases[] = {
        {"a plain file",
         [] {
             return ReadCase{Hop().bytes(), kHop, {}};
         }},
        {"a 12-byte header",
         [] {
             return ReadCase{Hop(FitWriter::Header::short12).bytes(), kHop, {}};
         }},
        {"a header without its CRC",
         [] {
             return ReadCase{Hop(FitWriter::Header::withoutCrc).bytes(), kHop, {}};
         }},
        {"big-endian definitions",
         [] {
             return ReadCase{Hop(FitWriter::Header::withCrc, true).bytes(), kHop, {}};
         }},
        {"south, west and below sea level", [&] { return south; }},
        {"compressed timestamps, rolling over", CompressedTimestamps},
        {"unknown messages and redefined local types", UnknownMessagesAndRedefinedTypes},
        {"developer fields", DeveloperFields},
        {"enhanced_altitude and altitude", EnhancedAltitudeFirst},
        {"invalid values", InvalidValues},
        {"chained files and bytes after them", ChainedFilesAndTrailingBytes},
        {"repeated times", RepeatedTimes},
        {"seconds since power-on", SecondsSincePowerOn},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        ReadCase c = make();
        ReadResult result = ReadFit(c.bytes);
        // Comparing with an empty list, not just testing failed(), prints the messages when a case
        // goes wrong.
        EXPECT_EQ(Messages(result, Problem::Severity::error), std::vector<std::string>{});
        EXPECT_EQ(Messages(result, Problem::Severity::warning), c.warnings);
        expectTrack(result.recording, c.fixes, kSemicircleTolerance);
        EXPECT_EQ(result.recording.startEpoch, c.startEpoch);
        // These hold for every case: heights above sea level, no heading without GPS metadata, a
        // timed track and not a path, and heights present.
        EXPECT_EQ(result.recording.heightDatum, HeightDatum::seaLevel);
        EXPECT_FALSE(result.recording.hasHeading);
        EXPECT_FALSE(result.recording.path);
        EXPECT_FALSE(result.recording.heightsMissing);
    }
}

// The first error of the bytes, which should be the only one.
std::string ErrorOf(const std::string& bytes) {
    std::vector<std::string> errors = Messages(ReadFit(bytes), Problem::Severity::error);
    EXPECT_EQ(errors.size(), 1u);
    // Bytes that read without an error give "" after the failed expectation, so front() is not
    // called on an empty list and the test goes on.
    return errors.empty() ? "" : errors.front();
}

// A CRC has 16 bits, so the text is "0x", four digits and the end mark: 7 of the 8 characters.
std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

TEST(FitReader, RefusesDamagedFilesSayingWhere) {
    const std::string hop = Hop().bytes();
    // The file's CRC is its last two bytes, so this is also the end of the data.
    const std::size_t crcAt = hop.size() - 2;
    // The low byte comes first, so these two bytes read as 0x1234.
    std::string wrongCrc = hop.substr(0, crcAt) + "\x34\x12";
    EXPECT_EQ(ErrorOf(wrongCrc), "the file's CRC at byte " + std::to_string(crcAt) +
                                     " is 0x1234 but its bytes give " +
                                     Hex4(FitCrc(hop.substr(0, crcAt))) + ": the file is damaged");
    std::string flipped = hop;
    // Byte 40 is in the data, after the 14-byte header. The stored CRC is still that of the intact
    // bytes, so the message has the CRC of hop as stored and that of flipped as computed.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x01);
    EXPECT_EQ(ErrorOf(flipped), "the file's CRC at byte " + std::to_string(crcAt) + " is " +
                                    Hex4(FitCrc(hop.substr(0, crcAt))) + " but its bytes give " +
                                    Hex4(FitCrc(flipped.substr(0, crcAt))) +
                                    ": the file is damaged");
    std::string header = hop;
    // Bytes 12 and 13 hold the CRC of the 12 before them, low byte first, so changing the lowest
    // bit of byte 12 changes the lowest bit of the value. The file's own CRC covers these bytes as
    // well, but the header's is the one error reported.
    header[12] = static_cast<char>(header[12] ^ 0x01);
    EXPECT_EQ(ErrorOf(header), "the header's CRC is " + Hex4(FitCrc(hop.substr(0, 12)) ^ 0x01) +
                                   " but its bytes give " + Hex4(FitCrc(hop.substr(0, 12))) +
                                   ": the file is damaged");

    const std::string size = std::to_string(hop.size());
    // The 16 bytes that are not data are the 14-byte header and the 2-byte CRC.
    const std::string dataSize = std::to_string(hop.size() - 16);
    // Cuts of 1 and 11 bytes end before ".FIT" is complete at byte 11. They are still reported as
    // cut short, with the header's size taken from the first byte.
    for (std::size_t cut : {1, 11, 13}) {
        EXPECT_EQ(ErrorOf(hop.substr(0, cut)), "the file is cut short: it ends after " +
                                                   std::to_string(cut) +
                                                   " bytes, inside its 14-byte header");
    }
    // 50 bytes hold the whole header but not all the data, so the message can say how much data
    // the header promises.
    EXPECT_EQ(ErrorOf(hop.substr(0, 50)),
              "the file is cut short: it ends after 50 bytes, but its "
              "header gives " +
                  dataSize + " bytes of data, to byte " + std::to_string(crcAt) +
                  ", and a CRC after them");
    EXPECT_EQ(ErrorOf(hop.substr(0, hop.size() - 1)),
              "the file is cut short: it ends after " + std::to_string(hop.size() - 1) +
                  " bytes, before the 2-byte CRC due at byte " + std::to_string(crcAt));
    // Every cut is refused, none read past the end.
    for (std::size_t cut = 0; cut < hop.size(); ++cut) {
        std::string error = ErrorOf(hop.substr(0, cut));
        // Only an empty input is called no FIT file, as it has not even the header's size.
        EXPECT_TRUE(error.starts_with(cut == 0 ? "not a FIT file: " : "the file is cut short: "))
            << cut << ": " << error;
    }
}

TEST(FitReader, RefusesFilesWithoutFixesOrOfBrokenLayout) {
    FitWriter noRecord;
    StartActivity(noRecord);
    // Its one record has a time and a value in field 3 but no position, so the error is the same
    // as for a file without records.
    FitWriter noPosition;
    StartActivity(noPosition)
        .define(1, 20, {kFitTimestamp, {3, 1, kFitUint8}})
        .data(1, {kFitNoon, 120});
    const std::string noFix =
        "no record with a position in the file (a device without GPS, or indoors, records none)";
    FitWriter undefined;
    // The header byte of a data message on local type 2, placed right after the 14-byte file
    // header: hence byte 14 in the error.
    undefined.raw("\x02");
    FitWriter byteOrder;
    StartActivity(byteOrder);
    std::size_t byteOrderAt = byteOrder.offset();
    // 0x41 is a definition (0x40) for local type 1; after it come a reserved byte, the byte order
    // 2, message number 20 and no fields. The length is passed because the text holds zero bytes,
    // which would end it early.
    byteOrder.raw(std::string("\x41\x00\x02\x14\x00\x00", 6));
    FitWriter pastTheEnd;
    StartActivity(pastTheEnd).define(1, 20, kRecordFields);
    std::size_t pastAt = pastTheEnd.offset();
    // A data message on local type 1 with two bytes after its header, where the record layout
    // needs 4 + 4 + 4 + 2 = 14.
    pastTheEnd.raw(std::string("\x01\x00\x00", 3));
    FitWriter back = Hop();
    std::size_t backAt = back.offset();
    // Hop ends at 3 s and this record is at 1 s. Going back is an error, while an equal time is
    // only skipped with a warning.
    back.data(1, RecordValues(kFitNoon + 1, kHop[1]));
    FitWriter offTheGlobe;
    StartActivity(offTheGlobe).define(1, 20, kRecordFields);
    std::size_t offTheGlobeAt = offTheGlobe.offset();
    // 0x50000000 is 0.625 of 2^31 semicircles, and 0.625 * 180 gives 112.5 degrees.
    offTheGlobe.data(1, {kFitNoon, 0x50000000, Semicircles(11.35), FitAltitude(600)});
    const std::pair<std::string, std::string> cases[] = {
        {"time,lat,lon\n1,2,3\n",
         "not a FIT file: it does not start with a FIT header (a header size of 12 or 14 and "
         "\".FIT\" at bytes 8 to 11)"},
        {noRecord.bytes(), noFix},
        {noPosition.bytes(), noFix},
        {undefined.bytes(),
         "byte 14: a data message of local type 2, which no definition message before it "
         "defines"},
        {byteOrder.bytes(), "byte " + std::to_string(byteOrderAt) +
                                ": a definition message with the byte order 2 (0 is "
                                "little-endian, 1 big-endian)"},
        {pastTheEnd.bytes(), "byte " + std::to_string(pastAt) +
                                 ": the data message runs past the end of the data at byte " +
                                 std::to_string(pastTheEnd.offset())},
        {back.bytes(),
         "byte " + std::to_string(backAt) + ": the time goes back 2 s from the record before"},
        {offTheGlobe.bytes(),
         "byte " + std::to_string(offTheGlobeAt) + ": the latitude 112.5 is outside -90 to 90"},
    };
    for (const auto& [bytes, error] : cases) {
        // The expected error names the case, as the bytes are mostly not printable.
        SCOPED_TRACE(error);
        EXPECT_EQ(ErrorOf(bytes), error);
    }
}

TEST(FitReader, TakesTheHeadingOfTheRecordsSecondFromGpsMetadata) {
    const FitField timestampMs{0, 2, kFitUint16};
    // In hundredths of a degree: 9050 is 90.5 degrees.
    const FitField heading{5, 2, kFitUint16};
    FitWriter writer;
    StartActivity(writer)
        .define(1, 20, kRecordFields)
        .define(2, 160, {kFitTimestamp, timestampMs, heading})
        .data(2, {kFitNoon, 0, 9050})  // before its record
        .data(1, RecordValues(kFitNoon, kHop[0]))
        .data(2, {kFitNoon, 500, 9100})  // a later one of the same second
        .data(1, RecordValues(kFitNoon + 1, kHop[1]))
        .data(2, {kFitNoon + 1, 0, 0xFFFF})   // invalid: no heading
        .data(2, {kFitNoon + 1, 200, 18000})  // after its record
        .data(2, {kFitNoon + 2, 0, 27000})    // a second without a record
        .data(1, RecordValues(kFitNoon + 3, kHop[2]));
    ReadResult result = ReadFit(writer.bytes());
    EXPECT_FALSE(result.failed());
    expectTrack(result.recording, kHop, kSemicircleTolerance);
    EXPECT_TRUE(result.recording.hasHeading);
    // Second 0 has 90.5 at 0 ms and 91 at 500 ms, and the former is taken. Second 1 passes over
    // the invalid value and takes the 180 written after its record. Second 3 has no heading of its
    // own and keeps the 180 of the record before; the 270 of second 2 belongs to no record and is
    // not used.
    const double headings[] = {90.5, 180, 180};  // the last known holds
    for (std::size_t i = 0; i < kHop.size(); ++i) {
        EXPECT_DOUBLE_EQ(result.recording.poses[i].heading, headings[i]) << i;
    }
}

TEST(FitReader, ReadsACourseWithoutTimesAsAPathAndOneWithoutHeightsAsSuch) {
    // Written without StartActivity, as its file_id gives the type 6, a course, and no time. The
    // records have no timestamp field either, which is what makes the result a path with empty
    // times.
    FitWriter course;
    course.define(0, 0, {{0, 1, kFitEnum}})
        .data(0, {6})
        .define(1, 20, {kFitLatitude, kFitLongitude, kFitAltitude});
    FitWriter noHeights;
    StartActivity(noHeights).define(1, 20, {kFitTimestamp, kFitLatitude, kFitLongitude});
    for (const Expected& fix : kHop) {
        course.data(
            1, {Semicircles(fix.latitude), Semicircles(fix.longitude), FitAltitude(fix.elevation)});
        noHeights.data(1, {kFitNoon + static_cast<std::uint64_t>(fix.time),
                           Semicircles(fix.latitude), Semicircles(fix.longitude)});
    }
    ReadResult path = ReadFit(course.bytes());
    EXPECT_FALSE(path.failed());
    EXPECT_TRUE(path.recording.path);
    EXPECT_TRUE(path.recording.times.empty());
    ASSERT_EQ(path.recording.poses.size(), kHop.size());
    EXPECT_NEAR(path.recording.poses[2].latitude, 47.261, kSemicircleTolerance);
    EXPECT_EQ(path.recording.poses[2].elevation, 620);
    EXPECT_FALSE(path.recording.startEpoch);

    ReadResult flat = ReadFit(noHeights.bytes());
    EXPECT_FALSE(flat.failed());
    // ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(flat.recording.heightsMissing);
    EXPECT_EQ(flat.recording.heightsMissing->message, "the file's records give no altitude");
    std::vector<Expected> atZero = kHop;
    // Without altitudes the poses hold an elevation of 0, and heightsMissing tells this apart from
    // a real height of 0.
    for (Expected& fix : atZero) {
        fix.elevation = 0;
    }
    expectTrack(flat.recording, atZero, kSemicircleTolerance);
}

TEST(FitReader, StopsAtTheFixesLimit) {
    // The first limit is far above what this small file needs, so only the second, two fixes, can
    // stop the reader. The third fix of the hop is the one refused.
    ScopedInputLimits limits({std::uint64_t{1} << 30, 2});
    ReadResult result = ReadFit(Hop().bytes());
    EXPECT_EQ(Messages(result, Problem::Severity::error),
              std::vector<std::string>{"row 3: " + TooManyFixesMessage()});
}

// Any byte of the data changed and the CRC made right again: read or refused, never past the end
// (the sanitizer build sees to that), never a fix off the globe.
TEST(FitReader, SurvivesEveryChangedByteBehindARightCrc) {
    // One file with several kinds of message, so that the changed bytes reach different parts of
    // the reader: records with a developer field, headings on local type 2, and a record timed by
    // a compressed header on local type 3.
    FitWriter writer;
    StartActivity(writer)
        .define(1, 20, kRecordFields, false, {2})
        .define(2, 160, {kFitTimestamp, {5, 2, kFitUint16}})
        .define(3, 20, {kFitLatitude, kFitLongitude, kFitAltitude});
    for (const Expected& fix : kHop) {
        std::uint64_t time = kFitNoon + static_cast<std::uint64_t>(fix.time);
        writer.data(1, RecordValues(time, fix)).data(2, {time, 4500});
    }
    writer.compressed(3, 7, {Semicircles(1), Semicircles(2), FitAltitude(3)});
    const std::string file = writer.bytes();
    // Starts after the 14-byte header and stops before the 2-byte CRC, which is worked out anew
    // for each change.
    for (std::size_t at = 14; at + 2 < file.size(); ++at) {
        // Turns the byte into a definition header (0x40) whose local type and developer-data bit
        // (0x20) vary with the position: at byte 37, 0x25, it is 0x65, a definition of local type
        // 5 with developer fields.
        auto definition = static_cast<unsigned>(0x40 | (at & 0x2F));
        // Where a message header is expected, 0x80, 0xC0 and 0xFF are compressed headers for local
        // types 0, 2 and 3.
        for (unsigned value : {0x00u, 0x7Fu, 0x80u, 0xC0u, 0xFFu, definition}) {
            std::string changed = file.substr(0, file.size() - 2);
            changed[at] = static_cast<char>(value);
            std::uint16_t crc = FitCrc(changed);
            // Low byte first, as in the file's own CRC.
            changed += static_cast<char>(crc & 0xFF);
            changed += static_cast<char>(crc >> 8);
            ReadResult result = ReadFit(changed);
            // Being refused is a good result too. Bytes that are accepted must give at least one
            // fix, and each fix must lie on the globe.
            if (!result.failed()) {
                ASSERT_FALSE(result.recording.poses.empty()) << at;
                for (const Pose& pose : result.recording.poses) {
                    EXPECT_LE(std::abs(pose.latitude), 90) << at;
                    EXPECT_LE(std::abs(pose.longitude), 180) << at;
                }
            }
        }
    }
}

// A long flight's GPX, generated: south and west, from below sea level to 8 km, over midnight
// at the year's end, with gaps of more than the 32 s a compressed timestamp spans.
[[maybe_unused]] std::string LongFlightGpx() {
    std::string gpx =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    int second = 0;  // after 2024-12-31T23:00:00Z
    for (int i = 0; i < 3000; ++i) {
        // Every hundredth step is 45 s, the others 1 s: 30 * 45 + 2970 = 4320 s, so the track ends
        // at 00:12:00.
        second += i % 100 == 99 ? 45 : 1;
        double latitude = -33.9 - i * 1.7e-4;
        double longitude = -70.5 + std::sin(i / 300.0) * 0.8;
        double elevation = -420.37 + i * 2.8;
        // Midnight is 3600 s after 23:00. From there the date changes and the hour is 0; minutes
        // and seconds wrap by the remainders below.
        bool newYear = second >= 3600;  // under two hours in all
        char point[200];
        std::snprintf(point, sizeof point,
                      "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.2f</ele>"
                      "<time>%sT%02d:%02d:%02dZ</time></trkpt>\n",
                      latitude, longitude, elevation, newYear ? "2025-01-01" : "2024-12-31",
                      newYear ? 0 : 23, (second / 60) % 60, second % 60);
        gpx += point;
    }
    return gpx + "</trkseg></trk></gpx>\n";
}

[[maybe_unused]] std::string FileBytes(const std::filesystem::path& path) {
    // Binary, so that no line ends are translated in a FIT file. A file that cannot be opened
    // gives an empty string, which ReadFit refuses.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool HaveGpsbabel() {
#ifdef _WIN32
    return false;  // its files are compared on Linux
#else
    // The shell's status is 0 when it finds the program; what it prints is thrown away.
    return std::system("command -v gpsbabel >/dev/null 2>&1") == 0;
#endif
}

// GPSBabel writes FIT files on its own: they read as the GPX they were made from, to the
// semicircle, the fifth of a metre and the second (a FIT timestamp has no fractions). Its reader
// times compressed timestamps otherwise (CompressedTimestamps), so files with them are not
// given to it.
TEST(FitReader, ReadsGpsbabelsFilesAsTheirGpx) {
    if (!HaveGpsbabel()) {
        GTEST_SKIP() << "no gpsbabel to run (on Linux: apt-get install gpsbabel): its FIT "
                        "files are not compared";
    }
    // A random name keeps runs at the same time from writing over each other's files.
    std::filesystem::path directory = std::filesystem::path(::testing::TempDir()) /
                                      ("fit-gpsbabel-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(directory);
    const std::pair<const char*, std::string> flights[] = {
        {"gpx-1.1.gpx", fixtureText("gpx-1.1.gpx")}, {"a long flight", LongFlightGpx()}};
    for (const auto& [name, gpx] : flights) {
        SCOPED_TRACE(name);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before gpsbabel opens it.
        std::ofstream(directory / "track.gpx", std::ios::binary) << gpx;
        std::string command = "gpsbabel -i gpx -f '" + (directory / "track.gpx").string() +
                              "' -o garmin_fit -F '" + (directory / "track.fit").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ReadResult fit = ReadFit(FileBytes(directory / "track.fit"));
        ReadResult original = ReadGpx(gpx);
        ASSERT_FALSE(original.failed());
        EXPECT_EQ(Messages(fit, Problem::Severity::error), std::vector<std::string>{});
        const Recording& got = fit.recording;
        const Recording& want = original.recording;
        ASSERT_EQ(got.poses.size(), want.poses.size());
        ASSERT_TRUE(got.startEpoch && want.startEpoch);
        for (std::size_t i = 0; i < want.poses.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(got.poses[i].latitude, want.poses[i].latitude, kSemicircleTolerance);
            EXPECT_NEAR(got.poses[i].longitude, want.poses[i].longitude, kSemicircleTolerance);
            EXPECT_NEAR(got.poses[i].elevation, want.poses[i].elevation, 0.2);
            // The whole time is rounded down, not its parts. With a start at 10.6 s and a fix 1.5
            // s later, 12.1 gives 12, while rounding each part would give 10 + 1 = 11.
            EXPECT_EQ(*got.startEpoch + got.times[i], std::floor(*want.startEpoch + want.times[i]));
        }
    }

    // And GPSBabel reads the files written here as this reader does: the tests' bytes are FIT
    // as another program knows it.
    const std::pair<const char*, std::string> written[] = {
        {"a plain file", Hop().bytes()},
        {"a 12-byte header", Hop(FitWriter::Header::short12).bytes()},
        {"big-endian definitions", Hop(FitWriter::Header::withCrc, true).bytes()},
        {"developer fields", DeveloperFields().bytes}};
    for (const auto& [name, bytes] : written) {
        SCOPED_TRACE(name);
        std::ofstream(directory / "written.fit", std::ios::binary) << bytes;
        std::string command = "gpsbabel -t -i garmin_fit -f '" +
                              (directory / "written.fit").string() + "' -o gpx -F '" +
                              (directory / "written.gpx").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ReadResult theirs = ReadGpx(FileBytes(directory / "written.gpx"));
        ReadResult ours = ReadFit(bytes);
        // The message is read only when the assertion fails, so front() has a problem to return.
        ASSERT_FALSE(theirs.failed()) << theirs.problems.front().message;
        ASSERT_EQ(theirs.recording.poses.size(), ours.recording.poses.size());
        EXPECT_EQ(theirs.recording.startEpoch, ours.recording.startEpoch);
        EXPECT_EQ(theirs.recording.times, ours.recording.times);
        for (std::size_t i = 0; i < ours.recording.poses.size(); ++i) {
            const Pose& their = theirs.recording.poses[i];
            const Pose& our = ours.recording.poses[i];
            // Tighter than kSemicircleTolerance, because both programs decode the same stored
            // semicircles. Only the rounding of the GPX text may differ, and being one semicircle
            // off, 8.4e-8, would fail.
            EXPECT_NEAR(their.latitude, our.latitude, 1e-8) << i;
            EXPECT_NEAR(their.longitude, our.longitude, 1e-8) << i;
            EXPECT_NEAR(their.elevation, our.elevation, 1e-3) << i;
        }
    }
    // A failed ASSERT returns before this, which leaves the files of that case in place.
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace posesend
