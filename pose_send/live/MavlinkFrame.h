// MAVLink frames, v1 and v2, as autopilots (PX4, ArduPilot) send them to a ground station, and
// the two messages that place the aircraft: GLOBAL_POSITION_INT and ATTITUDE.
//   v1: 0xFE, payload length, sequence, system, component, message id (1 byte), payload, CRC
//   v2: 0xFD, payload length, incompatibility flags, compatibility flags, sequence, system,
//       component, message id (3 bytes), payload, CRC, and 13 bytes of signature when
//       incompatibility flag 0x01 is set (read, not checked)
// The CRC (CRC-16/MCRF4XX, little-endian) covers the bytes after the start byte up to the
// payload's end, then the message's CRC extra byte: a message whose CRC extra is not known here
// cannot be checked and is skipped unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "LivePacket.h"
#include "PacketBytes.h"

namespace posesend {

inline constexpr std::uint8_t kMavlinkV1Start = 0xFE;
inline constexpr std::uint8_t kMavlinkV2Start = 0xFD;
inline constexpr std::uint32_t kMavlinkGlobalPositionInt = 33;
inline constexpr std::uint32_t kMavlinkAttitude = 30;

// CRC-16/MCRF4XX of `bytes`, continuing from `crc` (0xFFFF to begin).
std::uint16_t MavlinkCrc(PacketView bytes, std::uint16_t crc = 0xFFFF);
// The CRC extra of the messages read here; none for others.
std::optional<std::uint8_t> MavlinkCrcExtra(std::uint32_t messageId);

struct MavlinkFrame {
    int version = 1;
    std::uint8_t system = 0;
    std::uint8_t component = 0;
    std::uint32_t messageId = 0;
    PacketView payload;  // as sent: a v2 payload may lack its trailing zeros
};

enum class MavlinkFrameStatus {
    frame,       // a frame read and checked
    other,       // a whole frame of a message not read here: skip its length
    incomplete,  // the bytes end inside the frame: more may come
    badStart,    // the first byte starts no frame
    badCrc,      // a frame of a known message whose CRC does not match: skip its start byte
};

struct MavlinkFrameRead {
    MavlinkFrameStatus status = MavlinkFrameStatus::badStart;
    std::size_t length = 0;  // the frame's bytes, for a frame or another message
    MavlinkFrame frame;
};

// The frame at the start of `bytes`.
MavlinkFrameRead ReadMavlinkFrame(PacketView bytes);

// GLOBAL_POSITION_INT a position (lat/lon 1e-7 degrees, alt mm above sea level, the track from
// the velocity, hdg in centidegrees unless 65535) and ATTITUDE an attitude (radians), stamped
// with their time_boot_ms; a v2 payload is padded with zeros to its full length first. Values
// that cannot place the aircraft, a position at 0, 0 (none yet), and any other message: dropped.
LivePacket DecodeMavlinkMessage(const MavlinkFrame& frame);

}  // namespace posesend
