// Live poses from standard input (or another descriptor), line by line as they come, read on
// a thread of its own so that a pipe that stays quiet never holds up the sending.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "LiveInput.h"
#include "LiveLineReader.h"

namespace posesend {

class StdinLiveInput : public LiveInput {
  public:
    // A line longer than this is dropped: no pose needs it, and it is not kept growing.
    static constexpr std::size_t kMaxLineLength = 65536;

    explicit StdinLiveInput(int descriptor = 0, std::string sourceName = "stdin");
    ~StdinLiveInput() override;
    StdinLiveInput(const StdinLiveInput&) = delete;
    StdinLiveInput& operator=(const StdinLiveInput&) = delete;

    void start(std::shared_ptr<LiveMailbox> mailbox) override;
    void stop() override;

  private:
    // What the reading thread shares with the input, kept alive by either of them: a read
    // cannot be cut short, so a thread still waiting at the stop is left to end with the
    // process.
    struct Shared {
        std::atomic<bool> stopping{false};
        std::atomic<bool> finished{false};
    };

    static void readInput(int descriptor, const std::string& sourceName,
                          const std::shared_ptr<LiveMailbox>& mailbox,
                          const std::shared_ptr<Shared>& shared);

    int descriptor_;
    std::string sourceName_;
    std::shared_ptr<LiveMailbox> mailbox_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
};

}  // namespace posesend
