// How long a live stream waits before it tries to connect again: 0.5 s after the first
// failure, twice as long after each further one, at most 10 s; from 0.5 s again once a
// connection has delivered poses for kSteadyConnection (a server that sends a byte and closes
// is tried no more often than one that refuses).
#pragma once

#include <algorithm>

namespace posesend {

inline constexpr double kFirstReconnectDelay = 0.5;  // seconds
inline constexpr double kLongestReconnectDelay = 10;
inline constexpr double kSteadyConnection = 5;  // seconds since its first pose

class ReconnectDelay {
  public:
    // The wait before the next attempt, after a failed one.
    double next() {
        double delay = next_;
        next_ = std::min(next_ * 2, kLongestReconnectDelay);
        return delay;
    }
    void reset() { next_ = kFirstReconnectDelay; }

  private:
    double next_ = kFirstReconnectDelay;
};

}  // namespace posesend
