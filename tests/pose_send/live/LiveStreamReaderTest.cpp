// A live text stream's lines made poses (NMEA, SBS-1 and gpsd's reports, heights, derived
// attitude): all on numbers the test chose, no socket and no clock.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "ExpectError.h"
#include "FlightFixtures.h"
#include "Heights.h"
#include "LiveStreamReader.h"
#include "TimeText.h"

namespace posesend {
namespace {

using testing_errors::ExpectError;

using testing_flights::fixtureText;

// Metres in a foot. SBS-1 altitudes are in feet and poses are in metres.
constexpr double kFoot = 0.3048;

// "$" + body + "*" and its checksum.
std::string Sentence(const std::string& body) {
    // The checksum is the XOR of the characters between $ and *, starting from 0: for a body of
    // AB, 0x41 ^ 0x42 gives 03. The cast matters where char is signed, since a byte above 0x7F
    // would otherwise widen to a negative number and set the high bits of the sum.
    unsigned sum = std::accumulate(body.begin(), body.end(), 0u, [](unsigned a, char c) {
        return a ^ static_cast<unsigned char>(c);
    });
    // Two hex digits and the terminating zero. The XOR of bytes never exceeds 0xFF, so nothing is
    // cut off, and %02X keeps the leading zero of a small sum.
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", sum);
    return "$" + body + "*" + checksum;
}

// Every line of `text` through one reader, as a connection brings them.
struct Streamed {
    // One line can give no pose or several, so an index here counts poses and not lines.
    std::vector<Pose> poses;
    std::vector<double> stamps;
    std::vector<std::string> dropped;
};

// The reader is the caller's, so what it has learned stays after the call and a second call goes
// on with the same connection. Nothing tells the reader that the text has ended: a fix still
// waiting for a sentence at the end does not show up in the result.
Streamed Stream(LiveStreamReader& reader, const std::string& text) {
    Streamed streamed;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        LiveStreamLine read = reader.read(line);
        streamed.poses.insert(streamed.poses.end(), read.poses.begin(), read.poses.end());
        streamed.stamps.insert(streamed.stamps.end(), read.stamps.begin(), read.stamps.end());
        if (!read.dropped.empty()) {
            streamed.dropped.push_back(read.dropped);
        }
    }
    return streamed;
}

// The first field is the source's name, which starts the reader's messages. An empty aircraft
// means that none was chosen.
LiveStreamSettings Settings(const std::string& aircraft = "", HeightSettings heights = {}) {
    return {"tcp:127.0.0.1:30003", aircraft, heights};
}

TEST(LiveStreamReader, NmeaJoinsRmcAndGgaAsTheLogReaderDoes) {
    // The log across midnight and the new year, as a receiver would send it.
    LiveStreamReader reader(Settings());
    Streamed streamed = Stream(reader, fixtureText("nmea-new-year.nmea"));
    EXPECT_EQ(reader.content(), StreamContent::nmea);
    ASSERT_EQ(streamed.poses.size(), 3u);
    double newYear = ParseIsoDateTime("2025-01-01T00:00:00Z").value();
    ASSERT_EQ(streamed.stamps.size(), 3u);
    // Stamps are absolute, on the scale of ParseIsoDateTime, so the fix before midnight lies half
    // a second before the new year and the later ones follow it without a jump.
    EXPECT_NEAR(streamed.stamps[0], newYear - 0.5, 1e-6);
    EXPECT_NEAR(streamed.stamps[1], newYear + 0.2, 1e-6);
    EXPECT_NEAR(streamed.stamps[2], newYear + 1.7, 1e-6);
    const double elevations[] = {600, 610, 620};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(streamed.poses[i].elevation, elevations[i], 1e-9);
    }
    // NMEA writes degrees and minutes in one number: 47.2605 degrees is 4715.6300, that is 47 +
    // 15.63 / 60.
    EXPECT_NEAR(streamed.poses[1].latitude, 47.2605, 1e-9);
    EXPECT_NEAR(streamed.poses[1].longitude, 11.3505, 1e-9);
    // RMC's course where it gives one; the last has none and is derived from the past fixes:
    // about north-east, 55 m north and 38 m east of the one before.
    EXPECT_EQ(streamed.poses[0].heading, 85.5);
    EXPECT_EQ(streamed.poses[1].heading, 90.2);
    EXPECT_NEAR(streamed.poses[2].heading, 34.6, 1);
    // The quoted text stops after 40 characters without a mark: the first two sentences are cut
    // there, while the third, 39 long, is quoted whole with its checksum. None of the three ends
    // the stream or costs a good fix.
    EXPECT_EQ(streamed.dropped,
              (std::vector<std::string>{
                  "tcp:127.0.0.1:30003: skipped a sentence with a wrong checksum: "
                  "\"$GPGGA,000001.00,4715.6400,N,01121.0400,\"",
                  "tcp:127.0.0.1:30003: skipped an RMC sentence with a void status (V): no fix: "
                  "\"$GPRMC,000001.00,V,4715.6400,N,01121.040\"",
                  "tcp:127.0.0.1:30003: skipped a GGA sentence without a fix (quality 0): "
                  "\"$GPGGA,000001.00,,,,,0,00,99.9,,,,,,*5E\""}));
    EXPECT_EQ(reader.following(), "NMEA fixes (GP), attitude 2 s behind");
}

