#include "Geoid.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace posesend {
namespace {

// A GTX grid as the format lays it out, big-endian, rows from the south.
std::vector<unsigned char> GtxGrid(double south, double west, double latitudeStep,
                                   double longitudeStep, std::int32_t rows, std::int32_t columns,
                                   const std::vector<float>& values) {
    std::vector<unsigned char> bytes;
    auto put = [&](std::uint64_t value, int size) {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<unsigned char>(value >> shift));
        }
    };
    for (double value : {south, west, latitudeStep, longitudeStep}) {
        put(std::bit_cast<std::uint64_t>(value), 8);
    }
    put(static_cast<std::uint32_t>(rows), 4);
    put(static_cast<std::uint32_t>(columns), 4);
    for (float value : values) {
        put(std::bit_cast<std::uint32_t>(value), 4);
    }
    return bytes;
}

// The whole Earth in 90° steps: rows at -90, 0 and 90, columns at -180, -90, 0 and 90.
const std::vector<float> kCoarse = {
    -30, -30, -30, -30,  // south pole
    10,  20,  40,  80,   // equator
    5,   5,   5,   5,    // north pole
};

TEST(Geoid, BilinearBetweenGridPointsAndRoundThe180thMeridian) {
    std::vector<unsigned char> bytes = GtxGrid(-90, -180, 90, 90, 3, 4, kCoarse);
    std::optional<Geoid> geoid = Geoid::fromGtx(bytes);
    ASSERT_TRUE(geoid);
    struct Case {
        double latitude, longitude, height;
    };
    const Case cases[] = {
        {0, -180, 10},     {0, 0, 40},    {0, 90, 80}, {0, 180, 10},  // the same meridian as -180
        {0, -540, 10},                                                // and once more round
        {0, 45, 60},                                                  // halfway between 40 and 80
        {0, 135, 45},                      // between 90 (80) and 180 (10), across the last column
        {0, -157.5, 12.5}, {45, 0, 22.5},  // halfway between 40 and 5
        {45, 135, 25},                     // 45 on the equator, 5 at the pole
        {-45, -135, -7.5}, {90, 17, 5},    // at either pole, whatever the longitude
        {-90, -123, -30},  {90.5, 0, 5},   // just past a pole: the pole's row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.latitude) + " " + std::to_string(c.longitude));
        EXPECT_NEAR(geoid->height(c.latitude, c.longitude), c.height, 1e-9);
    }

    // A grid that repeats its first column at 180° wraps the same way.
    std::vector<float> repeated;
    for (std::size_t row = 0; row < 3; ++row) {
        repeated.insert(repeated.end(), kCoarse.begin() + row * 4, kCoarse.begin() + row * 4 + 4);
        repeated.push_back(kCoarse[row * 4]);
    }
    std::vector<unsigned char> repeatedBytes = GtxGrid(-90, -180, 90, 90, 3, 5, repeated);
    std::optional<Geoid> withRepeat = Geoid::fromGtx(repeatedBytes);
    ASSERT_TRUE(withRepeat);
    EXPECT_NEAR(withRepeat->height(0, 135), 45, 1e-9);
    EXPECT_NEAR(withRepeat->height(0, -135), 15, 1e-9);
}

TEST(Geoid, RefusesBytesThatHoldNoGridOfTheWholeEarth) {
    std::vector<unsigned char> good = GtxGrid(-90, -180, 90, 90, 3, 4, kCoarse);
    std::vector<unsigned char> cut(good.begin(), good.end() - 1);
    std::vector<unsigned char> headerOnly(good.begin(), good.begin() + 40);
    const std::vector<std::vector<unsigned char>> bad = {
        {},
        headerOnly,
        cut,
        GtxGrid(-80, -180, 80, 90, 3, 4, kCoarse),                      // not from the south pole
        GtxGrid(-90, -180, 60, 90, 3, 4, kCoarse),                      // not to the north pole
        GtxGrid(-90, -180, 90, 100, 3, 4, kCoarse),                     // not all the way round
        GtxGrid(-90, -180, 90, 90, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}),  // fewer columns
        GtxGrid(-90, -180, 0, 90, 3, 4, kCoarse),
        GtxGrid(-90, -180, 90, 90, -3, 4, kCoarse),
        GtxGrid(-90, -180, 90, 90, 1, 12, kCoarse),
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Geoid::fromGtx(bad[i]));
    }
}

// The values of egm96_15.gtx's grid points, as the file holds them (float32).
constexpr double kEquatorAt0 = 17.161579132080078;
constexpr double kEquatorAt179_75 = 21.3758487701416;
constexpr double kEquatorAtMinus180 = 21.153329849243164;
constexpr double kNorth0_25At179_75 = 21.08576774597168;
constexpr double kNorth0_25AtMinus180 = 20.781335830688477;

TEST(Egm96, TheGridPointsAndBetweenThem) {
    const Geoid& geoid = Egm96();
    EXPECT_EQ(geoid.height(0, 0), kEquatorAt0);
    EXPECT_EQ(geoid.height(47.25, 11.25), 48.5676155090332);
    EXPECT_EQ(geoid.height(37.5, -122.5), -32.650997161865234);
    EXPECT_EQ(geoid.height(0, 180), kEquatorAtMinus180);
    EXPECT_EQ(geoid.height(90, 0), 13.606245040893555);
    EXPECT_EQ(geoid.height(90, -75.3), 13.606245040893555);
    EXPECT_EQ(geoid.height(-90, 0), -29.533849716186523);
    EXPECT_EQ(geoid.height(-90, 151.2), -29.533849716186523);

    // 0.1° N, 179.9° E lies 0.4 of a step north and 0.6 east of the point at 0° N 179.75° E,
    // between it and the column at 180° W.
    double south = kEquatorAt179_75 + (kEquatorAtMinus180 - kEquatorAt179_75) * 0.6;
    double north = kNorth0_25At179_75 + (kNorth0_25AtMinus180 - kNorth0_25At179_75) * 0.6;
    EXPECT_NEAR(geoid.height(0.1, 179.9), south + (north - south) * 0.4, 1e-9);
    EXPECT_NEAR(geoid.height(0.1, -180.1), south + (north - south) * 0.4, 1e-9);

    // Innsbruck: between 48.57 (47.25° N 11.25° E), 48.37 (11.5° E), 47.38 and 47.17 (47.5° N).
    double innsbruckSouth = 48.5676155090332 + (48.373592376708984 - 48.5676155090332) * 0.4;
    double innsbruckNorth = 47.37743377685547 + (47.16893005371094 - 47.37743377685547) * 0.4;
    EXPECT_NEAR(geoid.height(47.26, 11.35),
                innsbruckSouth + (innsbruckNorth - innsbruckSouth) * 0.04, 1e-9);

    // As the model's tables give it.
    EXPECT_NEAR(geoid.height(0, 0), 17.16, 0.01);
    EXPECT_NEAR(geoid.height(37.6188, -122.375), -32.3, 0.05);
    EXPECT_NEAR(geoid.height(47.26, 11.35), 48.4, 0.05);
}

}  // namespace
}  // namespace posesend
