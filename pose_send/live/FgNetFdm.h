// FGNetFDM, the native flight-dynamics packet FlightGear and JSBSim send (and ArduPilot's SITL
// with --enable-fgview): version 24, 408 bytes in network (big-endian) order. Only the
// position and the three angles are read: longitude, latitude (radians, doubles at 8 and 16),
// altitude (metres above sea level, a double at 24), phi, theta, psi (radians, floats at 36, 40
// and 44).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "LivePacket.h"
#include "PacketBytes.h"

namespace posesend {

inline constexpr std::uint32_t kFgNetFdmVersion = 24;
inline constexpr std::size_t kFgNetFdmSize = 408;

// The version an FGNetFDM packet's first four bytes name, in either byte order, when they look
// like one: none for a datagram that cannot be FGNetFDM at all.
std::optional<std::uint32_t> FgNetFdmVersion(PacketView bytes);

// The pose of one packet; another version, a short or long one, or values that cannot place
// the aircraft are dropped with the reason. A version 24 in little-endian order (a sender that
// forgot network order) is read as such, with a warning.
LivePacket DecodeFgNetFdm(PacketView bytes);

}  // namespace posesend