// Course 0.00 at speed 0.00, as GPSBabel writes it, is no course: the heading is the track's,
// here east at 63 m/s; a course of 0.00 at a speed is north.
TEST(LiveStreamReader, NmeaCourseZeroAtSpeedZeroIsNoCourse) {
    for (const char* speedAndCourse : {"0.00,0.00", "107.0,0.00"}) {
        SCOPED_TRACE(speedAndCourse);
        // RMC sentences carry no height, and a fix without one is dropped, so the settings have to
        // supply it.
        LiveStreamReader reader(Settings("", {std::nullopt, std::nullopt, std::nullopt, 500.0}));
        std::string log;
        for (int second = 0; second < 6; ++second) {
            // The minutes of longitude grow by 0.05 a second, from 21.1000 to 21.3500; at this
            // latitude that is about 63 m. The latitude stays the same, so the track is due east.
            // Steps of 500 from 1000 keep the fraction at four digits for all six seconds.
            log += Sentence("GPRMC,12000" + std::to_string(second) + ",A,4715.6000,N,01121." +
                            std::to_string(1000 + 500 * second) + ",E," + speedAndCourse +
                            ",010524,,") +
                   "\n";
        }
        Streamed streamed = Stream(reader, log);
        // All six come out although nothing follows the last: once the stream has shown that it
        // sends RMC alone, a fix needs no further sentence.
        ASSERT_EQ(streamed.poses.size(), 6u);
        // The first character tells the two cases apart: a speed of 0.00 makes the course void and
        // leaves the track's 90, while at 107.0 the written course of 0 counts.
        EXPECT_NEAR(streamed.poses.back().heading, speedAndCourse[0] == '0' ? 90 : 0, 0.1);
    }
}

TEST(LiveStreamReader, NmeaFixesGoOutOnceTheyHaveEverySentenceTheStreamSends) {
    LiveStreamReader reader(Settings());
    auto rmc = [](const std::string& time) {
        return Sentence("GNRMC," + time + ",A,4715.6000,N,01121.0000,E,80.0,90.0,240526,,,A");
    };
    auto gga = [](const std::string& time) {
        return Sentence("GNGGA," + time + ",4715.6000,N,01121.0000,E,1,08,0.9,700.0,M,47.0,M,,");
    };
    // The first fix waits for the next time: which sentences make a fix is not known yet.
    EXPECT_TRUE(reader.read(rmc("120000")).poses.empty());
    EXPECT_TRUE(reader.read(gga("120000")).poses.empty());
    // The new time closes the fix of 120000, which is the one pose here. The fix of 120001 now
    // waits for its GGA.
    EXPECT_EQ(reader.read(rmc("120001")).poses.size(), 1u);
    // From then on a fix goes out with its second sentence, and a repeat adds nothing.
    EXPECT_EQ(reader.read(gga("120001")).poses.size(), 1u);
    EXPECT_TRUE(reader.read(gga("120001")).poses.empty());
    // This time GGA comes first: the order of the sentences does not matter, only that both have
    // come. The joined pose has its height from GGA and its heading from RMC.
    EXPECT_TRUE(reader.read(gga("120002")).poses.empty());
    LiveStreamLine joined = reader.read(rmc("120002"));
    ASSERT_EQ(joined.poses.size(), 1u);
    EXPECT_EQ(joined.poses[0].elevation, 700);
    EXPECT_EQ(joined.poses[0].heading, 90);
    EXPECT_EQ(reader.following(), "NMEA fixes (GN), attitude 2 s behind");
}

