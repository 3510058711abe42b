// ForeFlight's simulator text: XGPS positions and XATT attitudes as X-Plane and the bridges
// write them, and the reports that must not become a pose.
#include <gtest/gtest.h>

#include "ForeFlightText.h"

namespace posesend {
namespace {

TEST(ForeFlightText, ReadsPositionsAndAttitudes) {
    // The fields after the name are longitude, latitude, altitude, track and ground speed;
    // longitude comes first, so swapping the two would show in the checks below.
    LivePacket position = DecodeForeFlight("XGPSMSFS,-80.11,34.55,1200.1,359.05,55.6");
    ASSERT_TRUE(position.position) << position.problem;
    EXPECT_FALSE(position.attitude);
    EXPECT_EQ(position.position->longitude, -80.11);
    EXPECT_EQ(position.position->latitude, 34.55);
    EXPECT_EQ(position.position->elevation, 1200.1);
    EXPECT_EQ(position.position->track, 359.05);
    // The direction in an XGPS report is the track over the ground, so it must not be passed off
    // as the heading.
    EXPECT_FALSE(position.position->heading);

    // Extra fields after roll, blanks and a line end as some bridges send them.
    LivePacket attitude = DecodeForeFlight("XATTX-Plane,180.2, 3.5,-12.25,0.1,0.2\r\n");
    ASSERT_TRUE(attitude.attitude) << attitude.problem;
    EXPECT_EQ(attitude.attitude->heading, 180.2);
    EXPECT_EQ(attitude.attitude->pitch, 3.5);
    EXPECT_EQ(attitude.attitude->roll, -12.25);

    // The simulator's name directly after XATT may be missing altogether.
    LivePacket unnamed = DecodeForeFlight("XATT,90,0,0");
    EXPECT_TRUE(unnamed.attitude) << unnamed.problem;

    // The kind comes from the leading word alone: two fields are far too few for a position, yet
    // the report still counts as one.
    EXPECT_EQ(ForeFlightKindOf("XGPS1,2"), ForeFlightKind::position);
    EXPECT_EQ(ForeFlightKindOf("XATT"), ForeFlightKind::attitude);
    EXPECT_EQ(ForeFlightKindOf("XTRAFFICMSFS,1,2"), ForeFlightKind::traffic);
    EXPECT_EQ(ForeFlightKindOf("0 0 0 47 11 600"), ForeFlightKind::none);
}

TEST(ForeFlightText, DropsWhatIsNotTheAircraftsPose) {
    const std::string noPosition =
        "an XGPS report without longitude, latitude, altitude, track and ground speed as "
        "numbers";
    const std::string noAttitude = "an XATT report without heading, pitch and roll as numbers";
    struct Case {
        const char* text;
        std::string problem;
    };
    // There are two stages of refusal. A missing, empty or partly numeric field, such as 34.55e,
    // gets the general text for its report. nan and inf do parse as numbers, so they reach the
    // later check, which names the field, as do values out of range.
    const Case cases[] = {
        {"XTRAFFICMSFS,123,47.1,11.2,3000,1,0,90,120,DLH1",
         "an XTRAFFIC report, of another aircraft"},
        {"XGPSMSFS,-80.11,34.55,1200.1,359.05", noPosition},
        {"XGPSMSFS", noPosition},
        {"XGPSMSFS,-80.11,north,1200.1,359.05,55.6", noPosition},
        {"XGPSMSFS,-80.11,34.55,,359.05,55.6", noPosition},
        {"XGPSMSFS,-80.11,34.55e,1200.1,359.05,55.6", noPosition},
        {"XATTMSFS,180,3.5", noAttitude},
        {"XGPSMSFS,-80.11,nan,1200.1,359.05,55.6", "a latitude that is not a number"},
        {"XGPSMSFS,-80.11,94.55,1200.1,359.05,55.6", "a latitude of 94.550, outside -90 to 90"},
        {"XGPSMSFS,-280.11,34.55,1200.1,359.05,55.6",
         "a longitude of -280.110, outside -180 to 180"},
        {"XATTMSFS,180,inf,0", "a pitch that is not a number"},
        {"hello", "not a ForeFlight report"},
    };
    for (const Case& test : cases) {
        LivePacket packet = DecodeForeFlight(test.text);
        EXPECT_EQ(packet.problem, test.problem) << test.text;
        // A dropped report must carry no half-filled pose along with its reason.
        EXPECT_FALSE(packet.position || packet.attitude) << test.text;
    }
}

}  // namespace
}  // namespace posesend
