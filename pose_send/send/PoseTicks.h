// The ticks of a pose, an orbit or a replay (PoseSource): the pose of each datagram, a replay's
// instant from its clock (steered by keys while it plays, when it has them), and the replay's
// words in the status line and the summary.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PoseSource.h"
#include "ReplayClock.h"
#include "ReplayKeys.h"
#include "SendLoop.h"

namespace posesend {

class PoseTicks : public SendTicks {
  public:
    // `exitAtEnd`: the run ends at a replay's last pose instead of holding it. `notes` on what
    // was done with the file follow the summary ("heights: ...").
    PoseTicks(PoseSource source, bool exitAtEnd, std::vector<std::string> notes = {});

    void begin(double now) override {
        start_ = now;
        last_ = now;
    }
    Tick tick(std::uint64_t index, double now) override;
    bool over(double now) override;
    std::string status(const SendProgress& progress) override;
    std::string summary(const SendProgress& progress) override;

    // The clock of a replay played by its time, on seconds since the start; none otherwise.
    ReplayClock* replayClock() { return clock_ ? &*clock_ : nullptr; }

    // The keys pressed since it was last asked, taken before each tick's pose, for a replay
    // with a clock. Its summary then says how much of the recording was played.
    void steerWith(std::function<std::vector<ReplayKey>()> keys) { keys_ = std::move(keys); }

  private:
    void steer(double elapsed);

    PoseSource source_;
    std::optional<ReplayClock> clock_;
    bool exitAtEnd_;
    std::vector<std::string> notes_;
    double start_ = 0;
    double last_ = 0;                       // the last tick, on the host's clock
    std::optional<ReplayPosition> replay_;  // where the last tick's pose was
    std::function<std::vector<ReplayKey>()> keys_;
    bool quit_ = false;
    std::optional<double> helpUntil_;  // the keys' line is the status until then (elapsed)
    double played_ = 0;                // recording seconds played, seeks aside
};

// What a key does to a replay's clock at `elapsed` seconds on it: false for the keys that do
// not steer the clock (quit, help).
bool SteerReplay(ReplayKey key, ReplayClock& clock, double elapsed);

}  // namespace posesend
