// What the sender needs of the process and the system it runs on: the entry point, requests to
// stop, the clock that paces the datagrams, and the terminal for the status line. Each platform
// defines these in a file of its own (SenderProcessPosix.cpp, SenderProcessWindows.cpp); the
// sender loop in main.cpp is shared.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace posesend {

// The program after its platform's entry point: parses the arguments (UTF-8 text), sends, and
// returns the exit status.
int RunPoseSend(const std::vector<std::string>& arguments);

// While it lives, an interrupt (Ctrl-C, SIGINT), a request to terminate (SIGTERM), a hang-up
// (SIGHUP) or the closing of the console window asks the sender to stop: the wait for the next
// datagram is cut short, and the sender ends as it does at the end of its count, with the
// summary. One at a time in the process.
class StopRequests {
  public:
    StopRequests();
    // On Windows the system ends the process once the handler of a closing console returns, so
    // that handler waits until this destructor, which follows the summary.
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    bool requested() const;
};

// Seconds since construction on a steady clock, which no clock adjustment moves, and a wait
// until a time on it that a stop request cuts short.
class PacingClock {
  public:
    explicit PacingClock(const StopRequests& stop);
    ~PacingClock();
    PacingClock(const PacingClock&) = delete;
    PacingClock& operator=(const PacingClock&) = delete;

    double elapsed() const;

    // Returns at `seconds` since the start, or earlier when a stop is requested.
    void sleepUntil(double seconds) const;

  private:
    struct State;
    const StopRequests& stop_;
    std::unique_ptr<State> state_;
};

// Where the live status line goes: standard error if it is a terminal (a console on Windows),
// else standard output if that is one, else nowhere (nullptr).
std::FILE* StatusStream();

// The columns of the terminal or console window `stream` shows in, now (the window may have
// been resized); 0 when it cannot be told.
int TerminalColumns(std::FILE* stream);

}  // namespace posesend
