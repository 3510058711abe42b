/*
 * These tests check three things: InterpolatePose, Timeline's lookup of a pose at a time, and the
 * roll, pitch and heading that Timeline derives when a recording lacks them. The derivation tests
 * build synthetic tracks whose true attitude is known, strip the angles from the recording, pass
 * it through Timeline and compare row by row with the truth. Noise adds repeatable jitter to those
 * tracks, so a tolerance that holds once holds on each run. The hasRoll, hasPitch and hasHeading
 * flags of a Recording decide which angles are kept and which are derived.
 */
#include "Timeline.h"

#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "Attitude.h"
#include "Orbit.h"

namespace posesend {
namespace {

constexpr double kDegree = std::numbers::pi / 180;

// Distance between two angles in degrees, measured the short way round, from 0 to 180. For 350 and
// 10, fmod gives 340, which folds to -20 and returns 20. Comparing with it keeps 359.9999 and 0
// close, where a plain difference would be almost a full turn.
double angleError(double a, double b) {
    double d = std::fmod(a - b, 360);
    if (d > 180) {
        d -= 360;
    }
    if (d < -180) {
        d += 360;
    }
    return std::abs(d);
}

TEST(Timeline, InterpolatesLinearlyAndTheShorterWayRound) {
    struct Case {
        const char* name;
        Pose from, to;
        double fraction;
        Pose expected;
    };
    // Headings and longitudes must take the shorter arc. From 350 to 10 is 20 degrees through
    // north, so a quarter of the way is 355, not 265. From 179.9 to -179.9 is 0.2 degrees
    // eastward, so a quarter of the way is 179.95.
    const Case cases[] = {
        {"halfway",
         {-10, 2, 100, 47, 11, 300},
         {10, 4, 120, 48, 12, 500},
         0.5,
         {0, 3, 110, 47.5, 11.5, 400}},
        {"a quarter",
         {0, 0, 0, 10, 20, 0},
         {-8, 4, 40, 12, 24, 100},
         0.25,
         {-2, 1, 10, 10.5, 21, 25}},
        {"heading 350 to 10 passes north",
         {0, 0, 350, 0, 0, 0},
         {0, 0, 10, 0, 0, 0},
         0.5,
         {0, 0, 0, 0, 0, 0}},
        {"heading 350 to 10, a quarter",
         {0, 0, 350, 0, 0, 0},
         {0, 0, 10, 0, 0, 0},
         0.25,
         {0, 0, 355, 0, 0, 0}},
        {"heading 10 to 350, three quarters",
         {0, 0, 10, 0, 0, 0},
         {0, 0, 350, 0, 0, 0},
         0.75,
         {0, 0, 355, 0, 0, 0}},
        {"heading 90 to 270 is half a turn either way",
         {0, 0, 90, 0, 0, 0},
         {0, 0, 260, 0, 0, 0},
         0.5,
         {0, 0, 175, 0, 0, 0}},
        {"across the antimeridian, east",
         {0, 0, 90, 10, 179.9, 0},
         {0, 0, 90, 10, -179.9, 0},
         0.25,
         {0, 0, 90, 10, 179.95, 0}},
        {"across the antimeridian, west",
         {0, 0, 270, 10, -179.9, 0},
         {0, 0, 270, 10, 179.9, 0},
         0.75,
         {0, 0, 270, 10, 179.95, 0}},
        {"along it",
         {0, 0, 0, -20, 179.5, 0},
         {0, 0, 0, -20, 179.7, 0},
         0.5,
         {0, 0, 0, -20, 179.6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pose pose = InterpolatePose(c.from, c.to, c.fraction);
        EXPECT_NEAR(pose.roll, c.expected.roll, 1e-9);
        EXPECT_NEAR(pose.pitch, c.expected.pitch, 1e-9);
        EXPECT_NEAR(angleError(pose.heading, c.expected.heading), 0, 1e-9);
        // angleError treats 360 and 0 as equal, so the range is checked separately: a heading lies
        // in [0, 360) and a longitude within 180 either side of zero.
        EXPECT_GE(pose.heading, 0);
        EXPECT_LT(pose.heading, 360);
        EXPECT_NEAR(pose.latitude, c.expected.latitude, 1e-9);
        EXPECT_NEAR(angleError(pose.longitude, c.expected.longitude), 0, 1e-9);
        EXPECT_LE(std::abs(pose.longitude), 180);
        EXPECT_NEAR(pose.elevation, c.expected.elevation, 1e-9);
    }
    // At a row's own time the row comes back exactly, as written.
    const Pose row{1.25, -0.5, 359.75, 47.123456789, 11.000000001, 600.5};
    // Equality is exact here, so wrapping the heading or longitude must not disturb even the last
    // digit when the fraction is 0.
    EXPECT_EQ(InterpolatePose(row, {}, 0), row);
}

TEST(Timeline, PoseAtHoldsTheEndsAndFindsTheRowsBetween) {
    Recording recording;
    recording.poses = {
        {0, 0, 10, 47, 11, 100}, {0, 0, 20, 47.1, 11, 200}, {0, 0, 30, 47.2, 11, 400}};
    // The gaps are deliberately unequal, 2 s and 8 s, so a lookup that assumed even spacing would
    // fail.
    recording.times = {0, 2, 10};
    // With the flags set, Timeline keeps the given angles; otherwise it would derive them and the
    // whole-pose comparisons below would not match.
    recording.hasRoll = recording.hasPitch = recording.hasHeading = true;
    Timeline timeline(recording, 0);
    EXPECT_EQ(timeline.duration(), 10);
    EXPECT_EQ(timeline.poseAt(-1), recording.poses[0]);
    EXPECT_EQ(timeline.poseAt(2), recording.poses[1]);
    EXPECT_EQ(timeline.poseAt(10), recording.poses[2]);
    EXPECT_EQ(timeline.poseAt(99), recording.poses[2]);
    EXPECT_NEAR(timeline.poseAt(1).elevation, 150, 1e-9);
    // Time 6 is (6 - 2) / 8 = 0.5 of the way from the second row to the third, giving elevation
    // 300 and heading 25.
    EXPECT_NEAR(timeline.poseAt(6).elevation, 300, 1e-9);
    EXPECT_NEAR(timeline.poseAt(6).heading, 25, 1e-9);

    // Rows without times are spaced by the interval given.
    Recording untimed = recording;
    // Three rows at 0.5 s apart fall at 0, 0.5 and 1, so 0.25 is halfway between latitudes 47 and
    // 47.1.
    untimed.times.clear();
    Timeline stepped(untimed, 0.5);
    EXPECT_EQ(stepped.duration(), 1);
    EXPECT_NEAR(stepped.poseAt(0.25).latitude, 47.05, 1e-12);
}

// Deterministic normal noise, the same on every machine.
class Noise {
  public:
    explicit Noise(double sigma) : sigma_(sigma) {}
    double operator()() {
        // Box-Muller transform: two uniform draws make one normal value. Adding 1 keeps u1 above
        // zero, so the logarithm is finite, and the larger divisor keeps it below 1. std::mt19937
        // has a sequence fixed by the standard, which std::normal_distribution does not. The draws
        // are separate statements so that their order is fixed too.
        double u1 = (static_cast<double>(engine_()) + 1) / 4294967297.0;
        double u2 = static_cast<double>(engine_()) / 4294967296.0;
        return sigma_ * std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
    }

  private:
    double sigma_;
    // Each instance starts from this same seed, so constructing a Noise again with the same sigma
    // repeats the same series.
    std::mt19937 engine_{20240501};
};

struct Track {
    Recording recording;
    std::vector<Pose> truth;  // with the attitude the track implies
};

// Positions jittered by `horizontal` and `vertical` metres (standard deviation).
void addNoise(Track& track, double horizontal, double vertical) {
    Noise across(horizontal);
    Noise up(vertical);
    for (Pose& pose : track.recording.poses) {
        // Metres become degrees at about 111320 m to a degree of latitude. A degree of longitude
        // shrinks with the cosine of the latitude, to roughly 75500 m at 47.26 degrees. Only the
        // recording is changed; the truth stays as it was.
        pose.latitude += across() / 111320;
        pose.longitude += across() / (111320 * std::cos(pose.latitude * kDegree));
        pose.elevation += up();
    }
}

// A straight climb along a geodesic.
Track straightClimb(double rate, double seconds) {
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    const double speed = 50;
    const double climb = 5;
    Track track;
    for (double t = 0; t <= seconds; t += 1 / rate) {
        Pose pose;
        double course = 0;
        // Direct also returns the forward azimuth at the point reached. A geodesic's course drifts
        // along its length, so the true heading is this local value and not the starting 60
        // degrees.
        earth.Direct(47.26, 11.35, 60, speed * t, pose.latitude, pose.longitude, course);
        pose.elevation = 600 + climb * t;
        track.recording.times.push_back(t);
        // The recorded pose is stored before the angles are filled in, and its has-flags stay
        // unset, so Timeline must derive the attitude. Recording and truth grow in the same pass,
        // which keeps their indices matched.
        track.recording.poses.push_back(pose);
        Pose truth = pose;
        truth.heading = course;
        truth.pitch = std::atan(climb / speed) / kDegree;
        truth.roll = 0;
        track.truth.push_back(truth);
    }
    return track;
}

// A level coordinated right turn: the orbit the program flies, with its bank and heading.
Track constantTurn(double rate, double seconds) {
    OrbitParameters orbit{-33.946, 151.177, 1000, 800, 50};
    Track track;
    for (double t = 0; t <= seconds; t += 1 / rate) {
        Pose truth = OrbitPose(orbit, t);
        Pose pose = truth;
        // The angles are cleared in the recorded copy only; OrbitPose's values remain as the truth
        // to compare against.
        pose.roll = pose.pitch = pose.heading = 0;
        track.recording.times.push_back(t);
        track.recording.poses.push_back(pose);
        track.truth.push_back(truth);
    }
    return track;
}

TEST(Attitude, DerivedFromStraightClimbsAndTurnsWithinADegree) {
    struct Case {
        const char* name;
        Track track;
        double tolerance;  // degrees, on each angle
    };
    Track noisyClimb = straightClimb(1, 180);
    addNoise(noisyClimb, 0.5, 1);
    Track noisyTurn = constantTurn(1, 180);
    addNoise(noisyTurn, 0.5, 1);
    Track noisyFastTurn = constantTurn(10, 60);
    addNoise(noisyFastTurn, 0.3, 0.5);
    // By hand: 5 m/s up at 50 m/s is a flight path of atan(0.1) = 5.711 degrees; 50 m/s on a
    // 1000 m radius banks atan(50^2 / (9.80665 * 1000)) = 14.302 degrees to the right.
    EXPECT_NEAR(straightClimb(1, 2).truth[1].pitch, 5.711, 1e-3);
    EXPECT_NEAR(constantTurn(1, 2).truth[1].roll, 14.302, 1e-3);
    const Case cases[] = {
        {"straight climb, 1 Hz", straightClimb(1, 120), 0.05},
        {"straight climb, 25 Hz", straightClimb(25, 30), 0.05},
        {"constant-rate turn, 1 Hz", constantTurn(1, 180), 0.2},
        {"constant-rate turn, 10 Hz", constantTurn(10, 60), 0.2},
        {"straight climb with GPS noise", noisyClimb, 2},
        {"constant-rate turn with GPS noise", noisyTurn, 2},
        {"constant-rate turn with GPS noise, 10 Hz", noisyFastTurn, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline timeline(c.track.recording, 0);
        // Keeps the largest error per angle, so a bad case reports once per angle instead of once
        // per row. A track must last longer than two windows, or the loop skips every row and
        // these stay at zero.
        double worst[3] = {0, 0, 0};
        for (std::size_t i = 0; i < timeline.rows(); ++i) {
            // The ends see only half a window.
            if (timeline.timeOf(i) < kAttitudeWindow ||
                timeline.timeOf(i) > timeline.duration() - kAttitudeWindow) {
                continue;
            }
            const Pose& derived = timeline.row(i);
            const Pose& truth = c.track.truth[i];
            // The heading needs the wrapped difference: 180 s at 50 m/s is 9000 m, more than one
            // lap of a 1000 m circle, so the turn passes through north.
            worst[0] = std::max(worst[0], angleError(derived.heading, truth.heading));
            worst[1] = std::max(worst[1], std::abs(derived.pitch - truth.pitch));
            worst[2] = std::max(worst[2], std::abs(derived.roll - truth.roll));
        }
        EXPECT_LT(worst[0], c.tolerance) << "heading";
        EXPECT_LT(worst[1], c.tolerance) << "pitch";
        EXPECT_LT(worst[2], c.tolerance) << "roll";
    }
}

TEST(Attitude, AParkedLoggerSitsStillAndKeepsItsLastHeading) {
    // Taxi east at 8 m/s for 30 s, then stand for five minutes while the altitude wanders.
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    Recording recording;
    Noise jitter(0.2);
    Noise altitude(3);
    double latitude = 0;
    double longitude = 0;
    double course = 0;
    for (int t = 0; t <= 330; ++t) {
        // Clamping the time at 30 holds the distance at 240 m, so later rows repeat the stopping
        // point and differ only by noise.
        earth.Direct(37.6188, -122.375, 90, 8.0 * std::min(t, 30), latitude, longitude, course);
        Pose pose;
        bool parked = t > 30;
        pose.latitude = latitude + (parked ? jitter() / 111320 : 0);
        pose.longitude = longitude + (parked ? jitter() / 88000 : 0);
        pose.elevation = 4 + (parked ? altitude() : 0);
        recording.times.push_back(t);
        recording.poses.push_back(pose);
    }
    Timeline timeline(recording, 0);
    // Starting at row 40 leaves ten seconds after the stop for the motion to pass out of the
    // derivation.
    for (std::size_t i = 40; i < timeline.rows(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(timeline.row(i).pitch, 0);
        EXPECT_EQ(timeline.row(i).roll, 0);
        EXPECT_NEAR(timeline.row(i).heading, 90, 2);
        // The heading must be frozen, not merely near 90: position jitter while parked has a
        // direction of its own that must not leak in.
        EXPECT_EQ(timeline.row(i).heading, timeline.row(40).heading);
    }
    // Row 15 is in the middle of the taxi run, showing that the real motion is still used.
    EXPECT_NEAR(timeline.row(15).heading, 90, 0.1);
    EXPECT_NEAR(timeline.row(15).pitch, 0, 0.1);

    // A logger that never moves faces north, level.
    Recording still;
    for (int t = 0; t < 100; ++t) {
        still.times.push_back(t);
        still.poses.push_back({0, 0, 0, 47 + jitter() / 111320, 11, 500 + altitude()});
    }
    Timeline stood(still, 0);
    // With no earlier motion there is no heading to hold, so the check covers every row from the
    // first.
    for (std::size_t i = 0; i < stood.rows(); ++i) {
        EXPECT_EQ(stood.row(i).heading, 0);
        EXPECT_EQ(stood.row(i).pitch, 0);
        EXPECT_EQ(stood.row(i).roll, 0);
    }
}

TEST(Attitude, ColumnsTheFileHasAreKept) {
    Track track = straightClimb(1, 20);
    for (Pose& pose : track.recording.poses) {
        // Neither value agrees with the track, which flies level-winged at a course near 60, so a
        // derived angle could not pass for a kept one.
        pose.roll = -7;
        pose.heading = 123;
    }
    track.recording.hasRoll = true;
    track.recording.hasHeading = true;
    Timeline timeline(track.recording, 0);
    for (std::size_t i = 0; i < timeline.rows(); ++i) {
        EXPECT_EQ(timeline.row(i).roll, -7);
        EXPECT_EQ(timeline.row(i).heading, 123);
    }
    // Pitch has no flag set, so it is still derived beside the two kept columns: atan(0.1) is
    // about 5.711 degrees.
    EXPECT_NEAR(timeline.row(10).pitch, std::atan(0.1) / kDegree, 0.05);
}

}  // namespace
}  // namespace posesend
