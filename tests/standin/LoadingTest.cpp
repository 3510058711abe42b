// Loading and unloading plug-in files as the simulator does.
#include <string>
#include <vector>

#include "SimulatorTest.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using LoadingTest = SimulatorTest;

// The fixture marks each entry point by looking up a made-up data ref whose name ends in a running
// count, so the journal shows both which entry points ran and in what order. Loading covers start
// and enable; unloading covers disable and stop.
TEST_F(LoadingTest, CallsTheEntryPointsInTheSimulatorsOrder) {
    const standin::PluginHandle plugin = sim.load(LIFECYCLE_XPL);
    EXPECT_EQ(sim.info(plugin).path, LIFECYCLE_XPL);
    EXPECT_EQ(sim.info(plugin).name, "Lifecycle");
    EXPECT_EQ(sim.info(plugin).signature, "standin.fixture.Lifecycle");
    EXPECT_EQ(sim.info(plugin).description,
              "Marks each entry point for the stand-in simulator's tests.");
    EXPECT_TRUE(sim.isEnabled(plugin));
    sim.sendMessage(plugin, 0, 103, nullptr);
    sim.unload(plugin);

    EXPECT_THAT(textsOf("XPLMFindDataRef"),
                ElementsAre("lifecycle/start 1", "lifecycle/enable 2", "lifecycle/message 3",
                            "lifecycle/disable 4", "lifecycle/stop 5"));
    // The name is known only once XPluginStart has returned it.
    EXPECT_EQ(sim.journal().front().plugin, "");
    EXPECT_EQ(sim.journal().back().plugin, "Lifecycle");
    EXPECT_TRUE(sim.faults().empty()) << joined(sim.faults());
}

// The running count lives in the library, so starting at 1 again shows that its data was set up
// anew. Had the library stayed open, the first round's four calls would make the second begin with
// "lifecycle/start 5".
TEST_F(LoadingTest, UnloadClosesTheLibrarySoTheNextLoadStartsAfresh) {
    sim.unload(sim.load(LIFECYCLE_XPL));
    sim.clearJournal();
    sim.unload(sim.load(LIFECYCLE_XPL));
    EXPECT_EQ(textsOf("XPLMFindDataRef").front(), "lifecycle/start 1");
}

// Loading has already used counts 1 and 2, for start and enable. The marks run on with 3 and 4 and
// no gaps, which shows that the repeated disable and the repeated enable never reached the
// plug-in.
TEST_F(LoadingTest, DisableAndEnableCallTheEntryPointsOnlyOnAChange) {
    const standin::PluginHandle plugin = sim.load(LIFECYCLE_XPL);
    sim.clearJournal();
    sim.disable(plugin);
    sim.disable(plugin);
    EXPECT_FALSE(sim.isEnabled(plugin));
    sim.enable(plugin);
    sim.enable(plugin);
    EXPECT_TRUE(sim.isEnabled(plugin));
    EXPECT_THAT(textsOf("XPLMFindDataRef"),
                ElementsAre("lifecycle/disable 3", "lifecycle/enable 4"));
}

struct RefusedCase {
    const char* title;
    const char* file;
    // A fragment that the error message must contain, next to the file's path.
    const char* reason;
    std::vector<std::string> marks;  // entry points the host called before refusing
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.title;
}

class RefusedPlugin : public SimulatorTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPlugin, IsRefusedWithAClearErrorAndLeavesNothingBehind) {
    const RefusedCase& refused = GetParam();
    try {
        sim.load(refused.file);
        // FAIL() also returns from the test, so the checks after the handler run only when the
        // load was refused.
        FAIL() << "the plug-in was loaded";
    } catch (const standin::StandinError& error) {
        EXPECT_THAT(error.what(), HasSubstr(refused.file));
        EXPECT_THAT(error.what(), HasSubstr(refused.reason));
    }
    // Compares the full list, so an entry point called in excess fails the case as much as one
    // left out.
    EXPECT_EQ(textsOf("XPLMFindDataRef"), refused.marks);
    EXPECT_EQ(sim.hotKeyCount(), 0);
    EXPECT_EQ(sim.flightLoopCount(), 0);
    // reset() throws while a plug-in is loaded, so its success here proves that the refused one is
    // gone.
    EXPECT_NO_THROW(sim.reset()) << "nothing may stay loaded";
    // A good plug-in still loads after a refused one.
    EXPECT_NO_THROW(sim.unload(sim.load(LIFECYCLE_XPL)));
}

