// Live poses from a stream over TCP (--live tcp:HOST:PORT): a phone's or a GPS receiver's
// NMEA, an ADS-B decoder's SBS-1, gpsd's JSON, or an autopilot's MAVLink (ArduPilot's SITL on
// port 5760), told by the first bytes of each connection. It connects, reads on a thread of its
// own, and when the connection drops or cannot be made tries again after 0.5 s, 1 s, 2 s ... at
// most 10 s (ReconnectDelay), saying so in the status, while the sender holds the last pose
// (the fix a connection sent before it closed too). The name is looked up at every try; one
// that does not resolve is warned of at the first try and each minute. A connection still
// being made cannot be cut short: a stop leaves it to end with the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "LiveDatagramReader.h"
#include "LiveInput.h"
#include "LiveStreamReader.h"

namespace posesend {

// A line of a stream longer than this is dropped: no sentence or message needs it.
inline constexpr std::size_t kMaxStreamLine = 4096;

// What a kind of stream asks of its connection.
struct TcpProtocol {
    std::string greeting;  // sent on each connection (gpsd's ?WATCH)
    std::size_t maxLineLength = kMaxStreamLine;
};

class TcpLiveInput : public LiveInput {
  public:
    static constexpr std::size_t kMaxLineLength = kMaxStreamLine;

    // Waits `seconds` before the next attempt to connect; false when the input stops first.
    using Pause = std::function<bool(double seconds)>;

    // `pause` is the real wait unless a test gives its own.
    TcpLiveInput(std::string host, std::uint16_t port, LiveStreamSettings settings,
                 Pause pause = {}, TcpProtocol protocol = {});

  private:
    class Receiver;
};

}  // namespace posesend
