/*
 * Hands poses from an input's thread to the sender's loop through a bounded queue, with one mutex
 * guarding the queue, the warnings, the drop count and the status texts. post fills the queue and
 * waits while it is full; take empties it from the front and wakes the waiting thread. Ending or
 * failing only marks the mailbox, so poses already queued can still be taken.
 */
#include "LiveMailbox.h"

#include <algorithm>
#include <utility>

namespace posesend {

LiveMailbox::LiveMailbox(std::function<double()> clock) : clock_(std::move(clock)) {}

bool LiveMailbox::post(const Pose& pose, std::optional<double> stamp, bool restart) {
    // Checked before the lock is taken, since drop locks the same non-recursive mutex and would
    // deadlock under it.
    if (std::optional<int> refused = FieldThePluginRefuses(pose)) {
        drop("dropped a pose the pose plug-in would not take: " +
             DescribePluginRefusal(pose, *refused));
        // True although nothing was queued: false is kept for a closed mailbox.
        return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Closing must satisfy this wait too, or a thread blocked on a full queue would stay blocked
    // once the sender stops taking.
    roomMade_.wait(lock, [this] { return closed_ || arrivals_.size() < kCapacity; });
    if (closed_) {
        return false;
    }
    // Timed after any wait, when the sender can take it.
    arrivals_.push_back({clock_(), pose, stamp, restart});
    return true;
}

void LiveMailbox::drop(const std::string& description) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The old count is compared: the first drop finds 0 and warns, the second finds 1 and only
    // adds to the count.
    if (dropped_++ == 0) {
        warnings_.push_back(description +
                            "; further ones are dropped without a word and counted in the status");
    }
}

void LiveMailbox::warn(const std::string& warning) {
    std::lock_guard<std::mutex> lock(mutex_);
    warnings_.push_back(warning);
}

void LiveMailbox::setCondition(std::string condition, std::optional<double> retryAfter) {
    std::optional<double> retryAt;
    if (retryAfter) {
        retryAt = clock_() + *retryAfter;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    condition_ = std::move(condition);
    retryAt_ = retryAt;
}

void LiveMailbox::setFollowing(std::string following) {
    std::lock_guard<std::mutex> lock(mutex_);
    following_ = std::move(following);
}

std::string LiveMailbox::condition() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return condition_;
}

std::optional<double> LiveMailbox::retryIn() const {
    std::optional<double> retryAt;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        retryAt = retryAt_;
    }
    if (!retryAt) {
        return std::nullopt;
    }
    // A retry time already past gives 0: due at 10.0 and asked at 10.5, the difference of -0.5 is
    // raised to 0.
    return std::max(0.0, *retryAt - clock_());
}

std::string LiveMailbox::following() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return following_;
}

void LiveMailbox::end() {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
}

void LiveMailbox::fail(const PoseSendError& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) {
        failure_ = error;
    }
    ended_ = true;
}

std::vector<LiveArrival> LiveMailbox::take(std::size_t most) {
    std::vector<LiveArrival> taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t count = std::min(most, arrivals_.size());
        taken.assign(arrivals_.begin(), arrivals_.begin() + static_cast<std::ptrdiff_t>(count));
        arrivals_.erase(arrivals_.begin(), arrivals_.begin() + static_cast<std::ptrdiff_t>(count));
    }
    roomMade_.notify_all();
    return taken;
}

std::vector<std::string> LiveMailbox::takeWarnings() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(warnings_, {});
}

std::uint64_t LiveMailbox::dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

bool LiveMailbox::ended() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stays false while poses wait, so a loop that stops on it has taken the last ones.
    return ended_ && arrivals_.empty();
}

std::optional<PoseSendError> LiveMailbox::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void LiveMailbox::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    roomMade_.notify_all();
}

}  // namespace posesend
