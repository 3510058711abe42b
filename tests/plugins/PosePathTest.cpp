// The whole road of a pose: real UDP datagrams to the pose port, the real plug-in files in the
// stand-in simulator, and what the simulator was told.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OpenDescriptors.h"
#include "PluginFiles.h"
#include "PluginFixture.h"
#include "PoseSender.h"
#include "PrivateNetworkForTests.h"
#include "RawSocket.h"
#include "Simulator.h"
#include "StartedProgram.h"
#include "Watchdog.h"

namespace {

constexpr std::uint16_t kPort = 49003;
constexpr double kCycle = 0.05;

using standin::Call;

// Holds a port the way another program would, without any address-reuse option.
class PortHolder {
  public:
    explicit PortHolder(std::uint16_t port) : descriptor_(OpenRawSocket(SOCK_DGRAM)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        bound_ = ::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~PortHolder() { CloseRawSocket(descriptor_); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    bool bound() const { return bound_; }

  private:
    RawSocket descriptor_;
    bool bound_ = false;
};

class PosePath : public StandinTest {
  protected:
    standin::PluginHandle corvial = sim.load(CORVIAL_XPL);

    void TearDown() override {
        EXPECT_EQ(watchdog.rescues(), 0) << "a cycle waited 20 s for a datagram";
        StandinTest::TearDown();
    }

    void listen() {
        sim.pressKey(0x74);
        sim.clearJournal();
    }

    // One frame; while listening, its cycle waits for a datagram, at most as long as the
    // watchdog lets it.
    void runCycle() {
        sim.runFrame(kCycle);
        watchdog.beat();
    }

    // One frame with a sender active until the cycle has taken its datagram.
    void cycleWith(const std::string& datagram) {
        PoseSender sender(datagram, kPort);
        runCycle();
        EXPECT_EQ(sender.sendError(), 0) << "the sender's sendto() failed";
    }

    std::vector<std::string> corvialWrites() const { return writesIn(callsBy("Corvial")); }

    Watchdog watchdog{kPort, std::chrono::seconds(20)};
};

const std::vector<std::string> kPoseWrites = {
    std::string("XPLMSetDataf ") + standin::kTheta,
    std::string("XPLMSetDataf ") + standin::kPhi,
    std::string("XPLMSetDataf ") + standin::kPsi,
    std::string("XPLMSetDatad ") + standin::kLatitude,
    std::string("XPLMSetDatad ") + standin::kLongitude,
    std::string("XPLMSetDatad ") + standin::kElevation,
    "XPLMWorldToLocal",
    std::string("XPLMSetDatad ") + standin::kLocalX,
    std::string("XPLMSetDatad ") + standin::kLocalY,
    std::string("XPLMSetDatad ") + standin::kLocalZ,
};

TEST_F(PosePath, OneDatagramIsWrittenInOrderWithItsValues) {
    listen();
    cycleWith("-10.5 2.25 270.5 37.6290 -122.3900 350.75");
    ASSERT_EQ(corvialWrites(), kPoseWrites);

    const std::vector<Call> calls = callsBy("Corvial");
    ASSERT_EQ(calls.size(), kPoseWrites.size()) << "nothing but the writes";
    EXPECT_EQ(calls[0].numbers, std::vector<double>{2.25}) << "pitch, the second field, to theta";
    EXPECT_EQ(calls[1].numbers, std::vector<double>{-10.5}) << "roll, the first field, to phi";
    EXPECT_EQ(calls[2].numbers, std::vector<double>{270.5});
    EXPECT_EQ(calls[3].numbers, std::vector<double>{37.6290});
    EXPECT_EQ(calls[4].numbers, std::vector<double>{-122.3900});
    EXPECT_EQ(calls[5].numbers, std::vector<double>{350.75});

    // Local coordinates are the host's conversion of the same three numbers.
    double x = 0;
    double y = 0;
    double z = 0;
    sim.worldToLocal(37.6290, -122.3900, 350.75, x, y, z);
    ASSERT_EQ(calls[6].numbers.size(), 6u);
    EXPECT_EQ(calls[6].numbers[0], 37.6290);
    EXPECT_EQ(calls[6].numbers[1], -122.3900);
    EXPECT_EQ(calls[6].numbers[2], 350.75) << "elevation passed unchanged as the altitude";
    EXPECT_EQ(calls[7].numbers, std::vector<double>{x});
    EXPECT_EQ(calls[8].numbers, std::vector<double>{y});
    EXPECT_EQ(calls[9].numbers, std::vector<double>{z});
    EXPECT_NEAR(y, 350.75, 0.5) << "up, less the drop of the tangent plane a mile away";
}

TEST_F(PosePath, WithTheOverrideThePoseHoldsAndWithoutItTheAircraftMovesOn) {
    sim.load(HALVEX_XPL);
    sim.pressKey(0x78);
    listen();
    cycleWith("5 1 90 37.6300 -122.3800 500");
    sim.pressKey(0x74);  // stop listening, so the next frames do not wait for datagrams
    const standin::AircraftState placed = sim.aircraft();
    EXPECT_NEAR(placed.latitude, 37.6300, 1e-9);
    EXPECT_NEAR(placed.longitude, -122.3800, 1e-9);
    EXPECT_NEAR(placed.elevation, 500, 1e-6);
    EXPECT_EQ(placed.psi, 90.0f);
    for (int i = 0; i < 40; ++i) {
        runCycle();
    }
    EXPECT_EQ(sim.aircraft().localX, placed.localX);
    EXPECT_EQ(sim.aircraft().localZ, placed.localZ);

    sim.pressKey(0x78);  // physics back on: heading 90, so the aircraft moves east
    for (int i = 0; i < 40; ++i) {
        runCycle();
    }
    EXPECT_NEAR(sim.aircraft().localX - placed.localX, standin::Simulator::kGroundSpeed * 2.0, 1.0);
}

TEST_F(PosePath, ACycleWithNoSenderWaitsForTheDatagram) {
    listen();
    // The sender starts only after a delay; a cycle that did not wait would return before it.
    PoseSender late("1 2 3 37.62 -122.37 100", kPort, std::chrono::microseconds(500),
                    std::chrono::milliseconds(300));
    runCycle();
    EXPECT_TRUE(late.started());
    EXPECT_EQ(corvialWrites(), kPoseWrites);
}

// The bound on every test here: a cycle whose datagram never comes is freed by the watchdog's
// empty datagram, which writes nothing, and the test goes on to fail instead of hanging.
TEST_F(PosePath, ACycleWhoseSenderNeverSendsIsFreedByTheWatchdog) {
    Watchdog quick(kPort, std::chrono::seconds(2));
    listen();
    sim.runFrame(kCycle);
    quick.beat();
    EXPECT_EQ(quick.rescues(), 1);
    EXPECT_TRUE(corvialWrites().empty());
}

TEST_F(PosePath, APortHeldByAnotherProgramWritesNothingAndTheNextCycleReceives) {
    listen();
    {
        PortHolder holder(kPort);
        ASSERT_TRUE(holder.bound());
        PoseSender sender("1 2 3 37.62 -122.37 100", kPort);
        const long before = sim.cycleCount();
        runCycle();
        runCycle();
        EXPECT_EQ(sim.cycleCount(), before + 2) << "each failed cycle still asked for 0.05 s";
        EXPECT_TRUE(corvialWrites().empty());
    }
    cycleWith("1 2 3 37.62 -122.37 100");
    EXPECT_EQ(corvialWrites(), kPoseWrites);
}

TEST_F(PosePath, DatagramsWithoutAValidPoseWriteNothing) {
    listen();
    for (const char* datagram :
         {"", "      ", "1\t2\t3\t4\t5\t6", "1 2 3 4 5", "nan 0 0 0 0 0", "0 0 0 inf 0 0",
          "1e39 0 0 0 0 0", "0 0 0 0 0 1e999",
          // Fields that hold no number, or more than one, and a latitude off the globe.
          "a b c d e f", "- - - - - -", "Gr\xc3\xbc\xc3\x9f Gott, sch\xc3\xb6ne Welt!",
          "1,5 2,5 3,5 44,5 45,5 6,5", "81x 82y 83z 84 85 86", "1\t2 3 4 5 6 7",
          "1 2 3 37.62 -122.37 100m", "0 0 0 1000 0 0"}) {
        cycleWith(datagram);
        EXPECT_TRUE(corvialWrites().empty()) << '"' << datagram << '"';
    }
    cycleWith("1 2 3 37.62 -122.37 100");
    EXPECT_EQ(corvialWrites(), kPoseWrites) << "the cycle goes on after refused datagrams";
}

TEST_F(PosePath, LineEndsAndTextAfterTheSixthNumberAreHarmless) {
    listen();
    for (const char* datagram :
         {"1 2 3 37.62 -122.37 100\n", "1 2 3 37.62 -122.37 100\r\n",
          "1 2 3 37.62 -122.37 100\nsecond line", "1 2 3 37.62 -122.37 100 7"}) {
        cycleWith(datagram);
        const std::vector<Call> calls = callsBy("Corvial");
        ASSERT_EQ(corvialWrites(), kPoseWrites) << '"' << datagram << '"';
        EXPECT_EQ(calls[5].numbers, std::vector<double>{100.0}) << '"' << datagram << '"';
        sim.clearJournal();
    }
}

TEST_F(PosePath, F5OffStopsReceivingFromTheNextCycle) {
    listen();
    cycleWith("1 2 3 37.62 -122.37 100");
    sim.pressKey(0x74);
    sim.clearJournal();
    // Should the cycle still wait for a datagram, this one ends the wait and shows in the
    // journal, instead of the test hanging.
    PoseSender rescue("4 5 6 37.63 -122.38 200", kPort, std::chrono::microseconds(1000),
                      std::chrono::milliseconds(2000));
    for (int i = 0; i < 5; ++i) {
        runCycle();
    }
    EXPECT_FALSE(rescue.started()) << "an idle cycle returned at once";
    EXPECT_TRUE(corvialWrites().empty());
}

#if defined(_WIN32)
// Winsock fails a receive whose datagram does not fit (WSAEMSGSIZE) where POSIX cuts it: the
// cycle takes the failure like any other and writes nothing, and the next cycle receives.
TEST_F(PosePath, ADatagramLongerThanTheBufferFailsTheReceiveAndTheNextCycleReceives) {
    std::string datagram = "1 2 3 37.62 -122.37 ";
    datagram.append(4095 - datagram.size(), ' ');
    datagram += "6789";
    datagram.append(900, ' ');
    listen();
    cycleWith(datagram);
    EXPECT_TRUE(corvialWrites().empty());
    cycleWith("1 2 3 37.62 -122.37 100");
    EXPECT_EQ(corvialWrites(), kPoseWrites);
}
#else
TEST_F(PosePath, ADatagramLongerThanTheBufferIsCutToItsFirst4096Bytes) {
    std::string datagram = "1 2 3 37.62 -122.37 ";
    datagram.append(4095 - datagram.size(), ' ');
    datagram += "6789";  // the 6 is byte 4096, the rest is cut off
    datagram.append(900, ' ');
    listen();
    cycleWith(datagram);
    const std::vector<Call> elevation = sim.callsTo("XPLMSetDatad");
    ASSERT_EQ(corvialWrites(), kPoseWrites);
    EXPECT_EQ(elevation[2].dataRef, standin::kElevation);
    EXPECT_EQ(elevation[2].numbers, std::vector<double>{6.0});
}
#endif

// A host call that throws inside the cycle stops there, not in the host: the cycle still asks
// to be called again, and the next datagram's pose is written whole.
class PosePathWithAThrowingHostCall : public PosePath,
                                      public ::testing::WithParamInterface<const char*> {};

TEST_P(PosePathWithAThrowingHostCall, DoesNotLeaveTheCycleAndALaterPoseIsApplied) {
    listen();
    sim.throwFrom(GetParam());
    cycleWith("5 1 90 37.6300 -122.3800 500");
    EXPECT_EQ(callsBy("Corvial", GetParam()).size(), 1u) << "the call that threw";
    EXPECT_LT(corvialWrites().size(), kPoseWrites.size()) << "the pose stopped there";

    sim.clearJournal();
    cycleWith("1 2 3 37.62 -122.37 100");
    EXPECT_EQ(corvialWrites(), kPoseWrites);
    EXPECT_NEAR(sim.aircraft().latitude, 37.62, 1e-9);
    EXPECT_NEAR(sim.aircraft().longitude, -122.37, 1e-9);
    EXPECT_EQ(sim.aircraft().psi, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(EachWrite, PosePathWithAThrowingHostCall,
                         ::testing::Values("XPLMSetDataf", "XPLMSetDatad", "XPLMWorldToLocal"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// Unloading both plug-ins and loading them again in the same host process, as the simulator's
// plug-in admin does: F9 and F5 work again and a pose is applied and holds.
TEST_F(PosePath, BothPluginsReloadedInTheSameProcessApplyAPose) {
    sim.load(HALVEX_XPL);
    sim.pressKey(0x78);
    listen();
    cycleWith("5 1 90 37.6300 -122.3800 500");
    ASSERT_EQ(corvialWrites(), kPoseWrites) << "before the reload";
    sim.unloadAll();
    sim.writeInts(standin::kOverridePlanePath, std::vector<int>(20, 0));

    sim.load(HALVEX_XPL);
    corvial = sim.load(CORVIAL_XPL);
    sim.pressKey(0x78);
    listen();
    cycleWith("1 2 3 37.62 -122.37 100");
    EXPECT_EQ(corvialWrites(), kPoseWrites);
    sim.pressKey(0x74);  // stop listening, so the next frames do not wait for datagrams
    const standin::AircraftState placed = sim.aircraft();
    EXPECT_NEAR(placed.latitude, 37.62, 1e-9);
    EXPECT_NEAR(placed.longitude, -122.37, 1e-9);
    for (int i = 0; i < 10; ++i) {
        runCycle();
    }
    EXPECT_EQ(sim.aircraft().localX, placed.localX) << "the new Halvex holds the pose";
}

// While the cycle waits on the pose port, another thread of the host starts a program. After
// the plug-in is reloaded, the port is the new Corvial's: the program did not take the socket
// along and keep the port bound, which left every later cycle without a datagram.
TEST_F(PosePath, AProgramStartedWhileTheCycleWaitsLeavesThePortToTheReloadedPlugin) {
    listen();
    std::optional<StartedProgram> program;
    std::optional<PoseSender> sender;
    bool portHeld = false;
    std::thread host([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!portHeld && std::chrono::steady_clock::now() < deadline) {
            portHeld = !PortHolder(kPort).bound();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        program.emplace();
        sender.emplace("5 1 90 37.6300 -122.3800 500", kPort);
    });
    // A cycle whose bind met the thread's probe of the port fails at once; the next binds.
    for (int frame = 0; frame < 100 && corvialWrites().empty(); ++frame) {
        runCycle();
    }
    host.join();
    sender.reset();
    ASSERT_TRUE(portHeld) << "the cycle bound the port within the wait";
    ASSERT_TRUE(program->running());
    ASSERT_EQ(corvialWrites(), kPoseWrites);

    sim.unload(corvial);
    corvial = sim.load(CORVIAL_XPL);
    listen();
    cycleWith("1 2 3 37.62 -122.37 100");
    EXPECT_EQ(corvialWrites(), kPoseWrites);
    EXPECT_NEAR(sim.aircraft().latitude, 37.62, 1e-9);
}

TEST_F(PosePath, TenThousandCyclesLeaveTheOpenDescriptorsUnchanged) {
    listen();
    PoseSender sender("1 2 3 37.62 -122.37 100", kPort, std::chrono::microseconds(0));
    runCycle();  // the first socket also starts the networking
    const int before = CountOpenDescriptors();
    for (int i = 0; i < 10000; ++i) {
        runCycle();
    }
    EXPECT_EQ(CountOpenDescriptors(), before);
    EXPECT_EQ(sim.callsTo("XPLMWorldToLocal").size(), 10001u);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    EnterPrivateNetworkForTests();
    return RUN_ALL_TESTS();
}
