// Live poses from standard input (or another descriptor), line by line as they come, read on
// a thread of its own so that a pipe that stays quiet never holds up the sending: six numbers
// a line, a headed table, or NMEA sentences from their first (gpspipe -r, whose JSON lines are
// skipped and counted). A read
// cannot be cut short: a thread still waiting at the stop is left to end with the process.
#pragma once

#include <cstddef>
#include <string>

#include "LiveInput.h"

namespace posesend {

class StdinLiveInput : public LiveInput {
  public:
    // A line longer than this is dropped: no pose needs it, and it is not kept growing.
    static constexpr std::size_t kMaxLineLength = 65536;

    explicit StdinLiveInput(int descriptor = 0, std::string sourceName = "stdin");

  private:
    class Receiver;
};

}  // namespace posesend
