/*
 * Cuts one MAVLink v1 or v2 frame from the start of a buffer, checks it, and decodes the two
 * messages that place an aircraft. ReadMavlinkFrame comes first and tells by its status whether
 * the bytes are short, of another message, damaged or good; DecodeMavlinkMessage then picks the
 * decoder by message id. The decoders pad the payload, scale its little-endian integers and floats
 * to degrees, metres and seconds, and pass the packet through Checked.
 */
#include "MavlinkFrame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace posesend {

namespace {

constexpr std::size_t kV1Header = 6;  // start byte to message id
constexpr std::size_t kV2Header = 10;
constexpr std::size_t kCrcSize = 2;
constexpr std::size_t kSignatureSize = 13;
constexpr std::uint8_t kSignedFlag = 0x01;

constexpr std::size_t kGlobalPositionIntSize = 28;
constexpr std::size_t kAttitudeSize = 28;
// Each message type has its own extra byte, which goes into the checksum after the payload, so
// that two ends with different definitions of a message do not agree on it.
constexpr std::uint8_t kGlobalPositionIntCrcExtra = 104;
constexpr std::uint8_t kAttitudeCrcExtra = 39;
constexpr std::uint16_t kUnknownHeading = 65535;
// Below this ground speed the velocity gives no track worth taking.
constexpr double kTrackSpeed = 1;  // m/s

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

// The payload with the zeros a v2 sender cut from its end put back.
template <std::size_t size>
std::array<std::uint8_t, size> Padded(PacketView payload) {
    // Starts as all zeros, so fields cut from the end read as 0; a payload longer than size loses
    // its tail.
    std::array<std::uint8_t, size> full{};
    std::copy_n(payload.begin(), std::min(payload.size(), size), full.begin());
    return full;
}

LivePacket GlobalPositionInt(PacketView payload) {
    auto full = Padded<kGlobalPositionIntSize>(payload);
    // A view into full, which therefore has to live as long as the reads below.
    PacketView bytes(full);
    constexpr ByteOrder kLittle = ByteOrder::little;
    std::int32_t latitude = I32(bytes, 4, kLittle);
    std::int32_t longitude = I32(bytes, 8, kLittle);
    // Compared as raw integers, and both must be 0: a place on the equator with any other
    // longitude passes.
    if (latitude == 0 && longitude == 0) {
        return DroppedPacket("a GLOBAL_POSITION_INT at latitude 0, longitude 0: no position yet");
    }
    PacketPosition position;
    position.stamp = U32(bytes, 0, kLittle) / 1000.0;
    // Sent in units of 1e-7 degrees: 473977420 is 47.397742.
    position.latitude = latitude * 1e-7;
    position.longitude = longitude * 1e-7;
    position.elevation = I32(bytes, 12, kLittle) / 1000.0;
    double north = I16(bytes, 20, kLittle) / 100.0;
    double east = I16(bytes, 22, kLittle) / 100.0;
    if (std::hypot(north, east) >= kTrackSpeed) {
        // With east first, atan2 gives the angle clockwise from north. Flying due west (north 0,
        // east -5) gives -90, made 270.
        double track = std::atan2(east, north) * kDegreesPerRadian;
        position.track = track < 0 ? track + 360 : track;
    }
    std::uint16_t heading = U16(bytes, 26, kLittle);
    if (heading != kUnknownHeading) {
        // Hundredths of a degree: 9000 is 90.
        position.heading = heading / 100.0;
    }
    LivePacket packet;
    packet.position = position;
    return Checked(std::move(packet));
}

LivePacket Attitude(PacketView payload) {
    auto full = Padded<kAttitudeSize>(payload);
    PacketView bytes(full);
    constexpr ByteOrder kLittle = ByteOrder::little;
    PacketAttitude attitude;
    attitude.stamp = U32(bytes, 0, kLittle) / 1000.0;
    attitude.roll = F32(bytes, 4, kLittle) * kDegreesPerRadian;
    attitude.pitch = F32(bytes, 8, kLittle) * kDegreesPerRadian;
    double yaw = F32(bytes, 12, kLittle) * kDegreesPerRadian;  // -180 to 180
    // -90 becomes 270. A yaw that is not finite goes on to Checked unchanged.
    attitude.heading = std::isfinite(yaw) && yaw < 0 ? yaw + 360 : yaw;
    LivePacket packet;
    packet.attitude = attitude;
    return Checked(std::move(packet));
}

}  // namespace

