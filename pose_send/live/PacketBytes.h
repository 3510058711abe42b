// Fields of a binary packet read at their offsets in an explicit byte order. The caller checks
// the packet's length first; these never read past what it checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace posesend {

using PacketView = std::span<const std::uint8_t>;

inline std::uint64_t LittleEndianBytes(PacketView bytes, std::size_t offset, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = (value << 8) | bytes[offset + i];
    }
    return value;
}

inline std::uint64_t BigEndianBytes(PacketView bytes, std::size_t offset, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | bytes[offset + i];
    }
    return value;
}

// The bits of `from` as a `To` of the same size. GCC 10's library, which the released Linux
// pose-send is built with, has no std::bit_cast.
template <typename To, typename From>
To BitsAs(From from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// The byte order of a packet's multi-byte fields.
enum class ByteOrder { little, big };

inline std::uint64_t UnsignedField(PacketView bytes, std::size_t offset, std::size_t count,
                                   ByteOrder order) {
    return order == ByteOrder::little ? LittleEndianBytes(bytes, offset, count)
                                      : BigEndianBytes(bytes, offset, count);
}

inline std::uint16_t U16(PacketView bytes, std::size_t offset, ByteOrder order) {
    return static_cast<std::uint16_t>(UnsignedField(bytes, offset, 2, order));
}

inline std::int16_t I16(PacketView bytes, std::size_t offset, ByteOrder order) {
    return BitsAs<std::int16_t>(U16(bytes, offset, order));
}

inline std::uint32_t U32(PacketView bytes, std::size_t offset, ByteOrder order) {
    return static_cast<std::uint32_t>(UnsignedField(bytes, offset, 4, order));
}

inline std::int32_t I32(PacketView bytes, std::size_t offset, ByteOrder order) {
    return BitsAs<std::int32_t>(U32(bytes, offset, order));
}

inline float F32(PacketView bytes, std::size_t offset, ByteOrder order) {
    return BitsAs<float>(U32(bytes, offset, order));
}

inline double F64(PacketView bytes, std::size_t offset, ByteOrder order) {
    return BitsAs<double>(UnsignedField(bytes, offset, 8, order));
}

}  // namespace posesend