// The marks show how far each load got. A file without all entry points is refused before any is
// called. A start that returns 0 gets no stop call, whereas a start that succeeded but left bad
// text is followed by stop, without enable in between. The last case offers this source file as a
// library.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPlugin,
    ::testing::Values(
        RefusedCase{
            "MissingEntryPoint", MISSING_ENTRY_XPL, "does not export XPluginReceiveMessage", {}},
        RefusedCase{"UnterminatedText",
                    UNTERMINATED_XPL,
                    "XPluginStart left the signature text without a terminating zero",
                    {"lifecycle/start 1", "lifecycle/stop 2"}},
        RefusedCase{
            "StartReturnsZero", START_FAILS_XPL, "XPluginStart returned 0", {"lifecycle/start 1"}},
        RefusedCase{
            "NoSuchFile", STANDIN_TEST_DIR "/no-such-plugin.xpl", "cannot load plug-in", {}},
        RefusedCase{
            "NotASharedLibrary", STANDIN_TEST_DIR "/LoadingTest.cpp", "cannot load plug-in", {}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.title; });

// The host drops what the refused plug-in registered and reports each leftover as a fault, the hot
// key before the flight loop.
TEST_F(LoadingTest, ARefusedPluginsRegistrationsAreFaults) {
    EXPECT_THROW(sim.load(LEAKY_START_FAILS_XPL), standin::StandinError);
    EXPECT_EQ(sim.hotKeyCount(), 0);
    EXPECT_EQ(sim.flightLoopCount(), 0);
    ASSERT_EQ(sim.faults().size(), 2u) << joined(sim.faults());
    EXPECT_THAT(sim.faults()[0], HasSubstr("hot key 0x74"));
    EXPECT_THAT(sim.faults()[1], HasSubstr("flight-loop callback still registered"));
    sim.pressKey(kVirtualKeyF5);  // would call into the closed library if it were kept
    sim.runFrame(0.1);
}

TEST_F(LoadingTest, AFileAlreadyLoadedIsRefusedAndTheLoadedOneKeepsWorking) {
    const standin::PluginHandle pilot = sim.load(PILOT_XPL);
    EXPECT_THROW(
        {
            try {
                // The inner handler checks the message, then rethrows so that EXPECT_THROW can
                // still see the exception and check its type.
                sim.load(PILOT_XPL);
            } catch (const standin::StandinError& error) {
                EXPECT_THAT(error.what(), HasSubstr("already loaded"));
                throw;
            }
        },
        standin::StandinError);
    // Two, not four: the refused second load added no hot keys and removed none of the first
    // load's.
    EXPECT_EQ(sim.hotKeyCount(), 2);
    sim.pressKey(kVirtualKeyF9);
    EXPECT_EQ(sim.readInts(standin::kOverridePlanePath)[0], 1);
    sim.unload(pilot);
    EXPECT_TRUE(sim.faults().empty()) << joined(sim.faults());
}

TEST_F(LoadingTest, HostSideMisuseIsAnError) {
    const standin::PluginHandle plugin = sim.load(LIFECYCLE_XPL);
    EXPECT_THROW(sim.reset(), standin::StandinError);
    // An offset far past the one handle given out, so it belongs to no plug-in.
    EXPECT_THROW(sim.unload(plugin + 100), standin::StandinError);
    EXPECT_THROW(sim.info(plugin + 100), standin::StandinError);
    EXPECT_THROW(sim.runFrame(-0.1), standin::StandinError);
    // The host's own access throws for an unknown name, unlike a plug-in's lookup, which gets a
    // null handle.
    EXPECT_THROW(sim.readDouble("sim/no/such/dataref"), standin::StandinError);
    sim.unload(plugin);
    // The handle no longer counts as loaded, so a second unload is refused, though info() still
    // answers for it.
    EXPECT_THROW(sim.unload(plugin), standin::StandinError);
    EXPECT_EQ(sim.info(plugin).name, "Lifecycle") << "identification outlives the unload";
}

// The load itself succeeds. Converting coordinates too early is noted as a fault and not thrown,
// so the test must look in faults() to see it.
TEST_F(LoadingTest, LocalFrameUseDuringStartIsAFault) {
    sim.load(LOCAL_FRAME_AT_START_XPL);
    ASSERT_EQ(sim.faults().size(), 1u) << joined(sim.faults());
    EXPECT_THAT(sim.faults()[0], HasSubstr("XPLMWorldToLocal during XPluginStart"));
}

}  // namespace
