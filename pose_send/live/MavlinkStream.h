// MAVLink frames as they come: several in a UDP datagram, or a TCP byte stream cut anywhere
// (ArduPilot's SITL on port 5760), where a bad frame's start byte is skipped and the next start
// byte sought.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LivePacket.h"
#include "MavlinkFrame.h"

namespace posesend {

// One message that places the aircraft (or a bad one, its packet dropped), of whom it came from.
struct MavlinkMessage {
    std::uint8_t system = 0;
    std::uint8_t component = 0;
    LivePacket packet;
};

struct MavlinkBatch {
    std::vector<MavlinkMessage> messages;  // in the order they came, dropped ones among them
    // Bytes that were no frame or a frame that failed its CRC, counted a run at a time.
    std::vector<std::string> dropped;
};

// The frames of one datagram; bytes after the last whole frame are dropped.
MavlinkBatch DecodeMavlinkDatagram(PacketView bytes);

class MavlinkStream {
  public:
    // A frame is at most this long (v2, a full payload, signed).
    static constexpr std::size_t kMaxFrame = 10 + 255 + 2 + 13;

    // The frames `bytes` complete; a frame cut at the end waits for the next bytes.
    MavlinkBatch feed(PacketView bytes);

    // A new connection: what is left of the last is forgotten.
    void restart() { pending_.clear(); }

  private:
    std::vector<std::uint8_t> pending_;
};

}  // namespace posesend
