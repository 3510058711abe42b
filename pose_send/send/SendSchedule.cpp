/*
 * Paces datagrams by counting from an origin, with a total count that restarts leave alone.
 */
#include "SendSchedule.h"

namespace posesend {

SendSchedule::SendSchedule(double rate, std::optional<std::uint64_t> count,
                           std::optional<double> duration)
    : period_(1 / rate), count_(count), duration_(duration) {}

double SendSchedule::deadline() const {
    return origin_ + static_cast<double>(sinceOrigin_) * period_;
}

bool SendSchedule::done() const {
    // At 4 a second for 1 second, those due at 0 to 0.75 go out; the one due at 1 does not.
    return (count_ && sent_ >= *count_) || (duration_ && deadline() >= *duration_);
}

void SendSchedule::advance(double now) {
    ++sent_;
    ++sinceOrigin_;
    // Both counts have grown, so this deadline is the next datagram's.
    if (now - deadline() > kMaxLag) {
        restartAt(now);
    }
}

void SendSchedule::restartAt(double now) {
    origin_ = now;
    sinceOrigin_ = 0;
}

}  // namespace posesend
