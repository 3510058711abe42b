// Runs in a process whose locale really uses the comma as its decimal point, as some hosts set.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "PoseDatagram.h"

namespace {

TEST(ParsePoseTextInCommaLocale, PointIsTheDecimalPoint) {
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr)
        << "the locale named by LC_ALL (" << (std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "")
        << ") could not be loaded; LOCPATH="
        << (std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "");
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // The C library's own conversion has switched: this is the host the rule is for.
    ASSERT_EQ(std::atof("1.5"), 1.0);

    std::string text = "1.5 -2.25 270.5 47.2603 11.3439 581.75";
    char buffer[kReceiveBufferSize + 1];
    std::memcpy(buffer, text.data(), text.size());
    const std::optional<PoseValues> pose = ParsePoseText(buffer, static_cast<int>(text.size()));
    ASSERT_TRUE(pose.has_value());
    EXPECT_EQ(pose->roll, 1.5f);
    EXPECT_EQ(pose->pitch, -2.25f);
    EXPECT_EQ(pose->heading, 270.5f);
    EXPECT_EQ(pose->latitude, 47.2603);
    EXPECT_EQ(pose->longitude, 11.3439);
    EXPECT_EQ(pose->elevation, 581.75);

    // Hexadecimal and out-of-range values take another road through the conversion.
    text = "0x1.8p1 0 0 1e-400 0 0";
    std::memcpy(buffer, text.data(), text.size());
    const std::optional<PoseValues> rare = ParsePoseText(buffer, static_cast<int>(text.size()));
    ASSERT_TRUE(rare.has_value());
    EXPECT_EQ(rare->roll, 3.0f);
    EXPECT_EQ(rare->latitude, 0.0);

    // The comma stays what it is in the "C" locale: text after a number, which drops the pose.
    text = "1,5 0 0 0 0 2,5";
    std::memcpy(buffer, text.data(), text.size());
    EXPECT_FALSE(ParsePoseText(buffer, static_cast<int>(text.size())).has_value());
}

}  // namespace
