// Live poses from a text stream over TCP (--live tcp:HOST:PORT): a phone's or a GPS receiver's
// NMEA, or an ADS-B decoder's SBS-1. It connects, reads line by line on a thread of its own,
// and when the connection drops or cannot be made tries again after 0.5 s, 1 s, 2 s ... at
// most 10 s (ReconnectDelay), saying so in the status, while the sender holds the last pose.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "LiveInput.h"
#include "LiveStreamReader.h"
#include "SocketPlatform.h"

namespace posesend {

class TcpLiveInput : public LiveInput {
  public:
    // A line longer than this is dropped: no sentence or message needs it.
    static constexpr std::size_t kMaxLineLength = 4096;

    // Waits `seconds` before the next attempt to connect; false when the input stops first.
    using Pause = std::function<bool(double seconds)>;

    // `pause` is the real wait unless a test gives its own.
    TcpLiveInput(std::string host, std::uint16_t port, LiveStreamSettings settings,
                 Pause pause = {});
    ~TcpLiveInput() override;
    TcpLiveInput(const TcpLiveInput&) = delete;
    TcpLiveInput& operator=(const TcpLiveInput&) = delete;

    void start(std::shared_ptr<LiveMailbox> mailbox) override;
    void stop() override;

  private:
    // What the reading thread shares with the input, kept alive by either: a connection that
    // is still being made cannot be cut short, so a thread still in it at the stop is left to
    // end with the process.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopping = false;
        bool finished = false;
        SocketHandle connection = socket_platform::kInvalidHandle;
    };

    static void Run(const std::string& host, std::uint16_t port, LiveStreamSettings settings,
                    const Pause& pause, const std::shared_ptr<LiveMailbox>& mailbox,
                    const std::shared_ptr<Shared>& shared);

    std::string host_;
    std::uint16_t port_;
    LiveStreamSettings settings_;
    Pause pause_;
    std::shared_ptr<LiveMailbox> mailbox_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
};

}  // namespace posesend
