/*
 * Runs a receiver on its own thread and brings that thread to an end within a bounded time.
 * start() launches Run(), which calls the receiver, passes a failure to the mailbox and marks the
 * thread finished; stop() closes the mailbox, sets the stopping flag and wakes the receiver until
 * that mark appears. Both flags are guarded by the LiveThread's mutex. The text receiver's methods
 * cut chunks into lines for takeLine().
 */
#include "LiveInput.h"

#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "LivePlatform.h"
#include "PoseSendError.h"

namespace posesend {

namespace {

// How often a stop asks the receiver again to wake its thread: a datagram may be lost.
constexpr auto kWakeInterval = std::chrono::milliseconds(10);

}  // namespace

bool LiveThread::stopping() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

bool LiveThread::pause(double seconds) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns the predicate's value, so a stop already requested gives false at once.
    return !changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                              [this] { return stopping_; });
}

LiveInput::LiveInput(std::shared_ptr<LiveReceiver> receiver) : shared_(std::make_shared<Shared>()) {
    shared_->receiver = std::move(receiver);
}

LiveInput::~LiveInput() {
    stop();
}

void LiveInput::start(std::shared_ptr<LiveMailbox> mailbox) {
    shared_->mailbox = std::move(mailbox);
    // The thread gets its own shared_ptr, which keeps the state alive after a detach. The mailbox
    // must be set first, as Run() reads it without a lock.
    thread_ = std::thread(Run, shared_);
}

void LiveInput::Run(const std::shared_ptr<Shared>& shared) {
    live_platform::LeaveSignalsToTheSender();
    LiveThread& thread = shared->thread;
    std::optional<PoseSendError> failure;
    try {
        shared->receiver->receive(*shared->mailbox, thread);
    } catch (const PoseSendError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = PoseSendError(PoseSendError::Kind::failure,
                                std::string("the live input failed: ") + error.what());
    }
    // What fails once the input is stopping (a socket shut to wake it) is no failure.
    if (failure && !thread.stopping()) {
        shared->mailbox->fail(*failure);
    }
    std::lock_guard<std::mutex> lock(thread.mutex_);
    thread.finished_ = true;
    thread.changed_.notify_all();
}

void LiveInput::stop() {
    if (!thread_.joinable()) {
        return;
    }
    shared_->mailbox->close();
    LiveThread& thread = shared_->thread;
    std::unique_lock<std::mutex> lock(thread.mutex_);
    thread.stopping_ = true;
    thread.changed_.notify_all();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStopWait);
    while (!thread.finished_ && std::chrono::steady_clock::now() < deadline) {
        // Run() needs this mutex to set finished_, and stopping() needs it too, so it is not held
        // while the receiver is called.
        lock.unlock();
        bool wakeable = shared_->receiver->interrupt();
        lock.lock();
        if (!wakeable) {
            break;
        }
        thread.changed_.wait_for(lock, kWakeInterval, [&] { return thread.finished_; });
    }
    bool finished = thread.finished_;
    lock.unlock();
    if (finished) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

bool LiveTextReceiver::feed(std::string_view chunk, LiveMailbox& mailbox) {
    return lines_.feed(chunk, [&](std::string_view line, bool overlong) {
        if (overlong) {
            dropLongLine(mailbox);
            return true;
        }
        return takeLine(line, mailbox);
    });
}

void LiveTextReceiver::finishText(LiveMailbox& mailbox) {
    if (std::optional<std::string_view> last = lines_.unfinished()) {
        // Copied because restartText() replaces the splitter that owns the text.
        std::string line(*last);  // the splitter's own text goes with it
        restartText();
        takeLine(line, mailbox);
    }
}

}  // namespace posesend
