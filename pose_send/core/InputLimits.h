// How much a flight file may hold: reading stops with an error as soon as the text or the fixes
// pass these, so that endless or inflated input (a stream that never ends, a zip bomb) ends
// with a message instead of eating the machine's memory.
#pragma once

#include <cstdint>
#include <string>

namespace posesend {

struct InputLimits {
    std::uint64_t textBytes;  // counted after any decompression
    std::uint64_t fixes;      // samples of the recording
};

// 1 GiB of text; 20 million fixes, a week at 30 Hz.
inline constexpr InputLimits kDefaultInputLimits = {std::uint64_t{1} << 30, 20'000'000};

// The limits in force: kDefaultInputLimits unless a ScopedInputLimits lowers them.
const InputLimits& ActiveInputLimits();

// Puts other limits in force for its lifetime, as tests do to reach them with small files.
class ScopedInputLimits {
  public:
    explicit ScopedInputLimits(InputLimits limits);
    ~ScopedInputLimits();
    ScopedInputLimits(const ScopedInputLimits&) = delete;
    ScopedInputLimits& operator=(const ScopedInputLimits&) = delete;

  private:
    InputLimits previous_;
};

// The errors, the same in every reader: "more than 1 GiB of text (the most pose-send reads)".
std::string TooMuchTextMessage();
std::string TooManyFixesMessage();

}  // namespace posesend
