// The replay's keys, read from the terminal (a console on Windows) on a thread of their own
// while a replay plays: without echo and without Enter, the terminal given back as it was when
// this ends. Each platform reads them in a file of its own (KeyInputPosix.cpp,
// KeyInputWindows.cpp).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "ReplayKeys.h"

namespace posesend {

// The keys read on the reading thread, taken on the sender's.
class KeyQueue {
  public:
    void add(const std::vector<ReplayKey>& keys);
    std::vector<ReplayKey> take();

  private:
    std::mutex mutex_;
    std::vector<ReplayKey> keys_;
};

class KeyInput {
  public:
    // Reads keys when standard input is a terminal that this process has in the foreground;
    // otherwise (a pipe, a file, a service, a job in the background) reads nothing and changes
    // nothing.
    KeyInput();
    ~KeyInput();
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;

    bool reading() const;
    // The keys pressed since the last call, in order; waits for none.
    std::vector<ReplayKey> take();

  private:
    struct State;
    KeyQueue pressed_;
    std::unique_ptr<State> state_;  // none while no key is read
};

}  // namespace posesend
