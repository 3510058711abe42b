// Soak of the pose path: the real Corvial.xpl in the stand-in, listening for a long run of
// cycles while a sender sends random datagrams as fast as it can: valid poses in many spellings,
// malformed ones and ones longer than the receive buffer, mixed. Every pose the plug-in applies
// must be finite and exactly what the C library's strtok and atof make of the datagram it came
// from, and the run must leave no descriptor or memory behind.
//
//   pose_soak [--cycles=N]     (100000 by default; fewer for a run under valgrind)
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "CLibraryPose.h"
#include "OpenDescriptors.h"
#include "PoseSender.h"
#include "PrivateNetworkForTests.h"
#include "Simulator.h"
#include "SoakDatagrams.h"
#include "Watchdog.h"

namespace {

constexpr std::uint16_t kPort = 49003;
constexpr double kCycle = 0.05;
constexpr char kF5 = 0x74;

long cycleCount = 100000;

// --- Sender ------------------------------------------------------------------------------------

// Datagram 1, 2, 3, ... for PoseSender, which sends them to the pose port as fast as it can.
PoseSender::Payload SoakDatagrams() {
    return [](std::uint64_t sequence, std::string& text) {
        MakeDatagram(sequence + 1, text);
        return true;
    };
}

// --- Resources ---------------------------------------------------------------------------------

struct Resources {
    int descriptors = 0;
    long residentKiB = 0;
    std::size_t heapInUse = 0;
};

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

Resources Measure() {
    const struct mallinfo2 heap = mallinfo2();
    return {CountOpenDescriptors(), ResidentKiB(), heap.uordblks + heap.hblkhd};
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// --- The check of one cycle ----------------------------------------------------------------

// Valgrind's memory checker keeps freed blocks and its translations in the process, so the
// resident size says nothing there; it checks the heap itself.
bool UnderValgrind() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

template <typename T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const char* const kWriteOrder[] = {
    standin::kTheta,     standin::kPhi, standin::kPsi,    standin::kLatitude, standin::kLongitude,
    standin::kElevation, nullptr,       standin::kLocalX, standin::kLocalY,   standin::kLocalZ};

// What the cycle just run wrote, checked against the datagram it must have come from. Returns
// an empty text when all is well, else what is wrong.
std::string CheckCycle(const standin::Simulator& sim, bool& applied) {
    std::vector<const standin::Call*> calls;
    for (const standin::Call& call : sim.journal()) {
        if (call.plugin == "Corvial") {
            calls.push_back(&call);
        }
    }
    applied = !calls.empty();
    if (!applied) {
        return "";
    }
    if (calls.size() != 10) {
        return "a cycle made " + std::to_string(calls.size()) + " calls instead of the ten writes";
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const standin::Call& call = *calls[i];
        const bool local = kWriteOrder[i] == nullptr;
        const char* expected =
            local ? "XPLMWorldToLocal" : (i < 3 ? "XPLMSetDataf" : "XPLMSetDatad");
        if (call.function != expected || (!local && call.dataRef != kWriteOrder[i]) ||
            call.numbers.empty()) {
            return "write " + std::to_string(i + 1) + " is " + call.function + " " + call.dataRef;
        }
        for (double number : call.numbers) {
            if (!std::isfinite(number)) {
                return "a non-finite value was written: " + call.function + " " + call.dataRef;
            }
        }
    }
    const double elevation = calls[5]->numbers[0];
    if (elevation < 1 || elevation != std::floor(elevation) || elevation > 1e15) {
        return "the elevation written, " + std::to_string(elevation) +
               ", names no datagram that has a pose";
    }
    const auto sequence = static_cast<std::uint64_t>(elevation);
    std::string datagram;
    MakeDatagram(sequence, datagram);
    const std::optional<PoseValues> pose = CLibraryPose(datagram);
    if (!pose || pose->elevation != elevation) {
        return "datagram " + std::to_string(sequence) + " has no pose, yet one was written";
    }
    const float phi = static_cast<float>(calls[1]->numbers[0]);
    const float theta = static_cast<float>(calls[0]->numbers[0]);
    const float psi = static_cast<float>(calls[2]->numbers[0]);
    double x = 0;
    double y = 0;
    double z = 0;
    sim.worldToLocal(pose->latitude, pose->longitude, pose->elevation, x, y, z);
    const std::vector<double>& converted = calls[6]->numbers;
    if (!SameBits(phi, pose->roll) || !SameBits(theta, pose->pitch) ||
        !SameBits(psi, pose->heading) || !SameBits(calls[3]->numbers[0], pose->latitude) ||
        !SameBits(calls[4]->numbers[0], pose->longitude) || converted.size() != 6 ||
        !SameBits(converted[0], pose->latitude) || !SameBits(converted[1], pose->longitude) ||
        !SameBits(converted[2], pose->elevation) || !SameBits(calls[7]->numbers[0], x) ||
        !SameBits(calls[8]->numbers[0], y) || !SameBits(calls[9]->numbers[0], z)) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "datagram %llu: written phi %a theta %a psi %a lat %a lon %a; the C "
                      "library reads roll %a pitch %a heading %a lat %a lon %a",
                      static_cast<unsigned long long>(sequence), static_cast<double>(phi),
                      static_cast<double>(theta), static_cast<double>(psi), calls[3]->numbers[0],
                      calls[4]->numbers[0], static_cast<double>(pose->roll),
                      static_cast<double>(pose->pitch), static_cast<double>(pose->heading),
                      pose->latitude, pose->longitude);
        return text;
    }
    return "";
}

