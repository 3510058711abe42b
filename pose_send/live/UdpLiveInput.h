// Live poses as UDP datagrams from any program, each told by its content (LiveDatagramReader):
// the plug-in's own format, FlightGear's and JSBSim's FGNetFDM, MAVLink, X-Plane's RPOS and
// DATA, ForeFlight's XGPS and XATT, NMEA. A datagram of none of them is dropped and counted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "LiveDatagramReader.h"
#include "LiveInput.h"

namespace posesend {

// Leaves a datagram's poses, warnings and drops in the mailbox; false once it has closed. The
// first pose restarts the timing when the datagram begins a new format, or when `restart` is
// set (a new connection), which the first pose clears.
bool Deliver(const LiveDatagram& read, LiveMailbox& mailbox, bool& restart);
// Seconds on a steady clock, for the joining of what comes apart.
double Seconds();

class UdpLiveInput : public LiveInput {
  public:
    // Binds at once; throws PoseSendError (failure) when the port cannot be had. `settings`
    // name the MAVLink system to follow (its aircraft) and place NMEA's heights; the source's
    // name is the bound port's.
    UdpLiveInput(const std::string& address, std::uint16_t port, LiveStreamSettings settings = {});

    std::uint16_t port() const { return port_; }

  private:
    class Receiver;
    explicit UdpLiveInput(const std::shared_ptr<Receiver>& receiver);

    std::uint16_t port_;  // the one bound
};

}  // namespace posesend
