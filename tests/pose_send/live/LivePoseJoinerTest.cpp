// Positions and attitudes that come apart joined into poses: the latest attitude to each
// position, the heading from the best source there is, and the attitude derived once the
// attitudes stop.
#include <gtest/gtest.h>

#include "Angles.h"
#include "LivePoseJoiner.h"

namespace posesend {
namespace {

LivePacket Position(double latitude, std::optional<double> heading = std::nullopt,
                    std::optional<double> track = std::nullopt,
                    std::optional<double> stamp = std::nullopt) {
    LivePacket packet;
    packet.position = PacketPosition{latitude, 11, 600, heading, track, stamp};
    return packet;
}

LivePacket Attitude(double roll, std::optional<double> heading = std::nullopt) {
    LivePacket packet;
    packet.attitude = PacketAttitude{roll, 2, heading, std::nullopt};
    return packet;
}

TEST(LivePoseJoiner, JoinsTheLatestAttitudeToEachPosition) {
    LivePoseJoiner joiner;
    EXPECT_FALSE(joiner.add(Attitude(5, 100), 0.0));
    EXPECT_FALSE(joiner.add(Attitude(10, 120), 0.1));
    std::optional<JoinedPose> joined = joiner.add(Position(47, 90, 80, 12.5), 0.2);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->pose, (Pose{10, 2, 120, 47, 11, 600}));  // the attitude's heading first
    EXPECT_EQ(joined->stamp, 12.5);

    struct Case {
        const char* what;
        std::optional<double> attitudeHeading;
        std::optional<double> heading;
        std::optional<double> track;
        double expected;
    };
    const Case cases[] = {
        {"the position's heading", std::nullopt, 90, 80, 90},
        {"the track", std::nullopt, std::nullopt, 80, 80},
        {"the attitude's over both", 250, 90, 80, 250},
    };
    for (const Case& test : cases) {
        LivePoseJoiner fresh;
        fresh.add(Attitude(3, test.attitudeHeading), 0);
        auto pose = fresh.add(Position(47, test.heading, test.track), 0.5);
        ASSERT_TRUE(pose) << test.what;
        EXPECT_EQ(pose->pose.heading, test.expected) << test.what;
        EXPECT_EQ(pose->pose.roll, 3) << test.what;
    }
}

TEST(LivePoseJoiner, AWholePosePassesAsItIs) {
    LivePoseJoiner joiner;
    joiner.add(Attitude(30, 10), 0);
    LivePacket whole = Position(47, 90);
    whole.attitude = PacketAttitude{-4, 1, 200, std::nullopt};
    auto joined = joiner.add(whole, 0.1);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->pose, (Pose{-4, 1, 200, 47, 11, 600}));
}

TEST(LivePoseJoiner, DerivesTheAttitudeWhenNoneComes) {
    LivePoseJoiner joiner;
    // Northbound at 1 Hz, about 111 m a fix: the course is north, wings level.
    std::optional<JoinedPose> last;
    for (int i = 0; i < 5; ++i) {
        last = joiner.add(Position(47 + i * 0.001), i);
    }
    ASSERT_TRUE(last);
    EXPECT_NEAR(Wrapped(last->pose.heading), 0, 0.5);
    EXPECT_NEAR(last->pose.roll, 0, 0.5);

    // An attitude, then silence from it beyond kAttitudeHold: the fit takes over again.
    joiner.add(Attitude(25, 300), 5);
    EXPECT_EQ(joiner.add(Position(47.005), 5 + kAttitudeHold)->pose.roll, 25);
    auto derived = joiner.add(Position(47.006), 5.5 + kAttitudeHold);
    EXPECT_NEAR(Wrapped(derived->pose.heading), 0, 0.5);
    EXPECT_NEAR(derived->pose.roll, 0, 0.5);

    // A dropped packet changes nothing.
    EXPECT_FALSE(joiner.add(DroppedPacket("bad"), 9));
    joiner.clear();
    EXPECT_EQ(joiner.add(Position(10, 45), 10)->pose.heading, 45);
}

}  // namespace
}  // namespace posesend
