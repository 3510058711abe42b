/*
 * Reads geoid heights straight out of the bytes of a GTX grid. `fromGtx` checks header, size and
 * coverage before it hands out a Geoid, and `height` relies on those checks: two rows and columns
 * at least, positive steps, and four bytes behind `values_` for each index that `at` computes. No
 * table is decoded up front; `height` decodes the corners it needs on each call.
 */
#include "Geoid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace posesend {

namespace {

constexpr std::size_t kHeaderSize = 40;

// Shifting makes the result independent of the host's byte order: 00 00 02 D1 gives 2·256 + 209 =
// 721. `count` may be 8 at most.
std::uint64_t BigEndian(const unsigned char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// memcpy rather than std::bit_cast, which GCC 10 (the Debian 11 build) does not have.
template <typename Value, typename Bits>
Value FromBits(Bits bits) {
    static_assert(sizeof(Value) == sizeof(Bits));
    Value value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double BigEndianDouble(const unsigned char* bytes) {
    return FromBits<double>(BigEndian(bytes, 8));
}

bool Near(double a, double b) {
    return std::abs(a - b) < 1e-9;
}

}  // namespace

std::optional<Geoid> Geoid::fromGtx(std::span<const unsigned char> bytes) {
    if (bytes.size() < kHeaderSize) {
        return std::nullopt;
    }
    Geoid geoid;
    geoid.south_ = BigEndianDouble(bytes.data());
    geoid.west_ = BigEndianDouble(bytes.data() + 8);
    geoid.latitudeStep_ = BigEndianDouble(bytes.data() + 16);
    geoid.longitudeStep_ = BigEndianDouble(bytes.data() + 24);
    auto rows = static_cast<std::int32_t>(BigEndian(bytes.data() + 32, 4));
    auto columns = static_cast<std::int32_t>(BigEndian(bytes.data() + 36, 4));
    // A count with its top bit set turns negative and fails here too. The negated comparisons also
    // refuse a NaN step.
    if (rows < 2 || columns < 2 || !(geoid.latitudeStep_ > 0) || !(geoid.longitudeStep_ > 0)) {
        return std::nullopt;
    }
    geoid.rows_ = static_cast<std::size_t>(rows);
    geoid.columns_ = static_cast<std::size_t>(columns);
    // Dividing first bounds the counts, so the product in the second test cannot overflow; that
    // test then refuses leftover bytes.
    if ((bytes.size() - kHeaderSize) / 4 / geoid.rows_ != geoid.columns_ ||
        bytes.size() != kHeaderSize + geoid.rows_ * geoid.columns_ * 4) {
        return std::nullopt;
    }
    // A step of 0.25° gives 1440, so rows of 1440 or 1441 columns both pass.
    double round = std::round(360 / geoid.longitudeStep_);
    double north = geoid.south_ + static_cast<double>(geoid.rows_ - 1) * geoid.latitudeStep_;
    if (!Near(geoid.south_, -90) || !Near(north, 90) || !Near(round * geoid.longitudeStep_, 360) ||
        round > static_cast<double>(geoid.columns_)) {
        return std::nullopt;
    }
    geoid.columnsRound_ = static_cast<std::size_t>(round);
    geoid.values_ = bytes.data() + kHeaderSize;
    return geoid;
}

double Geoid::at(std::size_t row, std::size_t column) const {
    return FromBits<float>(
        static_cast<std::uint32_t>(BigEndian(values_ + (row * columns_ + column) * 4, 4)));
}

double Geoid::height(double latitude, double longitude) const {
    double row =
        std::clamp((latitude - south_) / latitudeStep_, 0.0, static_cast<double>(rows_ - 1));
    // Keeps a row to the north: at 90° in a grid of 721 rows, `row` is 720, `south` 719 and `up`
    // 1.
    std::size_t south = std::min(static_cast<std::size_t>(row), rows_ - 2);
    double up = row - static_cast<double>(south);

    auto round = static_cast<double>(columnsRound_);
    // With `west_` -180 and a step of 0.25, longitude 179.9 gives column 1439.6: `west` is 1439,
    // `east` wraps to 0 and `across` is 0.6.
    double column = std::fmod((longitude - west_) / longitudeStep_, round);
    if (column < 0) {
        column += round;
    }
    // fmod of a value just below 0 can come back as `round` itself.
    std::size_t west = std::min(static_cast<std::size_t>(column), columnsRound_ - 1);
    double across = column - static_cast<double>(west);
    std::size_t east = (west + 1) % columnsRound_;

    double southern = at(south, west) + (at(south, east) - at(south, west)) * across;
    double northern = at(south + 1, west) + (at(south + 1, east) - at(south + 1, west)) * across;
    return southern + (northern - southern) * up;
}

}  // namespace posesend
