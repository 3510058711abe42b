// X-Plane's own UDP packets that place its aircraft, little-endian after a five-byte header
// (four letters and one byte):
//   RPOS  f64 longitude, latitude, elevation (m above sea level); f32 height above ground,
//         pitch, true heading, roll (degrees), three velocities, three rates: 69 bytes. Sent
//         at the rate a request asks for (XplaneRposRequest) to the asking socket.
//   DATA  records of an i32 index and eight f32: index 17 pitch, roll, true heading (degrees);
//         index 20 latitude, longitude (degrees), feet above sea level. Other indices skipped.
#pragma once

#include <cstddef>
#include <string>

#include "LivePacket.h"
#include "PacketBytes.h"

namespace posesend {

inline constexpr std::size_t kXplaneRposSize = 69;
inline constexpr std::size_t kXplaneDataRecordSize = 36;

// True for a packet that starts as an RPOS or a DATA packet does.
bool IsXplaneRpos(PacketView bytes);
bool IsXplaneData(PacketView bytes);

// The whole pose of an RPOS packet; a short one or values that cannot place the aircraft are
// dropped with the reason.
LivePacket DecodeXplaneRpos(PacketView bytes);

// A DATA packet's position (index 20) and attitude (index 17), either or both; dropped when it
// has neither, when its records do not fill it, or for values that cannot place the aircraft.
LivePacket DecodeXplaneData(PacketView bytes);

// The request for RPOS at `rate` a second, sent to X-Plane's port 49000 ("RPOS", a zero byte,
// the rate as text, a zero byte); a rate of 0 stops the replies.
std::string XplaneRposRequest(int rate);

}  // namespace posesend
