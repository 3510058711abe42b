// The waits between attempts to connect a live stream again.
#include "ReconnectDelay.h"

#include <gtest/gtest.h>

#include <vector>

namespace posesend {
namespace {

TEST(ReconnectDelay, DoublesFromHalfASecondToTenAndStartsAgainAfterAConnection) {
    ReconnectDelay delay;
    std::vector<double> waits;
    for (int attempt = 0; attempt < 8; ++attempt) {
        waits.push_back(delay.next());
    }
    EXPECT_EQ(waits, (std::vector<double>{0.5, 1, 2, 4, 8, 10, 10, 10}));
    delay.reset();
    EXPECT_EQ(delay.next(), 0.5);
}

}  // namespace
}  // namespace posesend
