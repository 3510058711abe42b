// The ticks of the live relay: the input's poses taken from its mailbox into the live timeline
// and played from there, its warnings and failure passed on, and its words in the status line
// and the summary.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "LiveInput.h"
#include "LiveMailbox.h"
#include "LiveSettings.h"
#include "LiveText.h"
#include "LiveTimeline.h"
#include "SendLoop.h"

namespace posesend {

class LiveTicks : public SendTicks {
  public:
    // `clock` is the host's, called from the input's thread too. `exitAtEnd`: the run ends
    // once an input that ends has ended and its last pose has gone out.
    LiveTicks(LiveInput& input, const LiveSettings& settings, bool exitAtEnd,
              std::function<double()> clock);

    void begin(double now) override;
    Tick tick(std::uint64_t index, double now) override;
    bool over(double now) override;
    std::string status(const SendProgress& progress) override;
    void stop() override { input_.stop(); }
    std::string summary(const SendProgress& progress) override;
    // Throws PoseSendError (failure) after a silence past --live-timeout.
    void finish() override;

  private:
    void report(const SendProgress& progress);

    LiveInput& input_;
    LiveSettings settings_;
    bool exitAtEnd_;
    std::shared_ptr<LiveMailbox> mailbox_;
    LiveTimeline timeline_;
    LiveStatus status_;
    double start_ = 0;
    std::optional<std::string> timedOut_;
};

}  // namespace posesend
