// The released Corvial.xpl's cycle beside the build's: each file loaded in turn into the
// stand-in simulator, frames timed with the flight loop idle and listening to a fast sender on
// loopback that sends without pause, so that the cycle waits as little as it can. Blocks alternate
// between the files, so that a disturbance of the machine falls on both alike, and the medians of
// the blocks are compared. Prints one markdown table.
//
//   shipped_cycle_bench BUILT_CORVIAL.xpl SHIPPED_CORVIAL.xpl
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "PoseSender.h"
#include "PrivateNetwork.h"
#include "Simulator.h"

namespace {

constexpr std::uint16_t kPosePort = 49003;
constexpr double kCycleSeconds = 0.05;
constexpr int kBlocks = 11;
constexpr int kIdleFrames = 20000;
constexpr int kListeningFrames = 2000;

std::int64_t NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    std::vector<double> idleNs;       // per frame, one median per block
    std::vector<double> listeningNs;  // likewise
};

// The median time of `count` frames, the journal emptied after each.
double MedianFrameNs(standin::Simulator& sim, int count) {
    std::vector<double> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int frame = 0; frame < count; ++frame) {
        const std::int64_t start = NowNs();
        sim.runFrame(kCycleSeconds);
        frames.push_back(static_cast<double>(NowNs() - start));
        sim.clearJournal();
    }
    return Median(frames);
}

// One block: the file loaded afresh, idle frames, then listening frames with a sender running.
void MeasureBlock(const std::string& file, Figures& figures) {
    standin::Simulator& sim = standin::Simulator::instance();
    sim.reset();
    sim.load(file);
    figures.idleNs.push_back(MedianFrameNs(sim, kIdleFrames));
    {
        PoseSender sender("0 0 298 37.6188 -122.375 4", kPosePort, std::chrono::microseconds(0));
        sim.pressKey(kVirtualKeyF5);
        figures.listeningNs.push_back(MedianFrameNs(sim, kListeningFrames));
        sim.pressKey(kVirtualKeyF5);
        sim.runFrame(kCycleSeconds);  // the cycle that sees listening off, with the sender on
    }
    sim.unloadAll();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BUILT_CORVIAL.xpl SHIPPED_CORVIAL.xpl\n", argv[0]);
        return 2;
    }
    std::fprintf(stderr, "%s\n", EnterPrivateNetwork().c_str());
    const std::string built = argv[1];
    const std::string shipped = argv[2];
    Figures builtFigures;
    Figures shippedFigures;
    for (int block = 0; block < kBlocks; ++block) {
        MeasureBlock(built, builtFigures);
        MeasureBlock(shipped, shippedFigures);
    }
    if (!standin::Simulator::instance().faults().empty()) {
        std::fprintf(stderr, "the stand-in saw faults: %s\n",
                     standin::Simulator::instance().faults().front().c_str());
        return 1;
    }
    const double builtIdle = Median(builtFigures.idleNs);
    const double shippedIdle = Median(shippedFigures.idleNs);
    const double builtListening = Median(builtFigures.listeningNs);
    const double shippedListening = Median(shippedFigures.listeningNs);
    std::printf("### The released Corvial.xpl beside the build's\n\n");
    std::printf(
        "Stand-in frames of 0.05 s, median of %d alternating blocks; listening frames take "
        "a datagram from a sender on loopback that sends without pause.\n\n",
        kBlocks);
    std::printf("| Frame | This build's file | Released file | Released / build's |\n");
    std::printf("|---|---|---|---|\n");
    std::printf("| Idle (not listening) | %.0f ns | %.0f ns | %.2f× |\n", builtIdle, shippedIdle,
                shippedIdle / builtIdle);
    std::printf("| Listening | %.2f µs | %.2f µs | %.2f× |\n", builtListening / 1000.0,
                shippedListening / 1000.0, shippedListening / builtListening);
    return 0;
}
