// A source of live poses: it receives them on a thread of its own and leaves them in the
// mailbox, timed as they come. The sender's loop plays them from there through a LiveTimeline,
// whatever the input: UDP datagrams, standard input, and later streams alike.
#pragma once

#include <memory>

#if !defined(_WIN32)
#include <csignal>

#include <pthread.h>
#endif

#include "LiveMailbox.h"

namespace posesend {

class LiveInput {
  public:
    virtual ~LiveInput() = default;

    // Starts receiving into `mailbox`.
    virtual void start(std::shared_ptr<LiveMailbox> mailbox) = 0;
    // Stops receiving; the mailbox gets nothing more once it returns.
    virtual void stop() = 0;
};

// Called first on an input's thread: a stop signal (Ctrl-C) goes to the sender's loop, which
// ends the input, instead of cutting the input's wait short as a failure.
inline void LeaveSignalsToTheSender() {
#if !defined(_WIN32)
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
#endif
}

}  // namespace posesend