TEST(LiveStreamReader, NmeaGgaAloneWrapsAtMidnightAndRmcAloneNeedsAnOffset) {
    LiveStreamReader gga(Settings());
    Streamed streamed = Stream(gga, fixtureText("nmea-gga-only.nmea") +
                                        Sentence("GPGGA,000003.00,4715.6600,S,01121.0600,W,1,08,"
                                                 "0.9,630.0,M,47.0,M,,"));
    ASSERT_EQ(streamed.stamps.size(), 4u);
    // GGA gives a time of day without a date, so the test compares the steps between stamps.
    // Across midnight they must stay small and positive and not fall back by a day.
    EXPECT_NEAR(streamed.stamps[1] - streamed.stamps[0], 1.5, 1e-9);
    EXPECT_NEAR(streamed.stamps[2] - streamed.stamps[1], 1.5, 1e-9);
    EXPECT_NEAR(streamed.stamps[3] - streamed.stamps[2], 1, 1e-9);

    // The same text goes through two readers, so the offset alone decides between no poses and
    // poses.
    std::string rmcOnly = fixtureText("nmea-rmc-only.nmea");
    LiveStreamReader without(Settings());
    Streamed dropped = Stream(without, rmcOnly);
    EXPECT_TRUE(dropped.poses.empty());
    ASSERT_FALSE(dropped.dropped.empty());
    EXPECT_EQ(dropped.dropped.front(),
              "tcp:127.0.0.1:30003: dropped a fix without a height: RMC sentences give none, and "
              "no GGA came; --elevation-offset M places the fixes at M metres");
    // For a fix without a height the offset is the height itself, hence exactly 450. Where a
    // height is given the offset is added to it, as the SBS-1 test with a ground elevation shows.
    HeightSettings offset;
    offset.elevationOffset = 450;
    LiveStreamReader with(Settings("", offset));
    Streamed placed = Stream(with, rmcOnly);
    ASSERT_FALSE(placed.poses.empty());
    for (const Pose& pose : placed.poses) {
        EXPECT_EQ(pose.elevation, 450);
    }
}

TEST(LiveStreamReader, SbsFollowsTheAircraftByAddressOrCallsignWithItsTrack) {
    std::string log = fixtureText("sbs1-two-aircraft.sbs");
    // An address or a callsign in either case must lead to the same aircraft and the same poses.
    // The status shows the stream's own spelling, not the one asked for.
    for (const char* wanted : {"4CA2D1", "4ca2d1", "ryr12ab"}) {
        SCOPED_TRACE(wanted);
        LiveStreamReader reader(Settings(wanted));
        Streamed streamed = Stream(reader, log);
        EXPECT_EQ(reader.content(), StreamContent::sbs);
        ASSERT_EQ(streamed.poses.size(), 3u);
        const double feet[] = {35000, 35025, 35050};
        // The track of the latest type 4 message: a live stream has no later one to take.
        const double tracks[] = {275, 275, 280};
        for (std::size_t i = 0; i < 3; ++i) {
            // Barometric, as written without --qnh.
            EXPECT_NEAR(streamed.poses[i].elevation, feet[i] * kFoot, 1e-6);
            EXPECT_EQ(streamed.poses[i].heading, tracks[i]);
        }
        EXPECT_NEAR(streamed.stamps[1] - streamed.stamps[0], 1, 1e-9);
        EXPECT_EQ(streamed.poses[2].longitude, -6.26);
        EXPECT_EQ(reader.following(), "4CA2D1 RYR12AB, attitude 2 s behind");
        // The other aircraft's messages are passed over in silence; being someone else's is no
        // reason to report a line.
        EXPECT_TRUE(streamed.dropped.empty());
    }
}

