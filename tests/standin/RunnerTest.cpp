// The runner's script language and the track it records and draws.
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Script.h"
#include "SimulatorTest.h"
#include "Track.h"

using ::testing::HasSubstr;

namespace {

using standin::runner::Action;
using Kind = standin::runner::Action::Kind;

// Pairs a script with the complete, ordered list of actions it must yield, so a missing, extra or
// reordered action fails the comparison.
struct GoodScript {
    const char* script;
    std::vector<std::string> parsed;  // each action as kind:value
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const GoodScript& c, std::ostream* out) {
    *out << c.script;
}

using ScreenPoints = std::vector<std::pair<double, double>>;

// The screen points of the first polyline in `svg` that `polyline` matches; its first group
// holds the points attribute.
ScreenPoints PolylinePoints(const std::string& svg, const std::regex& polyline) {
    // Holds iterators into `svg`, not copies, so `svg` must outlive it; match[1].str() below
    // copies the group out.
    std::smatch match;
    if (!std::regex_search(svg, match, polyline)) {
        ADD_FAILURE() << "no polyline in the picture";
        // The failure is recorded but does not end the test. The callers assert the number of
        // points before indexing, so an empty list stops them there.
        return {};
    }
    std::istringstream list(match[1].str());
    ScreenPoints screen;
    double sx = 0;
    double sy = 0;
    char comma = 0;
    // Reads text such as "10,20 30,40": white space before a number is skipped, and `comma` takes
    // whatever single character follows x. Reading ends at the first pair that does not parse, so
    // a malformed tail shows up as too few points.
    while (list >> sx >> comma >> sy) {
        screen.emplace_back(sx, sy);
    }
    return screen;
}

// Reads only the field that belongs to the action's kind, so the other fields never influence a
// comparison.
std::string Describe(const Action& action) {
    switch (action.kind) {
        case Kind::Press:
            // The cast keeps key codes from 128 up positive where the key is a signed char;
            // to_string then prints the code as a number, 120 for F9.
            return "press:" + std::to_string(static_cast<unsigned char>(action.key));
        case Kind::RunSeconds: {
            std::ostringstream text;
            // A stream prints 10 as "10" and 2.5 as "2.5", where std::to_string would give
            // "10.000000".
            text << "seconds:" << action.seconds;
            return text.str();
        }
        case Kind::RunFrames:
            return "frames:" + std::to_string(action.count);
        case Kind::RunCycles:
            return "cycles:" + std::to_string(action.count);
        // Print carries no value and shares the return after the switch. With no default label, a
        // compiler can warn when a new kind is left out here.
        case Kind::Print:
            break;
    }
    return "print";
}

class RunnerScriptGood : public ::testing::TestWithParam<GoodScript> {};

TEST_P(RunnerScriptGood, Parses) {
    std::vector<std::string> parsed;
    for (const Action& action : standin::runner::ParseScript(GetParam().script)) {
        parsed.push_back(Describe(action));
    }
    EXPECT_EQ(parsed, GetParam().parsed);
}

// Together the cases fix the grammar: semicolons and line ends both separate actions, empty
// actions vanish, and letter case and a carriage return do not matter. A comment runs to the end
// of its line, semicolon included, so "press 0x41 # a comment; run 9s" yields only press:65.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerScriptGood,
    ::testing::Values(
        GoodScript{"press F9; press F5; run 10s", {"press:120", "press:116", "seconds:10"}},
        GoodScript{"run 2.5 s\nrun 3 frames\n\nrun 1 cycle;print",
                   {"seconds:2.5", "frames:3", "cycles:1", "print"}},
        GoodScript{"  PRESS f1 ;; Run 7 Cycles ; run 1 frame  ",
                   {"press:112", "cycles:7", "frames:1"}},
        GoodScript{"press 0x41 # a comment; run 9s", {"press:65"}},
        GoodScript{"# setup\npress F12\r\nrun 4 seconds # wait\r\n", {"press:123", "seconds:4"}}));

// `message` need only occur somewhere in the error text, so a case may give just the part that
// matters to it.
struct BadScript {
    const char* script;
    const char* message;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const BadScript& c, std::ostream* out) {
    *out << c.script;
}

class RunnerScriptBad : public ::testing::TestWithParam<BadScript> {};

