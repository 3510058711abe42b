// The keys that steer a replay while it plays, as a terminal sends them (bytes, with escape
// sequences for the arrows) or a Windows console reports them (virtual keys).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace posesend {

enum class ReplayKey {
    pauseOrResume,  // Space
    forward10,      // Right
    back10,         // Left
    forward60,      // Up, Page Up
    back60,         // Down, Page Down
    toStart,        // Home, 0
    toEnd,          // End
    faster,         // ]
    slower,         // [
    normalSpeed,    // =
    quit,           // q, Esc
    help,           // ?
};

// The line `?` shows.
inline constexpr std::string_view kReplayKeysHelp =
    "Space pause  Left/Right 10 s  Down/Up 60 s  Home/End  [ ] speed  = 1x  q quit";

// Turns a terminal's bytes into keys. A sequence cut between two reads is kept until the rest
// comes; Esc alone is told from the start of a sequence only when nothing follows it, which
// the reader says by calling idle() once a read has waited a while for nothing.
class TerminalKeyDecoder {
  public:
    std::vector<ReplayKey> feed(std::string_view bytes);
    std::vector<ReplayKey> idle();
    // True while bytes wait for the rest of a sequence, or Esc for a pause after it.
    bool waiting() const { return !pending_.empty(); }

  private:
    std::string pending_;
};

// The key of a Windows console's key-down event: its virtual key code and the character it
// types (0 for none). False when it is none of the replay's keys.
bool ConsoleKey(std::uint16_t virtualKey, char32_t character, ReplayKey& key);

}  // namespace posesend
