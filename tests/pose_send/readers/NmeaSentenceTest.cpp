// One NMEA 0183 sentence read on its own: its checksum, its kind and what it says of a fix.
#include "NmeaSentence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace posesend {
namespace {

// "$" + body + "*" + its checksum, as a receiver writes it.
std::string Sentence(const std::string& body) {
    // XOR of the bytes between "$" and "*". No line end is added, since the parser is given one
    // line at a time.
    unsigned sum = 0;
    for (char c : body) {
        sum ^= static_cast<unsigned char>(c);
    }
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", sum);
    return "$" + body + "*" + checksum;
}

// The two sentences share a time and the size of their coordinates, but kGga lies south and west,
// so the signs can be told apart.
const std::string kRmc = "GPRMC,120000.50,A,4715.6000,N,01121.0000,E,58.7,90.5,010524,,,A";
const std::string kGga = "GNGGA,120000.50,4715.6000,S,01121.0000,W,1,09,0.8,600.5,M,47.0,M,,";

TEST(NmeaSentence, ReadsTheFixOfRmcAndGga) {
    // The views in a sentence point into its line.
    const std::string rmcLine = Sentence(kRmc) + "\r";
    const std::string ggaLine = Sentence(kGga);
    // The "\r" left over from a CRLF line end must not spoil the checksum or the last field.
    NmeaSentence rmc = ParseNmeaSentence(rmcLine);
    ASSERT_EQ(rmc.kind, NmeaSentence::Kind::rmc) << rmc.error;
    EXPECT_EQ(rmc.time, "120000.50");
    // 12 hours of 3600 s, plus the half second of "120000.50".
    EXPECT_EQ(rmc.secondOfDay, 43200.5);
    // Days counted from 1970-01-01.
    EXPECT_EQ(rmc.days, 19844);  // 2024-05-01
    EXPECT_DOUBLE_EQ(rmc.latitude, 47.26);
    EXPECT_DOUBLE_EQ(rmc.longitude, 11.35);
    EXPECT_EQ(rmc.course, 90.5);
    // RMC has no altitude field, and NaN marks that. It equals nothing, itself included, hence
    // isnan.
    EXPECT_TRUE(std::isnan(rmc.altitude));

    NmeaSentence gga = ParseNmeaSentence(ggaLine);
    ASSERT_EQ(gga.kind, NmeaSentence::Kind::gga) << gga.error;
    EXPECT_EQ(gga.time, rmc.time);
    // 4715.6000 is 47 degrees and 15.6 minutes, 47 + 15.6 / 60 = 47.26, negated for S. The
    // longitude is negated for W in the same way.
    EXPECT_DOUBLE_EQ(gga.latitude, -47.26);
    EXPECT_DOUBLE_EQ(gga.longitude, -11.35);
    EXPECT_EQ(gga.altitude, 600.5);
    // GGA has no date, so the day stays unset and has to come from elsewhere.
    EXPECT_FALSE(gga.days);
    // A sentence without a checksum is read as it stands.
    EXPECT_EQ(ParseNmeaSentence("$" + kGga).kind, NmeaSentence::Kind::gga);
}

TEST(NmeaSentence, TellsWhatItSkipsFromWhatIsMalformed) {
    // The checksum of kRmc is 5E, so this line ends in "5e": hex digits are accepted in either
    // case.
    std::string lowerHex = Sentence(kRmc);
    lowerHex.back() = static_cast<char>(std::tolower(lowerHex.back()));
    struct Case {
        std::string line;
        NmeaSentence::Kind kind;
        std::string error;
    };
    // Void sentences with empty positions are told apart by kind and are no error, so the status
    // is judged before the coordinates. A checksum of one digit counts as a wrong one. A line
    // starting with "!" is merely another kind, while "hello" is malformed.
    const Case cases[] = {
        {lowerHex, NmeaSentence::Kind::rmc, ""},
        {"$" + kRmc + "*00", NmeaSentence::Kind::badChecksum, ""},
        {"$" + kRmc + "*7", NmeaSentence::Kind::badChecksum, ""},
        {Sentence("GPRMC,120000,V,,,,,,,010524,,,N"), NmeaSentence::Kind::voidStatus, ""},
        {Sentence("GPGGA,120000,,,,,0,00,99.9,,M,,M,,"), NmeaSentence::Kind::withoutFix, ""},
        {Sentence("GPGSV,1,1,00"), NmeaSentence::Kind::other, ""},
        {Sentence("PGRMZ,2282,f,3"), NmeaSentence::Kind::other, ""},
        {"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26", NmeaSentence::Kind::other, ""},
        {"hello", NmeaSentence::Kind::error,
         "not an NMEA sentence: \"hello\" does not start with \"$\""},
        {Sentence("GPRMC,12x000,A,4715.6000,N,01121.0000,E,58.7,90.0,010524,,,A"),
         NmeaSentence::Kind::error, "RMC sentence: the time \"12x000\" is not hhmmss.ss"},
        {Sentence("GPRMC,120000,A,4715.6000,N"), NmeaSentence::Kind::error,
         "RMC sentence of 5 fields, fewer than the 10 up to its date"},
        {Sentence("GPRMC,120000,A,4715.6000,N,01121.0000,E,58.7,90.0,320524,,,A"),
         NmeaSentence::Kind::error, "RMC sentence: the date \"320524\" is not ddmmyy"},
        {Sentence("GPGGA,120000,4715.6000,N,01121.0000,E,1,09,0.8,high,M,47.0,M,,"),
         NmeaSentence::Kind::error,
         "GGA sentence: the altitude \"high\" is not a number of metres"},
        {Sentence("GPGGA,120000,4715.6000,X,01121.0000,E,1,09,0.8,600,M,47.0,M,,"),
         NmeaSentence::Kind::error,
         "GGA sentence: the latitude \"4715.6000,X\" is not ddmm.mmmm and N or S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        NmeaSentence sentence = ParseNmeaSentence(c.line);
        EXPECT_EQ(sentence.kind, c.kind);
        // The whole text is compared, and it is empty for each kind but error. File and line are
        // not part of it here.
        EXPECT_EQ(sentence.error, c.error);
    }
}

}  // namespace
}  // namespace posesend
