// The ticks of a pose, an orbit or a replay (PoseSource): the pose of each datagram, a replay's
// instant from its clock, and the replay's words in the status line and the summary.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "PoseSource.h"
#include "ReplayClock.h"
#include "SendLoop.h"

namespace posesend {

class PoseTicks : public SendTicks {
  public:
    // `exitAtEnd`: the run ends at a replay's last pose instead of holding it. `notes` on what
    // was done with the file follow the summary ("heights: ...").
    PoseTicks(PoseSource source, bool exitAtEnd, std::vector<std::string> notes = {});

    void begin(double now) override { start_ = now; }
    Tick tick(std::uint64_t index, double now) override;
    bool over(double now) override;
    std::string status(const SendProgress& progress) override;
    std::string summary(const SendProgress& progress) override;

    // The clock of a replay played by its time, on seconds since the start; none otherwise.
    ReplayClock* replayClock() { return clock_ ? &*clock_ : nullptr; }

  private:
    PoseSource source_;
    std::optional<ReplayClock> clock_;
    bool exitAtEnd_;
    std::vector<std::string> notes_;
    double start_ = 0;
    std::optional<ReplayPosition> replay_;  // where the last tick's pose was
};

}  // namespace posesend
