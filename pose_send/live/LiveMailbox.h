// Where a live input leaves what it received, from a thread of its own, for the sender's loop
// to take: the poses with the time each arrived, the count of what was dropped, the warnings to
// show, and whether the input has ended or failed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PoseSendError.h"
#include "PoseText.h"

namespace posesend {

struct LiveArrival {
    double arrival = 0;  // seconds on the sender's clock
    Pose pose;
    std::optional<double> stamp;  // the source's own time of the pose, when it tells one
    bool restart = false;         // the first of a new connection: its stamps are mapped anew
};

class LiveMailbox {
  public:
    // Poses waiting beyond this make the input wait (a file piped in whole, say).
    static constexpr std::size_t kCapacity = 4096;

    // `clock` gives the sender's time in seconds; it is called from the inputs' threads.
    explicit LiveMailbox(std::function<double()> clock);

    // --- From an input's thread ---
    // The sender's time, as arrivals are timed.
    double now() const { return clock_(); }
    // Leaves a pose, timed now; waits while the mailbox is full. False once closed. A pose the
    // pose plug-in would not take is dropped instead (and counted).
    bool post(const Pose& pose, std::optional<double> stamp = std::nullopt, bool restart = false);
    // Counts something that was not a pose; the first one's description is shown as a warning.
    void drop(const std::string& description);
    void warn(const std::string& warning);
    // What the input says of itself in the status line: its connection ("connection refused";
    // empty while all is well), with the seconds until it tries again, and whom it follows
    // ("4CA2D1 RYR1AB").
    void setCondition(std::string condition, std::optional<double> retryAfter = std::nullopt);
    void setFollowing(std::string following);
    // The input has ended: no more poses will come.
    void end();
    // The input cannot go on; the sender stops with this error.
    void fail(const PoseSendError& error);

    // --- From the sender's loop ---
    // Takes at most `most` poses, oldest first.
    std::vector<LiveArrival> take(std::size_t most);
    std::vector<std::string> takeWarnings();
    std::uint64_t dropped() const;
    bool ended() const;
    std::optional<PoseSendError> failure() const;
    std::string condition() const;
    // The seconds left until the input tries again, counting down; none when it is not waiting.
    std::optional<double> retryIn() const;
    std::string following() const;
    // Makes post return false from now on, and wakes a post that waits.
    void close();

  private:
    std::function<double()> clock_;
    mutable std::mutex mutex_;
    std::condition_variable roomMade_;
    std::deque<LiveArrival> arrivals_;
    std::vector<std::string> warnings_;
    std::uint64_t dropped_ = 0;
    std::string condition_;
    std::optional<double> retryAt_;
    std::string following_;
    bool ended_ = false;
    bool closed_ = false;
    std::optional<PoseSendError> failure_;
};

}  // namespace posesend