TEST_P(RunnerScriptBad, IsRefusedNamingTheAction) {
    try {
        standin::runner::ParseScript(GetParam().script);
        // Reached only when parsing succeeds. FAIL returns from the test instead of throwing, so
        // the handler below never sees it.
        FAIL() << "parsed";
    } catch (const standin::StandinError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
}

// Actions are counted from 1, so "jump 3" after "press F9" is action 2. The number and unit of a
// run are checked separately: "run 10" lacks a unit, "run 10 laps" has an unknown one. "nan" must
// be refused even though strtod would read it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerScriptBad,
    ::testing::Values(
        BadScript{"press F9; jump 3",
                  "script action 2 (\"jump 3\"): unknown action \"jump\" (expected press, run or "
                  "print)"},
        BadScript{"press", "script action 1 (\"press\"): expected \"press KEY\""},
        BadScript{"press F9 F5", "expected \"press KEY\""},
        BadScript{"press F13", "unknown key \"F13\" (expected F1 to F12 or 0xNN)"},
        BadScript{"press F0", "unknown key"}, BadScript{"press 0x100", "unknown key"},
        BadScript{"press 0xzz", "unknown key"},
        BadScript{"run", "expected \"run N s\", \"run N frames\" or \"run N cycles\""},
        BadScript{"run 10", "expected \"run N s\""},
        BadScript{"run 10 laps", "unknown unit \"laps\""},
        BadScript{"run ten s", "run time \"ten\" is not a number"},
        BadScript{"run -1s", "must not be negative"},
        BadScript{"run 1.5 frames", "\"1.5\" is not a whole number"},
        BadScript{"run -2 cycles", "not a whole number"}, BadScript{"run nan s", "is not a number"},
        BadScript{"print now", "\"print\" takes nothing after it"},
        BadScript{" ; # nothing\n", "the script has no actions"}));

using TrackTest = SimulatorTest;

TEST_F(TrackTest, APoseCountsWhenLocalZIsWritten) {
    sim.load(PILOT_XPL);
    sim.pressKey(kVirtualKeyF9);
    sim.pressKey(kVirtualKeyF5);
    standin::runner::TrackRecorder recorder(sim.aircraft());
    std::vector<standin::AircraftState> placed;
    for (int i = 0; i < 30; ++i) {
        const long cycles = sim.cycleCount();
        sim.runFrame(1.0 / 60);
        // A frame that runs no cycle adds no expected pose, although the recorder is still given
        // that frame below.
        if (sim.cycleCount() != cycles) {
            placed.push_back(sim.aircraft());
        }
        recorder.take(sim);
        EXPECT_TRUE(sim.journal().empty()) << "taking consumes the journal";
    }
    const std::vector<standin::runner::TrackPoint>& points = recorder.points();
    ASSERT_EQ(points.size(), placed.size());
    // Without a fixed count, two empty lists would agree and the loop would check nothing. Thirty
    // frames of 1/60 s make half a second, and ten poses in that time is one for every three
    // frames.
    ASSERT_EQ(points.size(), 10u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].x, placed[i].localX);
        EXPECT_EQ(points[i].z, placed[i].localZ);
        EXPECT_EQ(points[i].psi, placed[i].psi);
        EXPECT_EQ(points[i].phi, placed[i].phi);
        // Latitude and elevation may differ by rounding, while the local values above must match
        // exactly. 1e-12 degrees is about a tenth of a micrometre on the ground.
        EXPECT_NEAR(points[i].latitude, placed[i].latitude, 1e-12);
        EXPECT_NEAR(points[i].elevation, placed[i].elevation, 1e-6);
    }
    EXPECT_LT(points.front().time, points.back().time);
}

TEST(TrackSvg, DrawsNorthUpAndEastRightInsideThePicture) {
    // East, then north, then west of the start: screen x grows, then y shrinks, then x shrinks.
    std::vector<standin::runner::TrackPoint> points(4);
    // The path runs (0,0), (100,0), (100,-200), (-50,-200) in x and z; north is negative z.
    points[1].x = 100;
    points[2].x = 100;
    points[2].z = -200;
    points[3].x = -50;
    points[3].z = -200;
    std::ostringstream svg;
    standin::runner::WriteTrackSvg(svg, points, "Four poses <test> & more");
    const std::string text = svg.str();

    const ScreenPoints screen =
        PolylinePoints(text, std::regex("<polyline[^>]* points=\"([^\"]*)\""));
    // An empty list would pass this loop unnoticed; the size assertion after it rules that out and
    // guards the indexing.
    for (const auto& [sx, sy] : screen) {
        EXPECT_GE(sx, 0);
        EXPECT_LE(sx, 800);
        EXPECT_GE(sy, 0);
        EXPECT_LE(sy, 600);
    }
    ASSERT_EQ(screen.size(), 4u);
    EXPECT_GT(screen[1].first, screen[0].first);
    EXPECT_LT(screen[2].second, screen[1].second);
    EXPECT_LT(screen[3].first, screen[2].first);
    // The first leg is 100 long and the second 200, so the screen step in x must be half the step
    // in y. The tolerance leaves room for rounded coordinates.
    EXPECT_NEAR(screen[1].first - screen[0].first, (screen[1].second - screen[2].second) / 2, 0.2)
        << "one scale for both axes";
    // The title lands in markup, where a bare < or & would break the document.
    EXPECT_THAT(text, HasSubstr("Four poses &lt;test&gt; &amp; more"));
    EXPECT_THAT(text, HasSubstr(">start<"));
    EXPECT_THAT(text, HasSubstr(">end<"));
    EXPECT_THAT(text, HasSubstr(">N<"));
    EXPECT_THAT(text, HasSubstr(" m</text>")) << "scale bar";
}

