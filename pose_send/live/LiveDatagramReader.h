// The datagrams of --live udp: told apart by their content, each on its own: the plug-in's six
// numbers, FGNetFDM (FlightGear, JSBSim), MAVLink frames (PX4, ArduPilot), X-Plane's RPOS and
// DATA, ForeFlight's XGPS and XATT, and NMEA sentences. A datagram of none of them, or one of
// them that fails its checks, is dropped and counted. Positions and attitudes that come apart
// are joined (LivePoseJoiner); of MAVLink, one system is followed: --aircraft N, else the first
// heard.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LivePoseJoiner.h"
#include "LiveStreamReader.h"
#include "MavlinkStream.h"
#include "PacketBytes.h"

namespace posesend {

enum class LiveFormat {
    none,  // nothing read yet
    poseText,
    fgNetFdm,
    mavlink,
    xplaneRpos,
    xplaneData,
    foreFlight,
    nmea,
};

struct LiveDatagram {
    std::vector<Pose> poses;  // oldest first, with the source's own times below
    std::vector<std::optional<double>> stamps;
    bool restart = false;  // the poses begin a new format: their times are mapped afresh
    std::vector<std::string> dropped;   // a description each, counted
    std::vector<std::string> warnings;  // each said once
};

class LiveDatagramReader {
  public:
    // `settings` as for a text stream: the source's name starts every message, `aircraft`
    // names the MAVLink system to follow, the heights apply to NMEA.
    explicit LiveDatagramReader(LiveStreamSettings settings);

    // One datagram, received at `arrival` seconds on the local clock.
    LiveDatagram read(PacketView bytes, double arrival);

    // A chunk of a MAVLink byte stream (TCP), whose frames may cross chunks.
    LiveDatagram readMavlinkStream(PacketView bytes, double arrival);
    // A new connection: a frame the last one left halfway is forgotten, its system kept.
    void restartStream() { stream_.restart(); }

    LiveFormat format() const { return format_; }
    // The format heard, for the status line: "MAVLink system 1", "FGNetFDM v24", "X-Plane
    // RPOS"; empty for the plug-in's own format and before anything came.
    std::string heard() const;

  private:
    void readMavlink(const MavlinkBatch& batch, double arrival, LiveDatagram& result);
    bool followsSystem(std::uint8_t system, std::uint8_t component, LiveDatagram& result);
    void readNmea(PacketView bytes, LiveDatagram& result);
    void readPoseText(PacketView bytes, LiveDatagram& result);
    // Joins a packet of `format` into the result, or drops it with its problem.
    void take(LiveFormat format, const LivePacket& packet, double arrival, LiveDatagram& result);
    void enter(LiveFormat format, LiveDatagram& result);
    void drop(const std::string& problem, LiveDatagram& result);

    std::string where_;  // "udp:127.0.0.1:5600: "
    std::string aircraft_;
    std::optional<std::uint8_t> system_;
    std::optional<std::uint8_t> component_;
    std::set<std::uint8_t> othersHeard_;
    std::set<std::string> said_;
    LiveFormat format_ = LiveFormat::none;
    LivePoseJoiner joiner_;
    LiveStreamReader nmea_;
    MavlinkStream stream_;
    std::uint64_t drops_ = 0;
};

}  // namespace posesend
