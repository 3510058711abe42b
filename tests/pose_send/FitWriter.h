// FIT files written byte by byte, for tests of the FIT reader and its messages: a definition
// message says each local type's fields, data messages give their values in its layout.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FitMessages.h"

namespace posesend::testing_flights {

// Base types, as a definition message gives them.
inline constexpr std::uint8_t kFitEnum = 0x00;
inline constexpr std::uint8_t kFitUint8 = 0x02;
inline constexpr std::uint8_t kFitSint16 = 0x83;
inline constexpr std::uint8_t kFitUint16 = 0x84;
inline constexpr std::uint8_t kFitSint32 = 0x85;
inline constexpr std::uint8_t kFitUint32 = 0x86;
inline constexpr std::uint8_t kFitString = 0x07;
inline constexpr std::uint8_t kFitUint16z = 0x8B;
inline constexpr std::uint8_t kFitUint32z = 0x8C;

// The record's fields as devices commonly lay them out.
inline const FitField kFitTimestamp{253, 4, kFitUint32};
inline const FitField kFitLatitude{0, 4, kFitSint32};
inline const FitField kFitLongitude{1, 4, kFitSint32};
inline const FitField kFitAltitude{2, 2, kFitUint16};
inline const FitField kFitEnhancedAltitude{78, 4, kFitUint32};

inline std::uint64_t Semicircles(double degrees) {
    auto value = static_cast<std::int32_t>(std::llround(degrees * 2147483648.0 / 180));
    return static_cast<std::uint32_t>(value);
}
// Altitudes in fifths of a metre from 500 m below sea level.
inline std::uint64_t FitAltitude(double metres) {
    return static_cast<std::uint64_t>(std::llround((metres + 500) * 5));
}
// FIT's seconds for a time after 2024-05-01 12:00:00 UTC.
inline constexpr std::uint64_t kFitNoon = 1714564800 - 631065600;
inline constexpr double kUnixNoon = 1714564800;

class FitWriter {
  public:
    // A 14-byte header with its CRC, a 14-byte header whose CRC is 0 (not given), or a 12-byte
    // header.
    enum class Header { withCrc, withoutCrc, short12 };
    explicit FitWriter(Header header = Header::withCrc) : header_(header) {}

    // A definition of `local` for the global message, its multi-byte values big-endian when
    // asked, with developer fields of these sizes after the others.
    FitWriter& define(int local, std::uint16_t global, std::vector<FitField> fields,
                      bool bigEndian = false, std::vector<std::uint8_t> developerSizes = {}) {
        bool developer = !developerSizes.empty();
        data_ += static_cast<char>(0x40 | (developer ? 0x20 : 0) | local);
        data_ += '\0';
        data_ += static_cast<char>(bigEndian ? 1 : 0);
        put(global, 2, bigEndian);
        data_ += static_cast<char>(fields.size());
        for (const FitField& field : fields) {
            data_ += static_cast<char>(field.number);
            data_ += static_cast<char>(field.size);
            data_ += static_cast<char>(field.baseType);
        }
        std::size_t developerBytes = 0;
        if (developer) {
            data_ += static_cast<char>(developerSizes.size());
            for (std::size_t i = 0; i < developerSizes.size(); ++i) {
                data_ += static_cast<char>(i);
                data_ += static_cast<char>(developerSizes[i]);
                data_ += '\0';
                developerBytes += developerSizes[i];
            }
        }
        locals_.at(static_cast<std::size_t>(local)) = {fields, bigEndian, developerBytes};
        return *this;
    }
    // A data message of `local`, a value for each of its fields in order; developer fields
    // hold bytes that would misplace every field after them if they were read as fields.
    FitWriter& data(int local, const std::vector<std::uint64_t>& values) {
        data_ += static_cast<char>(local);
        return fields(local, values);
    }
    // A data message of local type 0 to 3 whose header gives the time's low five bits.
    FitWriter& compressed(int local, int timeOffset, const std::vector<std::uint64_t>& values) {
        data_ += static_cast<char>(0x80 | (local << 5) | timeOffset);
        return fields(local, values);
    }
    FitWriter& raw(const std::string& bytes) {
        data_ += bytes;
        return *this;
    }

    // The header, the data and the CRC.
    std::string bytes() const {
        std::string file;
        file += static_cast<char>(header_ == Header::short12 ? 12 : 14);
        file += '\x20';                      // protocol 2.0
        file += std::string("\x4e\x08", 2);  // profile 21.58
        std::uint64_t size = data_.size();
        for (int i = 0; i < 4; ++i) {
            file += static_cast<char>((size >> (8 * i)) & 0xFF);
        }
        file += ".FIT";
        if (header_ != Header::short12) {
            std::uint16_t crc = header_ == Header::withCrc ? FitCrc(file) : 0;
            file += static_cast<char>(crc & 0xFF);
            file += static_cast<char>(crc >> 8);
        }
        file += data_;
        std::uint16_t crc = FitCrc(file);
        file += static_cast<char>(crc & 0xFF);
        file += static_cast<char>(crc >> 8);
        return file;
    }
    // Where the next message starts in bytes().
    std::size_t offset() const { return (header_ == Header::short12 ? 12 : 14) + data_.size(); }

  private:
    struct Local {
        std::vector<FitField> fields;
        bool bigEndian = false;
        std::size_t developerBytes = 0;
    };

    void put(std::uint64_t value, std::size_t size, bool bigEndian) {
        for (std::size_t i = 0; i < size; ++i) {
            std::size_t shift = 8 * (bigEndian ? size - 1 - i : i);
            data_ += static_cast<char>(shift < 64 ? (value >> shift) & 0xFF : 0);
        }
    }
    FitWriter& fields(int local, const std::vector<std::uint64_t>& values) {
        const Local& layout = locals_.at(static_cast<std::size_t>(local));
        EXPECT_EQ(values.size(), layout.fields.size()) << "a value for each field";
        for (std::size_t i = 0; i < layout.fields.size() && i < values.size(); ++i) {
            put(values[i], layout.fields[i].size, layout.bigEndian);
        }
        data_ += std::string(layout.developerBytes, '\x41');
        return *this;
    }

    Header header_;
    std::string data_;
    std::array<Local, 16> locals_{};
};

}  // namespace posesend::testing_flights
