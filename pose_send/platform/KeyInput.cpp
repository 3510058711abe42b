/*
 * Carries keys between threads behind one lock; a non-null state means a reading thread was
 * started.
 */
#include "KeyInput.h"

namespace posesend {

void KeyQueue::add(const std::vector<ReplayKey>& keys) {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_.insert(keys_.end(), keys.begin(), keys.end());
}

std::vector<ReplayKey> KeyQueue::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ReplayKey> keys;
    // The swap empties the queue, so each key is taken once.
    keys.swap(keys_);
    return keys;
}

bool KeyInput::reading() const {
    return state_ != nullptr;
}

std::vector<ReplayKey> KeyInput::take() {
    return pressed_.take();
}

}  // namespace posesend
