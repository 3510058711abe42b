// The geoid: how far mean sea level lies above the WGS84 ellipsoid (its height N), from a grid.
// Sea level = ellipsoidal height - N.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace posesend {

class Geoid {
  public:
    // A grid in the GTX layout: a 40-byte big-endian header (the south-west corner's latitude
    // and longitude, then the latitude and longitude steps, as doubles in degrees; then the
    // rows and columns as 32-bit integers), then rows × columns big-endian float32 heights in
    // metres, row by row from the south, each row from the west. Only a grid of the whole Earth
    // is taken: pole to pole and all the way round. The bytes are read where they are, not
    // copied, and must outlive the geoid. None for bytes that hold no such grid.
    static std::optional<Geoid> fromGtx(std::span<const unsigned char> bytes);

    // N in metres, bilinear between the four grid points around the position; the longitude
    // wraps round, so that a position just west of 180° is between the last column and the
    // first.
    double height(double latitude, double longitude) const;

  private:
    Geoid() = default;
    double at(std::size_t row, std::size_t column) const;

    const unsigned char* values_ = nullptr;
    double south_ = 0;
    double west_ = 0;
    double latitudeStep_ = 0;
    double longitudeStep_ = 0;
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    std::size_t columnsRound_ = 0;  // the columns in 360°; a grid may repeat its first column
};

// EGM96 on its 15' grid (public domain), built into the program.
const Geoid& Egm96();

}  // namespace posesend
