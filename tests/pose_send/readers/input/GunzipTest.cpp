// gzip-compressed files: unpacked as they are read, in members, within the input limits.
#include "Gunzip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsbFixtures.h"
#include "Gzipped.h"
#include "InputLimits.h"

namespace posesend {
namespace {

using namespace testing_flights;

TEST(Gunzip, TheTextIsCountedAfterDecompressionAndMayComeInMembers) {
    const std::string text = Trace("[0,48,11,1000],\n[1,48,11.001,1100]");
    // Two gzip members one after the other are one file, as gzip itself reads them.
    std::string half = text.substr(0, text.size() / 2);
    LoadedFlight joined =
        ParseFlight(Gzipped(half) + Gzipped(text.substr(half.size())), "t.json", "t.json");
    EXPECT_EQ(joined.recording.poses.size(), 2u);

    // A small file that unpacks past the limit is stopped at the limit.
    ScopedInputLimits lowered({1000, 100});
    std::string padded = Trace("[0,48,11,1000]" + std::string(5000, ' '));
    EXPECT_LT(Gzipped(padded).size(), 1000u);
    EXPECT_EQ(Refusal(Gzipped(padded), "t.json"),
              "t.json: more than 1000 bytes of text (the most pose-send reads)");
}

}  // namespace
}  // namespace posesend