TEST(LiveStreamReader, SbsAnAddressWinsOverACallsignThatLooksLikeOne) {
    int second = 0;
    // Each call moves the clock on by a second, so no two messages share a time. The seconds are
    // one digit after a fixed 0, which allows ten calls at most. A height of 0 leaves the altitude
    // field empty, and the position is written for all types.
    auto line = [&second](int type, const std::string& hex, const std::string& callsign, int feet) {
        std::string time = "12:00:0" + std::to_string(second++) + ".000";
        return "MSG," + std::to_string(type) + ",1,1," + hex + ",1,2024/05/01," + time +
               ",2024/05/01," + time + "," + callsign + "," +
               (feet > 0 ? std::to_string(feet) : "") + ",,,53.4,-6.2,,,0,0,0,0";
    };
    // ABC123 is valid both as a hexadecimal address and as a callsign, so the reader cannot tell
    // from the text alone which is meant.
    LiveStreamReader reader(Settings("ABC123"));
    EXPECT_TRUE(reader.read(line(3, "4CA2D1", "", 1000)).poses.empty());
    EXPECT_EQ(reader.following(), "ABC123 (not heard yet; 1 other aircraft)");
    // The identification ties the callsign to the address 111111. It gives no pose itself, though
    // this line carries a position.
    EXPECT_TRUE(reader.read(line(1, "111111", "ABC123", 0)).poses.empty());
    LiveStreamLine byCallsign = reader.read(line(3, "111111", "", 2000));
    ASSERT_EQ(byCallsign.poses.size(), 1u);
    EXPECT_EQ(reader.following(), "111111 ABC123, attitude 2 s behind");
    // The address itself is heard: it is followed from now on, the callsign no longer.
    LiveStreamLine byAddress = reader.read(line(3, "ABC123", "", 3000));
    ASSERT_EQ(byAddress.poses.size(), 1u);
    EXPECT_NEAR(byAddress.poses[0].elevation, 3000 * kFoot, 1e-6);
    // The switch holds: 111111 gives no pose any more, even though it names the wanted callsign
    // again in the same message.
    EXPECT_TRUE(reader.read(line(3, "111111", "ABC123", 2100)).poses.empty());
    EXPECT_EQ(reader.following(), "ABC123, attitude 2 s behind");
}

TEST(LiveStreamReader, SbsHeightsWithQnhAndOnTheGround) {
    // Type 2 is a surface position, so its last field, the on-ground flag, is set to -1; the other
    // type used here has 0. An empty altitude stays an empty field.
    auto message = [](int type, const std::string& time, const std::string& altitude) {
        return "MSG," + std::to_string(type) + ",1,1,3C6444,1,2024/05/01," + time + ",2024/05/01," +
               time + ",DLH4AB," + altitude + ",,,50.0300,8.5600,,,0,0,0," +
               (type == 2 ? "-1" : "0") + "\n";
    };
    std::string taxiThenClimb = message(2, "12:00:00.000", "") +
                                message(3, "12:00:01.000", "1000") + message(2, "12:00:02.000", "");
    HeightSettings qnh;
    qnh.qnh = 1030;
    LiveStreamReader reader(Settings("dlh4ab", qnh));
    Streamed streamed = Stream(reader, taxiThenClimb);
    // Before any height the surface position cannot be placed; after, it takes the last one.
    ASSERT_EQ(streamed.poses.size(), 2u);
    // 1000 ft is 304.8 m of pressure altitude, which the QNH takes to sea level. The later surface
    // position repeats the converted height, so the correction is not applied a second time.
    EXPECT_NEAR(streamed.poses[0].elevation, PressureToSeaLevel(1000 * kFoot, 1030), 1e-6);
    EXPECT_NEAR(streamed.poses[1].elevation, streamed.poses[0].elevation, 1e-9);
    EXPECT_EQ(streamed.dropped,
              (std::vector<std::string>{"tcp:127.0.0.1:30003: dropped a surface position without "
                                        "a height: --ground-elevation M places the aircraft on "
                                        "the ground there"}));

    HeightSettings ground;
    ground.groundElevation = 111;
    ground.elevationOffset = 2;
    LiveStreamReader onGround(Settings("3C6444", ground));
    Streamed placed = Stream(onGround, taxiThenClimb);
    // With a ground elevation the first surface position has a height too, so there are three
    // poses where the reader above gave two. On the ground the height is 111 + 2 = 113 and the
    // last airborne height is not used; in the air it is 304.8 + 2 = 306.8.
    ASSERT_EQ(placed.poses.size(), 3u);
    EXPECT_EQ(placed.poses[0].elevation, 113);
    EXPECT_NEAR(placed.poses[1].elevation, 1000 * kFoot + 2, 1e-9);
    EXPECT_EQ(placed.poses[2].elevation, 113);
}