TEST(PoseSoak, EveryAppliedPoseIsTheCLibrarysReadingAndNothingGrows) {
    standin::Simulator& sim = standin::Simulator::instance();
    sim.reset();
    sim.load(CORVIAL_XPL);
    sim.pressKey(kF5);
    sim.clearJournal();

    Watchdog watchdog(kPort, std::chrono::seconds(20));
    PoseSender::Pace asFastAsItCan;
    asFastAsItCan.interval = std::chrono::nanoseconds(0);
    PoseSender sender(SoakDatagrams(), kPort, asFastAsItCan);
    const long warmUp = std::min(2000L, cycleCount / 10);
    Resources start{};
    long applied = 0;
    long refused = 0;
    long failures = 0;
    std::string firstFailure;
    long cycle = 0;
    for (; cycle < cycleCount; ++cycle) {
        if (cycle == warmUp) {
            start = Measure();
        }
        sim.runFrame(kCycle);
        watchdog.beat();
        if (watchdog.rescues() > 0) {
            break;  // the sender failed: every further cycle would wait as long
        }
        bool wrote = false;
        const std::string problem = CheckCycle(sim, wrote);
        sim.clearJournal();
        if (!problem.empty()) {
            if (failures++ == 0) {
                firstFailure = "cycle " + std::to_string(cycle) + ": " + problem;
            }
            if (failures >= 20) {
                break;
            }
        }
        ++(wrote ? applied : refused);
    }
    const Resources end = Measure();
    sender.stop();
    sim.pressKey(kF5);
    sim.unloadAll();

    std::cout << "soak: " << cycleCount << " cycles, " << applied << " poses applied, " << refused
              << " cycles without one, " << sender.sent() << " datagrams sent; descriptors "
              << start.descriptors << " -> " << end.descriptors << ", resident "
              << start.residentKiB << " -> " << end.residentKiB << " KiB, heap in use "
              << start.heapInUse << " -> " << end.heapInUse << " bytes\n";

    EXPECT_EQ(failures, 0) << firstFailure;
    EXPECT_EQ(watchdog.rescues(), 0) << "a cycle waited 20 s for a datagram";
    EXPECT_GT(applied, 0) << "no cycle applied a pose";
    EXPECT_GT(refused, 0) << "no cycle met a datagram without a pose";
    if (cycle == cycleCount) {
        EXPECT_EQ(end.descriptors, start.descriptors) << "descriptors left open by the cycles";
        EXPECT_LE(end.heapInUse, start.heapInUse + 1024 * 1024) << "heap in use grew";
        if (!kAddressSanitizer && !UnderValgrind()) {
            // The address sanitizer holds freed memory back for a while, so its resident size
            // grows by design; it checks the heap itself instead, as valgrind does.
            EXPECT_LE(end.residentKiB, start.residentKiB + 32 * 1024) << "resident size grew";
        }
    }
    EXPECT_TRUE(sim.faults().empty())
        << sim.faults().size()
        << " faults, the first: " << (sim.faults().empty() ? "" : sim.faults().front());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    EnterPrivateNetworkForTests();
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--cycles=", 9) == 0) {
            cycleCount = std::max(100L, std::atol(argv[i] + 9));
        } else {
            std::cerr << "usage: " << argv[0] << " [gtest options] [--cycles=N]\n";
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
