/*
 * Checks how recorded heights become heights above sea level: first the pressure formula by
 * itself, then whole recordings run through PlaceHeights. The fixture builds a small geoid in
 * memory and makes recordings through SampleCollector, with fixes on the ground marked by row.
 * PlaceHeights changes the recording in place and returns a summary and warnings, so the tests
 * compare the elevations left behind as well as the exact text. The last test leaves heights alone
 * and checks how the collector numbers ground rows when it drops a repeat.
 */
#include "Heights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "ExpectError.h"
#include "PoseSendError.h"

namespace posesend {
namespace {

using testing_errors::ExpectError;

TEST(PressureToSeaLevel, TheStandardAtmosphereWithTheDayQnh) {
    // k = (1013.25 / QNH)^0.190263, h = k·hp + 44330.8 m·(1 − k), worked out by hand.
    struct Case {
        double pressureAltitude, qnh, height;
    };
    // For 1000 m at QNH 993, k is about 1.00385: k·hp gives 1003.85 m, the second term takes off
    // 170.60 m, and 833.25 m is left. At QNH 1013.25 k is 1 and the height comes back unchanged.
    const Case cases[] = {
        {0, 1013.25, 0},
        {1000, 1013.25, 1000},
        {0, 1023.25, 82.7567248278958},  // about 8 m for each hPa near the ground
        {0, 1003.25, -83.73462438696944},
        {1000, 993, 833.2483693704875},
        {3000, 1030, 3128.7312427046545},
        {-100, 1040, 119.73481095857085},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pressureAltitude) + " at " + std::to_string(c.qnh));
        EXPECT_NEAR(PressureToSeaLevel(c.pressureAltitude, c.qnh), c.height, 1e-6);
    }
}

// A geoid of the whole Earth in 90° steps: N is 40 m at 0° 0° and 22.5 m at 45° N 0°.
class HeightsTest : public ::testing::Test {
  protected:
    HeightsTest() {
        auto put = [&](std::uint64_t value, int size) {
            // Highest byte first, as GTX is big-endian: a size of 4 shifts by 24, 16, 8 and 0.
            for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
                grid_.push_back(static_cast<unsigned char>(value >> shift));
            }
        };
        // South edge, west edge, latitude step, longitude step. With the 3 rows and 4 columns
        // below, the rows run from -90 to 90 and the columns go 360° round, which a grid of the
        // whole Earth needs.
        for (double value : {-90.0, -180.0, 90.0, 90.0}) {
            put(std::bit_cast<std::uint64_t>(value), 8);
        }
        put(3, 4);
        put(4, 4);
        // Rows from the south, each from 180° W eastwards. The third value of the middle row is
        // the 40 m at 0° 0°; the row above it holds 5 at the pole, so 45° N gets (40 + 5) / 2 =
        // 22.5 m.
        for (float value : {-30, -30, -30, -30, 10, 20, 40, 80, 5, 5, 5, 5}) {
            put(std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4);
        }
        geoid_ = Geoid::fromGtx(grid_);
    }

    // Fixes at 0° 0° (N = 40 m), the last at 45° N (N = 22.5 m) when none is on the ground;
    // the rows in `ground` are on the ground without a height.
    static Recording recording(HeightDatum datum, const std::vector<double>& elevations,
                               const std::vector<std::size_t>& ground = {},
                               const std::vector<double>& times = {}) {
        ReadResult result;
        SampleCollector collector(result, false);
        for (std::size_t i = 0; i < elevations.size(); ++i) {
            Pose pose;
            // The last fix moves to 45° N so that one recording shows two different undulations.
            // With ground fixes all stay at 0° 0°, so a height taken from another fix differs by
            // no geoid step.
            pose.latitude = i + 1 == elevations.size() && ground.empty() ? 45 : 0;
            pose.elevation = elevations[i];
            double time = times.empty() ? static_cast<double>(i) : times[i];
            // `ground` holds rows counted from 0, while the number handed to the collector counts
            // from 1.
            bool onGround = std::find(ground.begin(), ground.end(), i) != ground.end();
            // The collector returns false for a sample it drops. That would shift the later rows
            // away from the expected ones, so it fails the test here.
            EXPECT_TRUE(onGround ? collector.addOnGround(static_cast<int>(i + 1), time, pose)
                                 : collector.add(static_cast<int>(i + 1), time, pose));
        }
        collector.finish(std::nullopt);
        // No file reader runs here, so the datum a format would state is set by hand.
        result.recording.heightDatum = datum;
        return result.recording;
    }

    static std::vector<double> elevations(const Recording& recording) {
        std::vector<double> values;
        for (const Pose& pose : recording.poses) {
            values.push_back(pose.elevation);
        }
        return values;
    }

    // Declared before geoid_ and so destroyed after it: the bytes last as long as the geoid made
    // from them.
    std::vector<unsigned char> grid_;
    std::optional<Geoid> geoid_;
};