TEST(LiveStreamReader, SbsWithoutAircraftIsRefusedAndOtherTextIsDropped) {
    LiveStreamReader reader(Settings());
    LiveStreamLine junk = reader.read("HTTP/1.0 200 OK\r");
    EXPECT_EQ(junk.dropped,
              "tcp:127.0.0.1:30003: dropped a line that is not an NMEA sentence, an SBS-1 "
              "message or a gpsd report: \"HTTP/1.0 200 OK\"");
    // A line of no known form does not settle what the stream is, so a later line still can.
    EXPECT_EQ(reader.content(), StreamContent::unknown);
    // An SBS-1 stream without --aircraft is not followed.
    ExpectError(PoseSendError::Kind::usage,
                "tcp:127.0.0.1:30003: the stream is SBS-1 from an ADS-B receiver, which hears "
                "many aircraft: follow one with --aircraft ADDRESS or --aircraft CALLSIGN",
                [&] {
                    // This line throws where the junk above was merely dropped: the message is
                    // well formed, and what is lacking is an option, so the error is one of usage.
                    reader.read(
                        "MSG,3,1,1,4CA2D1,1,2024/05/01,12:00:01.000,2024/05/01,12:00:01.000,,"
                        "35000,,,53.4,-6.2,,,0,0,0,0");
                });
    // A new connection is told afresh: the same reader follows NMEA there.
    LiveStreamReader again(Settings("4CA2D1"));
    EXPECT_TRUE(Stream(again, fixtureText("sbs1-two-aircraft.sbs")).dropped.empty());
    // After the restart the reader works out the content anew; without it, the NMEA lines would
    // meet a reader already set on SBS-1. The aircraft stays in the settings and does not get in
    // the way of the NMEA fixes.
    again.restart();
    Streamed nmea = Stream(again, fixtureText("nmea-new-year.nmea"));
    EXPECT_EQ(again.content(), StreamContent::nmea);
    EXPECT_EQ(nmea.poses.size(), 3u);
}

