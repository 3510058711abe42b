/*
 * Keeps one set of limits for the whole process, which ScopedInputLimits swaps and puts back, and
 * words the errors from whichever set is in force at the call.
 */
#include "InputLimits.h"

namespace posesend {

namespace {

InputLimits& Active() {
    static InputLimits limits = kDefaultInputLimits;
    return limits;
}

std::string DescribeBytes(std::uint64_t bytes) {
    constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
    constexpr std::uint64_t kGibibyte = std::uint64_t{1} << 30;
    // Only an exact multiple takes the larger unit, so nothing is rounded: 1 << 30 gives "1 GiB",
    // half as much again "1536 MiB", and 1500 stays "1500 bytes".
    if (bytes >= kGibibyte && bytes % kGibibyte == 0) {
        return std::to_string(bytes / kGibibyte) + " GiB";
    }
    if (bytes >= kMebibyte && bytes % kMebibyte == 0) {
        return std::to_string(bytes / kMebibyte) + " MiB";
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

const InputLimits& ActiveInputLimits() {
    return Active();
}

ScopedInputLimits::ScopedInputLimits(InputLimits limits) : previous_(Active()) {
    Active() = limits;
}

ScopedInputLimits::~ScopedInputLimits() {
    // Nested scopes must end in reverse order, or an older set would return too early.
    Active() = previous_;
}

std::string TooMuchTextMessage() {
    return "more than " + DescribeBytes(ActiveInputLimits().textBytes) +
           " of text (the most pose-send reads)";
}

std::string TooManyFixesMessage() {
    return "more than " + std::to_string(ActiveInputLimits().fixes) +
           " fixes (the most pose-send plays)";
}

}  // namespace posesend