// Can be run in pieces: passing an earlier result as crc continues it, as ReadMavlinkFrame does
// for the extra byte. One zero byte on 0xFFFF gives 0x0F87.
std::uint16_t MavlinkCrc(PacketView bytes, std::uint16_t crc) {
    for (std::uint8_t byte : bytes) {
        std::uint8_t mixed = byte ^ static_cast<std::uint8_t>(crc & 0xFF);
        // The cast drops the bits shifted past the eighth, since the shift is done in int.
        mixed ^= static_cast<std::uint8_t>(mixed << 4);
        crc = static_cast<std::uint16_t>((crc >> 8) ^ (mixed << 8) ^ (mixed << 3) ^ (mixed >> 4));
    }
    return crc;
}

std::optional<std::uint8_t> MavlinkCrcExtra(std::uint32_t messageId) {
    switch (messageId) {
        case kMavlinkGlobalPositionInt:
            return kGlobalPositionIntCrcExtra;
        case kMavlinkAttitude:
            return kAttitudeCrcExtra;
        default:
            return std::nullopt;
    }
}

MavlinkFrameRead ReadMavlinkFrame(PacketView bytes) {
    MavlinkFrameRead read;
    if (bytes.empty() || (bytes[0] != kMavlinkV1Start && bytes[0] != kMavlinkV2Start)) {
        return read;
    }
    bool v2 = bytes[0] == kMavlinkV2Start;
    std::size_t header = v2 ? kV2Header : kV1Header;
    // The length and the flags are read from the header, so all of it must be there first.
    if (bytes.size() < header) {
        read.status = MavlinkFrameStatus::incomplete;
        return read;
    }
    std::size_t payloadLength = bytes[1];
    bool isSigned = v2 && (bytes[2] & kSignedFlag) != 0;
    // A signed v2 frame with 28 payload bytes takes 10 + 28 + 2 + 13 = 53 bytes, a v1 frame with
    // the same payload 36. It is set before the size test, so an incomplete frame also tells how
    // many bytes it needs.
    read.length = header + payloadLength + kCrcSize + (isSigned ? kSignatureSize : 0);
    if (bytes.size() < read.length) {
        read.status = MavlinkFrameStatus::incomplete;
        return read;
    }
    MavlinkFrame& frame = read.frame;
    frame.version = v2 ? 2 : 1;
    frame.system = bytes[v2 ? 5 : 3];
    frame.component = bytes[v2 ? 6 : 4];
    frame.messageId = v2 ? static_cast<std::uint32_t>(LittleEndianBytes(bytes, 7, 3)) : bytes[5];
    // A view, not a copy: the frame is good only while the caller's buffer is.
    frame.payload = bytes.subspan(header, payloadLength);
    std::optional<std::uint8_t> extra = MavlinkCrcExtra(frame.messageId);
    // Without the extra byte the checksum cannot be worked out, so the frame is reported as other,
    // its length still set for stepping over it.
    if (!extra) {
        read.status = MavlinkFrameStatus::other;
        return read;
    }
    // The start byte is not part of the checksum: for v1 with 28 payload bytes it covers 33 bytes
    // from index 1.
    std::uint16_t crc = MavlinkCrc(bytes.subspan(1, header - 1 + payloadLength));
    crc = MavlinkCrc(PacketView(&*extra, 1), crc);
    if (crc != U16(bytes, header + payloadLength, ByteOrder::little)) {
        read.status = MavlinkFrameStatus::badCrc;
        return read;
    }
    read.status = MavlinkFrameStatus::frame;
    return read;
}

// Goes by the message id alone; the checksum is judged earlier, in the status from
// ReadMavlinkFrame.
LivePacket DecodeMavlinkMessage(const MavlinkFrame& frame) {
    switch (frame.messageId) {
        case kMavlinkGlobalPositionInt:
            return GlobalPositionInt(frame.payload);
        case kMavlinkAttitude:
            return Attitude(frame.payload);
        default:
            return DroppedPacket("a MAVLink message (" + std::to_string(frame.messageId) +
                                 ") that places no aircraft");
    }
}

}  // namespace posesend