TEST(LiveStreamReader, GpsdReportsTheirTpvFixesWithTheirTimes) {
    // What gpsd says before its first report. These lines, like the SKY report further on, give
    // neither a pose nor a dropped message, which is why the count of dropped lines below is 1.
    const std::string greeting =
        R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})"
        "\n"
        R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/ttyACM0"}]})"
        "\n"
        R"({"class":"WATCH","enable":true,"json":true})"
        "\n";
    // The height is a piece of JSON with its own leading comma, or empty for a report without one.
    // The seconds start at 10, so they keep two digits.
    auto tpv = [](int second, int mode, const std::string& height) {
        return R"({"class":"TPV","mode":)" + std::to_string(mode) +
               R"(,"time":"2025-06-01T10:20:)" + std::to_string(10 + second) + R"(.000Z","lat":)" +
               std::to_string(47.26 + second * 0.001) + R"(,"lon":11.35)" + height +
               R"(,"track":10.5})" + "\n";
    };
    LiveStreamReader reader(Settings());
    Streamed streamed = Stream(reader, greeting + R"({"class":"TPV","mode":1})" + "\n" +
                                           tpv(0, 3, R"(,"altMSL":605.5,"altHAE":652.5)") +
                                           R"({"class":"SKY","satellites":[]})" + "\n" +
                                           tpv(1, 3, R"(,"alt":610)") + tpv(2, 2, ""));
    EXPECT_EQ(reader.content(), StreamContent::gpsd);
    EXPECT_EQ(reader.following(), "gpsd fixes, attitude 2 s behind");
    // No fix yet, then three: a 2D fix among 3D ones keeps the last height.
    ASSERT_EQ(streamed.dropped.size(), 1u);
    EXPECT_EQ(streamed.dropped[0], "tcp:127.0.0.1:30003: skipped a TPV report without a fix");
    ASSERT_EQ(streamed.poses.size(), 3u);
    EXPECT_EQ(streamed.stamps[0], ParseIsoDateTime("2025-06-01T10:20:10Z").value());
    EXPECT_EQ(streamed.stamps[2] - streamed.stamps[0], 2);
    // With both heights in the report, altMSL is taken as it is and altHAE is not used. The next
    // report has the plain alt, which is read as well.
    EXPECT_EQ(streamed.poses[0].elevation, 605.5);
    EXPECT_EQ(streamed.poses[1].elevation, 610);
    EXPECT_EQ(streamed.poses[2].elevation, 610);
    EXPECT_EQ(streamed.poses[0].heading, 10.5);
    EXPECT_NEAR(streamed.poses[1].latitude, 47.261, 1e-9);

    // 2D fixes alone need an offset; the ellipsoid's height is taken to sea level.
    LiveStreamReader flat(Settings());
    // The same kind of report that took over 610 above is dropped here, because this reader has
    // not yet had a height to keep.
    Streamed dropped = Stream(flat, tpv(0, 2, ""));
    ASSERT_EQ(dropped.dropped.size(), 1u);
    EXPECT_EQ(dropped.dropped[0],
              "tcp:127.0.0.1:30003: dropped a fix without a height: a two-dimensional fix (mode "
              "2) gives none; --elevation-offset M places such fixes at M metres");
    HeightSettings offset;
    offset.elevationOffset = 300;
    LiveStreamReader placed(Settings("", offset));
    // A single report is enough for a pose: a TPV is a whole fix, so nothing waits for the next
    // time as it does with NMEA.
    EXPECT_EQ(Stream(placed, tpv(0, 2, "")).poses.at(0).elevation, 300);
    LiveStreamReader ellipsoid(Settings());
    double elevation = Stream(ellipsoid, tpv(0, 3, R"(,"altHAE":652.5)")).poses.at(0).elevation;
    EXPECT_NEAR(elevation, 652.5 - 47.3, 1.5);  // the geoid is some 47 m above the ellipsoid

    // Bad reports are dropped with their reason, never a pose.
    LiveStreamReader bad(Settings());
    // The first report is sound JSON with a latitude out of range; the second lacks its closing
    // brace and fails before any field counts. Both leave the reader able to go on to the next
    // line.
    Streamed refused =
        Stream(bad, std::string(R"({"class":"TPV","mode":3,"lat":91,"lon":2,"alt":3})") + "\n" +
                        R"({"class":"TPV","mode":3,"lat":4)" + "\n");
    EXPECT_TRUE(refused.poses.empty());
    ASSERT_EQ(refused.dropped.size(), 2u);
    EXPECT_TRUE(refused.dropped[0].starts_with(
        "tcp:127.0.0.1:30003: dropped a TPV report with a latitude of 91.000, outside -90 to 90: "))
        << refused.dropped[0];
    EXPECT_TRUE(refused.dropped[1].starts_with(
        "tcp:127.0.0.1:30003: dropped a line that is not a JSON object: "))
        << refused.dropped[1];
}

}  // namespace
}  // namespace posesend
