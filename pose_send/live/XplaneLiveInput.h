// Live poses from an X-Plane that is asked for them (--live xplane:HOST[:PORT]): pose-send asks
// the simulator at HOST (port 49000 by default) for RPOS at 60 a second, from the port it then
// listens on, asks again every few seconds while nothing comes (X-Plane started later, or
// restarted), and asks it to stop at the end. One X-Plane so flies another: two cockpits, an
// instructor's station. Only datagrams from HOST are read; others are dropped and counted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "LiveInput.h"
#include "LiveStreamReader.h"

namespace posesend {

inline constexpr std::uint16_t kXplanePort = 49000;
inline constexpr int kXplaneRposRate = 60;  // a second
// Seconds of silence after which X-Plane is asked again.
inline constexpr double kXplaneAskAgain = 3;

class XplaneLiveInput : public LiveInput {
  public:
    // Looks HOST up and binds a port of this machine at once; throws PoseSendError (failure)
    // when either cannot be done.
    XplaneLiveInput(const std::string& host, std::uint16_t port, LiveStreamSettings settings);

    // The port the replies come to.
    std::uint16_t localPort() const { return localPort_; }

  private:
    class Receiver;
    explicit XplaneLiveInput(const std::shared_ptr<Receiver>& receiver);

    std::uint16_t localPort_;
};

}  // namespace posesend