void ExpectElevations(const std::vector<double>& got, const std::vector<double>& expected) {
    // The size check must stop the helper, as the loop indexes both vectors. ASSERT_EQ returns
    // from this function only, and the calling test goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-9) << "row " << i;
    }
}

TEST_F(HeightsTest, EachDatumToSeaLevelAndTheOffsetLast) {
    const double qnh1023 = 82.7567248278958;  // 0 m of pressure altitude at QNH 1023.25
    struct Case {
        const char* name;
        HeightDatum datum;
        HeightSettings settings;
        std::vector<double> expected;  // from 0 m and 100 m at 0° 0°, then 100 m at 45° N
        std::string summary;
    };
    // The settings are filled by position: datum, QNH, ground elevation, offset. The ellipsoidal
    // rows subtract N: 0 - 40 = -40, 100 - 40 = 60 and, at 45° N, 100 - 22.5 = 77.5. An offset of
    // 25 m is added after that, giving -15, 85 and 102.5.
    const Case cases[] = {
        {"sea level",
         HeightDatum::seaLevel,
         {},
         {0, 100, 100},
         "heights: above sea level, as written"},
        {"ellipsoid",
         HeightDatum::ellipsoid,
         {},
         {-40, 60, 77.5},
         "heights: ellipsoidal, to sea level with EGM96"},
        {"pressure without a QNH",
         HeightDatum::pressure,
         {},
         {0, 100, 100},
         "heights: pressure altitude, as written (no --qnh)"},
        {"pressure at QNH 1023.25",
         HeightDatum::pressure,
         {std::nullopt, 1023.25, std::nullopt, std::nullopt},
         {qnh1023, PressureToSeaLevel(100, 1023.25), PressureToSeaLevel(100, 1023.25)},
         "heights: pressure altitude, to sea level with QNH 1023.25 hPa"},
        {"--heights ellipsoid over a file at sea level",
         HeightDatum::seaLevel,
         {HeightDatum::ellipsoid, std::nullopt, std::nullopt, std::nullopt},
         {-40, 60, 77.5},
         "heights: ellipsoidal (--heights), to sea level with EGM96"},
        {"--heights sea over an ellipsoidal file",
         HeightDatum::ellipsoid,
         {HeightDatum::seaLevel, std::nullopt, std::nullopt, std::nullopt},
         {0, 100, 100},
         "heights: above sea level (--heights), as written"},
        {"the offset after the geoid",
         HeightDatum::ellipsoid,
         {std::nullopt, std::nullopt, std::nullopt, 25},
         {-15, 85, 102.5},
         "heights: ellipsoidal, to sea level with EGM96, 25 m added"},
        {"the offset after the QNH",
         HeightDatum::pressure,
         {std::nullopt, 1023.25, std::nullopt, -2.5},
         {qnh1023 - 2.5, PressureToSeaLevel(100, 1023.25) - 2.5,
          PressureToSeaLevel(100, 1023.25) - 2.5},
         "heights: pressure altitude, to sea level with QNH 1023.25 hPa, -2.5 m added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recording for each case, because PlaceHeights overwrites the elevations and a
        // second run would start from converted heights.
        Recording flight = recording(c.datum, {0, 100, 100});
        HeightsPlaced placed = PlaceHeights(flight, c.settings, *geoid_, "f.log");
        ExpectElevations(elevations(flight), c.expected);
        EXPECT_EQ(placed.summary, c.summary);
        // The streamed message is evaluated only when the expectation fails, so front() is not
        // called on an empty vector.
        EXPECT_TRUE(placed.warnings.empty()) << placed.warnings.front();
    }
}

TEST_F(HeightsTest, QnhOnHeightsThatAreNoPressureAltitudesChangesNothingAndSaysSo) {
    Recording flight = recording(HeightDatum::seaLevel, {0, 100, 100});
    HeightsPlaced placed =
        PlaceHeights(flight, {std::nullopt, 1020, std::nullopt, std::nullopt}, *geoid_, "f.gpx");
    // Applying QNH 1020 by mistake would show clearly: it would lift 0 m by about 56 m.
    ExpectElevations(elevations(flight), {0, 100, 100});
    EXPECT_EQ(placed.warnings, std::vector<std::string>{"f.gpx: --qnh changes nothing: the file's "
                                                        "heights are not pressure altitudes"});
}

// A datum taken by the format's rule is worth a word, unless --heights has said the datum.
TEST_F(HeightsTest, ADatumByTheFormatsRuleIsToldUnlessHeightsSaysIt) {
    const std::string rule = "no HFALGALTGPS header: taken as above the ellipsoid";
    struct Case {
        std::optional<HeightDatum> told;
        std::vector<double> expected;
        std::vector<std::string> warnings;
    };
    // The recording is ellipsoidal in each case. Naming a datum silences the warning even when it
    // is the same ellipsoid the rule had chosen, since the user has then confirmed it.
    const Case cases[] = {
        {std::nullopt, {-40, 60, 77.5}, {"f.igc: " + rule}},
        {HeightDatum::seaLevel, {0, 100, 100}, {}},
        {HeightDatum::ellipsoid, {-40, 60, 77.5}, {}},
    };
    for (const Case& c : cases) {
        // -1 marks the case where no datum was told; the others show the enum's number.
        SCOPED_TRACE(c.told ? static_cast<int>(*c.told) : -1);
        Recording flight = recording(HeightDatum::ellipsoid, {0, 100, 100});
        flight.datumByRule = Problem{Problem::Severity::warning, 0, rule};
        HeightsPlaced placed = PlaceHeights(
            flight, {c.told, std::nullopt, std::nullopt, std::nullopt}, *geoid_, "f.igc");
        ExpectElevations(elevations(flight), c.expected);
        EXPECT_EQ(placed.warnings, c.warnings);
    }
}

TEST_F(HeightsTest, GroundFixesTakeTheGroundElevationThenTheOffset) {
    // On the ground at both ends of a pressure-altitude track; the ground elevation is above
    // sea level already: neither the QNH nor the geoid moves it, the offset does.
    Recording flight = recording(HeightDatum::pressure, {0, 100, 200, 0}, {0, 3});
    // Rows 0 and 3 lose their recorded 0 m and become 512 + 3 = 515 m. The rows between go through
    // the QNH first and then get the same 3 m.
    HeightsPlaced placed = PlaceHeights(flight, {std::nullopt, 1023.25, 512, 3}, *geoid_, "f.csv");
    ExpectElevations(elevations(flight), {515, PressureToSeaLevel(100, 1023.25) + 3,
                                          PressureToSeaLevel(200, 1023.25) + 3, 515});
    EXPECT_EQ(placed.summary,
              "heights: pressure altitude, to sea level with QNH 1023.25 hPa, 2 ground fixes at "
              "512 m, 3 m added");
    EXPECT_TRUE(placed.warnings.empty());
}

TEST_F(HeightsTest, WithoutTheGroundElevationTheNearestFixInTimeThatHasAHeight) {
    struct Case {
        const char* name;
        std::vector<double> elevations;
        std::vector<std::size_t> ground;
        std::vector<double> times;     // one a second when empty
        std::vector<double> expected;  // at sea level, on the ellipsoid at 0° 0° (N = 40 m)
        bool untimed = false;
    };
    // Expected heights are the nearest fix's after the geoid: 140 - 40 = 100 and 240 - 40 = 200.
    // In the second case the fix at 10 s is 10 s from the first height and 15 s from the last, so
    // it takes 100; the one at 20 s is only 5 s from the last and takes 200. In the untimed case
    // row 4 lies two rows from both row 2 and row 6, and the earlier wins.
    const Case cases[] = {
        {"before the first and after the last", {0, 140, 240, 0}, {0, 3}, {}, {100, 100, 200, 200}},
        {"the nearer of the two around",
         {140, 0, 0, 240},
         {1, 2},
         {0, 10, 20, 25},
         {100, 100, 200, 200}},
        {"the earlier of two as near", {140, 0, 240}, {1}, {0, 5, 10}, {100, 100, 200}},
        {"rows without times: the nearest row, the earlier of two as near",
         {0, 0, 140, 0, 0, 0, 240},
         {0, 1, 3, 4, 5},
         {},
         {100, 100, 100, 100, 100, 200, 200},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording flight = recording(HeightDatum::ellipsoid, c.elevations, c.ground, c.times);
        // The times can only go after the recording is built: an empty list passed to recording()
        // means one fix a second, not a track without times.
        if (c.untimed) {
            flight.times.clear();
        }
        HeightsPlaced placed = PlaceHeights(flight, {}, *geoid_, "f.csv");
        ExpectElevations(elevations(flight), c.expected);
        std::size_t count = c.ground.size();
        // The case with a single ground fix needs the singular in both the warning and the
        // summary.
        std::string fixes = std::to_string(count) + (count == 1 ? " fix" : " fixes");
        std::string groundFixes =
            std::to_string(count) + (count == 1 ? " ground fix" : " ground fixes");
        EXPECT_EQ(placed.warnings,
                  std::vector<std::string>{
                      "f.csv: " + fixes +
                      " on the ground without a height: each takes the height of the nearest fix "
                      "in time that has one; --ground-elevation M gives the ground's elevation in "
                      "metres"});
        EXPECT_EQ(placed.summary, "heights: ellipsoidal, to sea level with EGM96, " + groundFixes +
                                      " at the nearest fix's height");
    }
}

TEST_F(HeightsTest, OnlyGroundFixesWithoutTheGroundElevationAreRefusedNotPlayedAtZero) {
    // Both rows are on the ground, so there is no neighbour to take a height from. The call must
    // throw rather than leave the recorded zeros to pass for real heights.
    Recording flight = recording(HeightDatum::pressure, {0, 0}, {0, 1});
    ExpectError(PoseSendError::Kind::input,
                "f.csv: every fix is on the ground without a height: --ground-elevation M "
                "gives the ground's elevation in metres",
                [&] { PlaceHeights(flight, {}, *geoid_, "f.csv"); });
    // The same recording is accepted once the ground elevation is given, and both rows take 230 m
    // with no offset.
    PlaceHeights(flight, {std::nullopt, std::nullopt, 230, std::nullopt}, *geoid_, "f.csv");
    ExpectElevations(elevations(flight), {230, 230});
}

TEST(SampleCollector, AGroundFixDroppedAsARepeatIsNotMarked) {
    ReadResult result;
    SampleCollector collector(result, false);
    Pose pose;
    EXPECT_TRUE(collector.add(1, 0, pose));
    // Same time as the sample before, so it is refused and must leave no mark behind.
    EXPECT_FALSE(collector.addOnGround(2, 0, pose));
    EXPECT_TRUE(collector.addOnGround(3, 1, pose));
    collector.finish(std::nullopt);
    // The third call is the second sample kept, so its row is 1, counted from 0. Marking by call
    // or by file line would give 2 or 3. The braces make a list holding the value 1, not a vector
    // of size 1.
    EXPECT_EQ(result.recording.groundRows, std::vector<std::size_t>{1});
}

}  // namespace
}  // namespace posesend
