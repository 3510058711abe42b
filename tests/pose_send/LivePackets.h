// Packets of the live formats built from their documented layouts, field by field in their
// byte order, for the decoders' tests, the relay's process tests and the benchmark. The MAVLink
// CRC here is computed bit by bit, apart from the decoder's own.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace live_packets {

using Bytes = std::vector<std::uint8_t>;

// Writes the low `size` bytes of `value`, least significant first: 0x0102 in 2 bytes lands as 02
// 01. The buffer must already be long enough, as at() throws instead of growing it, and `size` may
// be at most 8, the width of `value`.
inline void PutLittle(Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Has the same signature as PutLittle, so that FgNetFdm can choose either through one pointer.
// Byte i goes to the mirrored place: 0x0102 in 2 bytes lands as 01 02.
inline void PutBig(Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes.at(offset + size - 1 - i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// The pattern fills only the low four bytes, so it must be written with a size of 4, a double's
// with 8. The F on a literal picks this overload; without it the double's pattern would be cut in
// half.
inline std::uint64_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// The view borrows the bytes: it must not outlive `bytes` or be used after they are resized.
inline std::string_view AsText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A char is no iterator and an iterator no byte, so the braces take the text as a range and do not
// make a two-element list.
inline Bytes FromText(std::string_view text) {
    return {text.begin(), text.end()};
}

// FGNetFDM of `version`: 408 bytes, radians, network order unless `littleEndian`.
struct FdmValues {
    double longitude = 0;  // radians
    double latitude = 0;
    double altitude = 0;  // metres
    float phi = 0;
    float theta = 0;
    float psi = 0;
};

inline Bytes FgNetFdm(const FdmValues& values, std::uint32_t version = 24,
                      bool littleEndian = false) {
    Bytes bytes(408, 0);
    // The byte order is chosen once and holds for the version as well as for the values.
    auto put = littleEndian ? PutLittle : PutBig;
    put(bytes, 0, version, 4);
    // Bytes 4 to 7 stay zero, so the three doubles start at offset 8.
    put(bytes, 8, Bits(values.longitude), 8);
    put(bytes, 16, Bits(values.latitude), 8);
    put(bytes, 24, Bits(values.altitude), 8);
    // Not zero, so that a decoder reading an angle from the wrong offset shows it.
    put(bytes, 32, Bits(12.5F), 4);  // agl, not read
    put(bytes, 36, Bits(values.phi), 4);
    put(bytes, 40, Bits(values.theta), 4);
    put(bytes, 44, Bits(values.psi), 4);
    put(bytes, 48, Bits(0.25F), 4);  // alpha, not read
    return bytes;
}

// X-Plane's RPOS reply: degrees and metres.
inline Bytes XplaneRpos(double longitude, double latitude, double elevation, float pitch,
                        float heading, float roll) {
    // 5 bytes of name, 3 doubles and 10 floats: 5 + 24 + 40 = 69, with no padding between them.
    Bytes bytes(69, 0);
    std::memcpy(bytes.data(), "RPOS4", 5);
    PutLittle(bytes, 5, Bits(longitude), 8);
    PutLittle(bytes, 13, Bits(latitude), 8);
    PutLittle(bytes, 21, Bits(elevation), 8);
    PutLittle(bytes, 29, Bits(30.0F), 4);  // height above ground
    // The angles go pitch, heading, roll here, unlike the roll, pitch, yaw of AttitudePayload.
    PutLittle(bytes, 33, Bits(pitch), 4);
    PutLittle(bytes, 37, Bits(heading), 4);
    PutLittle(bytes, 41, Bits(roll), 4);
    for (std::size_t offset = 45; offset < 69; offset += 4) {
        PutLittle(bytes, offset, Bits(1.5F), 4);  // velocities and rates, not read
    }
    return bytes;
}

// A DATA record of X-Plane's: its index and eight values.
struct DataRecord {
    std::int32_t index;
    std::vector<float> values;
};

inline Bytes XplaneData(std::initializer_list<DataRecord> records) {
    // Each record takes 36 bytes, 4 for the index and 32 for the values: two records make 77
    // bytes, the second starting at 41.
    Bytes bytes(5 + 36 * records.size(), 0);
    std::memcpy(bytes.data(), "DATA*", 5);
    std::size_t at = 5;
    for (const DataRecord& record : records) {
        PutLittle(bytes, at, static_cast<std::uint32_t>(record.index), 4);
        for (std::size_t i = 0; i < 8; ++i) {
            // Slots without a value get -999, and values past the eighth are left out.
            float value = i < record.values.size() ? record.values[i] : -999.0F;
            PutLittle(bytes, at + 4 + 4 * i, Bits(value), 4);
        }
        at += 36;
    }
    return bytes;
}

// CRC-16/MCRF4XX bit by bit: the reflected polynomial 0x8408, from `crc`.
inline std::uint16_t BitwiseMcrf4xx(const std::uint8_t* data, std::size_t size,
                                    std::uint16_t crc = 0xFFFF) {
    for (std::size_t i = 0; i < size; ++i) {
        // In the reflected form the next byte enters at the low end, and the loop below shifts it
        // out bit by bit.
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408)
                                 : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    // No final inversion, so the result can be passed back as `crc` to go on over more bytes, as
    // MavlinkFrame does.
    return crc;
}

// A whole MAVLink frame around `payload`; v2 cuts the payload's trailing zeros as senders do
// and, when `signed`, adds a 13-byte signature.
struct FrameHeader {
    // Anything but 1 gets the longer header; trimming and signing need exactly 2.
    int version = 2;
    std::uint8_t system = 1;
    std::uint8_t component = 1;
    std::uint32_t messageId = 33;
    // Belongs to the message: whoever changes `messageId` must change this too, or the check sum
    // will not fit.
    std::uint8_t crcExtra = 104;
    bool isSigned = false;
    std::uint8_t sequence = 0;
};

inline Bytes MavlinkFrame(const FrameHeader& header, Bytes payload) {
    if (header.version == 2) {
        // Only the zeros at the end go: 5 0 7 0 0 becomes 5 0 7. This has to come before the
        // length is taken, which counts the bytes really sent.
        while (!payload.empty() && payload.back() == 0) {
            payload.pop_back();
        }
    }
    Bytes frame;
    // One byte holds the length, so a payload may have at most 255 bytes.
    auto length = static_cast<std::uint8_t>(payload.size());
    if (header.version == 1) {
        frame = {0xFE,          length,           header.sequence,
                 header.system, header.component, static_cast<std::uint8_t>(header.messageId)};
    } else {
        frame = {0xFD,
                 length,
                 static_cast<std::uint8_t>(header.isSigned ? 1 : 0),
                 0,
                 header.sequence,
                 header.system,
                 header.component,
                 static_cast<std::uint8_t>(header.messageId),
                 static_cast<std::uint8_t>(header.messageId >> 8),
                 static_cast<std::uint8_t>(header.messageId >> 16)};
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The start byte is left out of the check sum; the rest of the header and the payload are in
    // it.
    std::uint16_t crc = BitwiseMcrf4xx(frame.data() + 1, frame.size() - 1);
    // The extra byte enters the check sum but is never put into the frame.
    crc = BitwiseMcrf4xx(&header.crcExtra, 1, crc);
    frame.push_back(static_cast<std::uint8_t>(crc));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    if (header.version == 2 && header.isSigned) {
        // The signature follows the check sum and is not covered by it. Its bytes simply run from
        // A0 to AC.
        for (std::uint8_t i = 0; i < 13; ++i) {
            frame.push_back(static_cast<std::uint8_t>(0xA0 + i));
        }
    }
    return frame;
}

// GLOBAL_POSITION_INT's payload: degrees, metres above sea level, m/s, degrees (none: 65535).
struct GlobalPosition {
    std::uint32_t timeBootMs = 0;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double north = 0;
    double east = 0;
    double heading = -1;  // below 0: unknown
};

inline Bytes GlobalPositionIntPayload(const GlobalPosition& position) {
    Bytes payload(28, 0);
    // Rounds instead of cutting, since a product such as 47.26 * 1e7 may fall just below the whole
    // number. The step through int32 gives negative values their two's complement form.
    auto scaled = [](double value, double scale) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(value * scale)));
    };
    PutLittle(payload, 0, position.timeBootMs, 4);
    PutLittle(payload, 4, scaled(position.latitude, 1e7), 4);
    PutLittle(payload, 8, scaled(position.longitude, 1e7), 4);
    PutLittle(payload, 12, scaled(position.altitude, 1000), 4);
    PutLittle(payload, 16, scaled(position.altitude - 400, 1000), 4);  // above home
    // The low 16 bits keep the sign: -5 m/s is -500, written as 0xFE0C.
    PutLittle(payload, 20, scaled(position.north, 100) & 0xFFFF, 2);
    PutLittle(payload, 22, scaled(position.east, 100) & 0xFFFF, 2);
    // Hundredths of a degree, so 270 becomes 27000.
    PutLittle(payload, 26,
              position.heading < 0 ? 65535 : static_cast<std::uint32_t>(position.heading * 100), 2);
    return payload;
}

// ATTITUDE's payload: radians.
inline Bytes AttitudePayload(std::uint32_t timeBootMs, float roll, float pitch, float yaw) {
    // Bytes 16 to 27 stay zero, so a version 2 frame cuts them off: with a yaw of 1.5 the payload
    // sent is 16 bytes.
    Bytes payload(28, 0);
    PutLittle(payload, 0, timeBootMs, 4);
    PutLittle(payload, 4, Bits(roll), 4);
    PutLittle(payload, 8, Bits(pitch), 4);
    PutLittle(payload, 12, Bits(yaw), 4);
    return payload;
}

// Puts nothing between the parts, so a reader must find each packet's end from the packet itself.
inline Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

}  // namespace live_packets
