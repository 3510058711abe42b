// When each datagram is due, and when sending ends.
#pragma once

#include <cstdint>
#include <optional>

namespace posesend {

// Times are seconds since sending started, on a steady clock. Datagram n is due at n / rate
// from a fixed origin, so rounding never adds up to drift. Only after a stall (the process was
// stopped, say) is the origin moved, so that the missed datagrams are not sent in one burst.
class SendSchedule {
  public:
    // A sender further behind than this starts its schedule again from the present.
    static constexpr double kMaxLag = 0.1;

    SendSchedule(double rate, std::optional<std::uint64_t> count, std::optional<double> duration);

    // When the next datagram is due.
    double deadline() const;

    // True once the count is sent or the next deadline is past the duration.
    bool done() const;

    // Records that the next datagram was sent at `now`.
    void advance(double now);

    // The next datagram is due at `now`, and the ones after it at the rate from there: for a
    // sender that had nothing to send for a while (the live relay before its first pose), so
    // that it does not send the datagrams it never had in one burst.
    void restartAt(double now);

    std::uint64_t sent() const { return sent_; }

  private:
    double period_;
    std::optional<std::uint64_t> count_;
    std::optional<double> duration_;
    double origin_ = 0;
    std::uint64_t sinceOrigin_ = 0;
    std::uint64_t sent_ = 0;
};

}  // namespace posesend