// The start and end labels sit where the track leaves room for them, whichever way the track
// comes in, and the picture's title says which flight it shows.
TEST(TrackSvg, LabelsStayClearOfTheTrackAndTheTitleNamesTheFlight) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> eastNorth;  // metres
    };
    const Case cases[] = {
        {"end reached from the south-east", {{-300, 300}, {0, 300}, {300, -300}, {0, 0}}},
        {"end reached from the north-west", {{300, -300}, {-300, 300}, {0, 0}}},
        {"a circuit back to its start", {{0, 0}, {200, 0}, {200, 200}, {0, 200}, {0, 5}}},
        {"out and back along one line", {{0, 0}, {400, 0}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<standin::runner::TrackPoint> points;
        for (const auto& [east, north] : c.eastNorth) {
            standin::runner::TrackPoint point;
            point.x = east;
            point.z = -north;
            points.push_back(point);
        }
        std::ostringstream svg;
        standin::runner::WriteTrackSvg(svg, points, "caption", "pose-send --file a & b.gpx");
        const std::string text = svg.str();
        EXPECT_THAT(text, HasSubstr("<title>pose-send --file a &amp; b.gpx</title>"));
        EXPECT_THAT(text, HasSubstr(">pose-send --file a &amp; b.gpx</text>")) << "shown too";

        const ScreenPoints track =
            PolylinePoints(text, std::regex("<polyline fill[^>]* points=\"([^\"]*)\""));
        ASSERT_EQ(track.size(), points.size());
        for (const auto& [label, width] : {std::pair{"start", 32.0}, std::pair{"end", 24.0}}) {
            std::smatch found;
            std::string pattern =
                "<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*>" + std::string(label) + "<";
            ASSERT_TRUE(std::regex_search(text, found, std::regex(pattern))) << label;
            const double left = std::stod(found[1]);
            const double baseline = std::stod(found[2]);
            // The label's box, the font 13 high, against a dense walk along each segment.
            for (std::size_t i = 0; i + 1 < track.size(); ++i) {
                for (int step = 0; step <= 200; ++step) {
                    double t = step / 200.0;
                    double x = track[i].first + t * (track[i + 1].first - track[i].first);
                    double y = track[i].second + t * (track[i + 1].second - track[i].second);
                    EXPECT_FALSE(x > left && x < left + width && y > baseline - 13 &&
                                 y < baseline + 2)
                        << label << " label crossed by segment " << i << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(TrackSvg, ProfileBelowThePlanShowsElevationOverTime) {
    // A climb, then a descent below the start.
    std::vector<standin::runner::TrackPoint> points(3);
    // Elevations 100, 400 and 50 fall at times 0, 10 and 30. The uneven time steps tell a true
    // time axis from evenly spaced points.
    points[0].elevation = 100;
    points[1].time = 10;
    points[1].elevation = 400;
    points[2].time = 30;
    points[2].elevation = 50;
    std::ostringstream svg;
    standin::runner::WriteTrackSvg(svg, points, "profile");
    const std::string text = svg.str();

    // The class attribute in the pattern keeps the search from settling on the plan's polyline.
    const ScreenPoints screen =
        PolylinePoints(text, std::regex("<polyline class=\"profile\"[^>]* points=\"([^\"]*)\""));
    for (const auto& [sx, sy] : screen) {
        EXPECT_GE(sx, 0);
        EXPECT_LE(sx, 800);
        EXPECT_GT(sy, 520) << "below the plan view, which ends at 520";
        EXPECT_LE(sy, 800);
    }
    ASSERT_EQ(screen.size(), 3u);
    EXPECT_GT(screen[1].first, screen[0].first);
    // The last point is 30 s from the start and the middle one 10 s, hence a ratio of 3.
    EXPECT_NEAR((screen[2].first - screen[0].first) / (screen[1].first - screen[0].first), 3, 1e-2)
        << "time to the right, to scale";
    // Screen y grows downwards, so the 400 peak has a smaller y than the start and the final 50 a
    // larger one.
    EXPECT_LT(screen[1].second, screen[0].second) << "higher is up";
    EXPECT_GT(screen[2].second, screen[0].second);
    // The labels checked are the highest and lowest elevations, not the first and last, and the
    // starting time.
    EXPECT_THAT(text, HasSubstr(">400 m<"));
    EXPECT_THAT(text, HasSubstr(">50 m<"));
    EXPECT_THAT(text, HasSubstr(">0 s<"));
}

TEST(TrackCsv, WritesAHeaderAndOneRowPerPose) {
    std::vector<standin::runner::TrackPoint> points(2);
    points[1].time = 0.05;
    points[1].latitude = 37.5;
    points[1].z = -12.5;
    std::ostringstream csv;
    standin::runner::WriteTrackCsv(csv, points);
    // Comparing the whole text fixes the column order and the decimals: four for time, eight for
    // latitude and longitude, three for the rest.
    EXPECT_EQ(csv.str(),
              "time,latitude,longitude,elevation,psi,phi,theta,local_x,local_y,local_z\n"
              "0.0000,0.00000000,0.00000000,0.000,0.000,0.000,0.000,0.000,0.000,0.000\n"
              "0.0500,37.50000000,0.00000000,0.000,0.000,0.000,0.000,0.000,0.000,-12.500\n");
}

}  // namespace
