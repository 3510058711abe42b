// How much a flight file may hold, and the messages that say so.
#include "InputLimits.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace posesend {
namespace {

TEST(InputLimits, DefaultsAreAGibibyteOfTextAndTwentyMillionFixes) {
    EXPECT_EQ(ActiveInputLimits().textBytes, std::uint64_t{1} << 30);
    EXPECT_EQ(ActiveInputLimits().fixes, 20'000'000u);
    EXPECT_EQ(TooMuchTextMessage(), "more than 1 GiB of text (the most pose-send reads)");
}

// A test lowers the limits for its own scope; they are the defaults again after it.
TEST(InputLimits, ScopedLimitsHoldForTheirScopeAlone) {
    {
        ScopedInputLimits lowered({1000, 10});
        EXPECT_EQ(ActiveInputLimits().textBytes, 1000u);
        EXPECT_EQ(ActiveInputLimits().fixes, 10u);
        EXPECT_EQ(TooMuchTextMessage(), "more than 1000 bytes of text (the most pose-send reads)");
        EXPECT_EQ(TooManyFixesMessage(), "more than 10 fixes (the most pose-send plays)");
    }
    EXPECT_EQ(ActiveInputLimits().textBytes, std::uint64_t{1} << 30);
    EXPECT_EQ(ActiveInputLimits().fixes, 20'000'000u);
}

}  // namespace
}  // namespace posesend
