// Live poses as UDP datagrams in the plug-in's own format, from any program: each datagram is
// read by the plug-in's parser, and one it would drop is dropped here and counted.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "DatagramSocket.h"
#include "LiveInput.h"

namespace posesend {

class UdpLiveInput : public LiveInput {
  public:
    // Binds at once; throws PoseSendError (failure) when the port cannot be had.
    UdpLiveInput(const std::string& address, std::uint16_t port);
    ~UdpLiveInput() override;
    UdpLiveInput(const UdpLiveInput&) = delete;
    UdpLiveInput& operator=(const UdpLiveInput&) = delete;

    void start(std::shared_ptr<LiveMailbox> mailbox) override;
    void stop() override;

    std::uint16_t port() const { return socket_.localPort(); }

  private:
    void run(LiveMailbox& mailbox);

    std::string address_;
    DatagramSocket socket_;
    std::string name_;  // with the port bound
    std::shared_ptr<LiveMailbox> mailbox_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> finished_{false};
};

}  // namespace posesend
