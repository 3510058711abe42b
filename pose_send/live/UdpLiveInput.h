// Live poses as UDP datagrams in the plug-in's own format, from any program: each datagram is
// read by the plug-in's parser, and one it would drop is dropped here and counted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "LiveInput.h"

namespace posesend {

class UdpLiveInput : public LiveInput {
  public:
    // Binds at once; throws PoseSendError (failure) when the port cannot be had.
    UdpLiveInput(const std::string& address, std::uint16_t port);

    std::uint16_t port() const { return port_; }

  private:
    class Receiver;
    explicit UdpLiveInput(const std::shared_ptr<Receiver>& receiver);

    std::uint16_t port_;  // the one bound
};

}  // namespace posesend
