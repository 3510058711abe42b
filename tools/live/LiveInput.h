// A source of live poses: it receives them on a thread of its own and leaves them in the
// mailbox, timed as they come. The sender's loop plays them from there through a LiveTimeline,
// whatever the input: UDP datagrams, standard input, and later streams alike.
#pragma once

#include <memory>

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

}  // namespace posesend
