// A source of live poses: it receives them on a thread of its own and leaves them in the
// mailbox, timed as they come. The sender's loop plays them from there through a LiveTimeline,
// whatever the input: UDP datagrams, standard input, streams alike.
//
// Every input is a LiveInput around a receiver of its own kind: the LiveInput starts the
// thread, carries what the receiver throws to the sender's loop (the mailbox's failure), and
// stops it: it closes the mailbox, has the receiver cut short a wait it can (a datagram to its
// port, a shutdown of its connection), and leaves a thread that cannot be woken to end with
// the process. What the thread uses is shared with it, so it outlives the input if need be.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "LineSplitter.h"
#include "LiveMailbox.h"

namespace posesend {

// What a receiver sees of its thread, from that thread.
class LiveThread {
  public:
    bool stopping() const;
    // Waits `seconds`; false when the input stops first.
    bool pause(double seconds) const;

  private:
    friend class LiveInput;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    bool finished_ = false;
};

// What a kind of input does on its thread.
class LiveReceiver {
  public:
    virtual ~LiveReceiver() = default;

    // Receives into `mailbox` until the source ends (then mailbox.end()), the mailbox closes or
    // `thread` is stopping. Throws PoseSendError when it cannot go on: the sender stops with it.
    virtual void receive(LiveMailbox& mailbox, const LiveThread& thread) = 0;

    // Called by a stop, from the sender's thread, again and again until `receive` returns or a
    // while has passed: cuts short a wait that can be. False when none can (a read of
    // standard input): the thread is then left to end with the process at once.
    virtual bool interrupt() { return false; }
};

class LiveInput {
  public:
    // How long a stop waits for a thread it woke before leaving it to end with the process.
    static constexpr double kStopWait = 2;  // seconds

    explicit LiveInput(std::shared_ptr<LiveReceiver> receiver);
    virtual ~LiveInput();
    LiveInput(const LiveInput&) = delete;
    LiveInput& operator=(const LiveInput&) = delete;

    // Starts receiving into `mailbox`.
    void start(std::shared_ptr<LiveMailbox> mailbox);
    // Stops receiving; the mailbox gets nothing more once it returns.
    void stop();

  private:
    struct Shared {
        std::shared_ptr<LiveReceiver> receiver;
        std::shared_ptr<LiveMailbox> mailbox;
        LiveThread thread;
    };

    static void Run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// A receiver of text: its chunks cut into lines (LineSplitter), each given to the receiver as
// it ends, one longer than the limit dropped whole.
class LiveTextReceiver : public LiveReceiver {
  protected:
    explicit LiveTextReceiver(std::size_t maxLineLength)
        : maxLineLength_(maxLineLength), lines_(maxLineLength) {}

    // A line without its line end; false when the mailbox has closed.
    virtual bool takeLine(std::string_view line, LiveMailbox& mailbox) = 0;
    // A line longer than the limit, dropped: counted, and the first one said.
    virtual void dropLongLine(LiveMailbox& mailbox) = 0;

    // False once a line found the mailbox closed.
    bool feed(std::string_view chunk, LiveMailbox& mailbox);
    // The text has ended: its last line, when it had no line end.
    void finishText(LiveMailbox& mailbox);
    // A new stream (a new connection): nothing of the last one's unfinished line is kept.
    void restartText() { lines_ = LineSplitter(maxLineLength_); }

    std::size_t maxLineLength() const { return maxLineLength_; }

  private:
    std::size_t maxLineLength_;
    LineSplitter lines_;
};

}  // namespace posesend
