/*
 * Times the plugin's listening cycle against the same system calls made bare, and also a receive
 * on a socket that stays open and a pose written to the host. MeasureCosts sets up the shared
 * probe to send a datagram when the pose port is bound, takes the samples in alternating blocks,
 * then calls MeasureSteps. BareCycle and MeasureSteps rely on that setup for a datagram to
 * receive, and take the time spent sending it, summed in injectNs, back out of their figures.
 */
#include "CycleCost.h"

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "PoseDatagram.h"
#include "PoseStream.h"
#include "PoseWriter.h"
#include "ReceiveCycle.h"
#include "Statistics.h"

namespace posepath {

using hooks::probe;

namespace {

// The pose port on every address, as the cycle binds it. Unchecked, as the bare calls are:
// what is measured is the calls alone.
void BindPosePort(int descriptor) {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kPosePort);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    static_cast<void>(::bind(descriptor, reinterpret_cast<const sockaddr*>(&any), sizeof any));
}

// The cycle's floor: the same steps as bare system calls, written here.
std::int64_t BareCycle(char* buffer) {
    // injectNs is a running total, so only its growth during this cycle is subtracted: 9000 ns
    // elapsed with 4000 ns of injection gives 5000 ns.
    const std::int64_t injectedBefore = probe.injectNs;
    const std::int64_t start = NowNs();
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    BindPosePort(descriptor);
    const int enabled = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &enabled, sizeof enabled);
    // The cycle asks for no sender address, and neither does its floor.
    ::recvfrom(descriptor, buffer, kReceiveBufferSize, 0, nullptr, nullptr);
    ::close(descriptor);
    return NowNs() - start - (probe.injectNs - injectedBefore);
}

// Where the bare cycle's time goes, step by step; a separate run, so that the clock reads
// between the steps do not weigh on the cycle samples.
StepFigures MeasureSteps(char* buffer, int samples) {
    StepFigures steps;
    for (int i = 0; i < samples; ++i) {
        const std::int64_t t0 = NowNs();
        const int descriptor = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        const std::int64_t t1 = NowNs();
        const std::int64_t injectedBefore = probe.injectNs;
        BindPosePort(descriptor);
        // t2 is the clock less the injection time, so the option step needs its own start, t2b.
        // With t1 = 1000, a clock of 6000 after the bind and 4000 of injection, t2 is 2000 and the
        // bind step 1000; an option step timed from t2 would take in the 4000.
        const std::int64_t t2 = NowNs() - (probe.injectNs - injectedBefore);
        const std::int64_t t2b = NowNs();
        const int enabled = 1;
        ::setsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &enabled, sizeof enabled);
        const std::int64_t t3 = NowNs();
        ::recvfrom(descriptor, buffer, kReceiveBufferSize, 0, nullptr, nullptr);
        const std::int64_t t4 = NowNs();
        ::close(descriptor);
        const std::int64_t t5 = NowNs();
        steps.socket.push_back(static_cast<double>(t1 - t0));
        steps.bind.push_back(static_cast<double>(t2 - t1));
        steps.option.push_back(static_cast<double>(t3 - t2b));
        steps.receive.push_back(static_cast<double>(t4 - t3));
        steps.close.push_back(static_cast<double>(t5 - t4));
    }
    return steps;
}

}  // namespace

double IdleCycleNs() {
    ResetListening();
    return NsPerCall([] { benchmark::DoNotOptimize(ReceiveCycle(kCycleInterval, 0, 1, nullptr)); },
                     10'000'000, 25);
}

CostFigures MeasureCosts(StandinPlugin& plugin, int samples) {
    CostFigures figures;
    char text[128];
    const int length = PoseText(text, sizeof text, 0);
    probe.injector = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The probe keeps a pointer to this local array, so injection on bind must be off before the
    // function returns.
    probe.injectPayload = text;
    probe.injectLength = static_cast<std::size_t>(length);
    probe.injectPort = kPosePort;
    probe.injectOnBind = true;

    char buffer[kReceiveBufferSize + 1];
    plugin.listen();

    auto persistentSample = [&](int descriptor) {
        // Sent before the clock starts, so the sample holds only the receive and the parse.
        hooks::Inject(descriptor);
        const std::int64_t start = NowNs();
        const auto received =
            ::recvfrom(descriptor, buffer, kReceiveBufferSize, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(ParsePoseText(buffer, static_cast<int>(received)));
        return NowNs() - start;
    };
    auto writeSample = [] {
        const std::int64_t start = NowNs();
        SetOrientation(2.2543f, -10.5123f, 270.5123f);
        SetPosition(37.62901234, -122.39001234, 350.75);
        return NowNs() - start;
    };

    constexpr int kBlock = 500;
    // Whole blocks only, and at least one: 1200 samples give 2 blocks, 300 give 1.
    const int blocks = std::max(1, samples / kBlock);
    const long pluginBefore = probe.pluginAllocations;
    const long hostBefore = probe.hostAllocations;
    const long newBefore = probe.operatorNewCalls;
    // The first block of each kind warms up and is not kept.
    for (int block = 0; block <= blocks; ++block) {
        const bool keep = block > 0;
        if (block == 1) {
            // Puts the allocation counters back to their values from before the warm-up and starts
            // the cycle count here, so that both leave the warm-up out.
            countedSince = cyclesRun;
            probe.pluginAllocations = pluginBefore;
            probe.hostAllocations = hostBefore;
            probe.operatorNewCalls = newBefore;
        }
        // The host's calls are stubs here: the cycle's own work is measured, not the
        // stand-in's journal.
        std::vector<double> blockCycle, blockBare;
        probe.stubHost = true;
        for (int i = 0; i < kBlock; ++i) {
            // frame() comes first so that it also runs in the warm-up block; a frame that returns
            // false adds no sample.
            if (plugin.frame() && keep) {
                blockCycle.push_back(static_cast<double>(lastCycle.costNs));
            }
        }
        probe.stubHost = false;
        for (int i = 0; i < kBlock; ++i) {
            const std::int64_t ns = BareCycle(buffer);
            if (keep) {
                blockBare.push_back(static_cast<double>(ns));
            }
        }
        // Without a cycle sample there is no median to compare, so the block's bare samples are
        // dropped too. Medians of 5500 and 5000 ns give a ratio of 1.10.
        if (keep && !blockCycle.empty()) {
            figures.blockRatios.push_back(Median(blockCycle) / Median(blockBare));
            figures.cycle.insert(figures.cycle.end(), blockCycle.begin(), blockCycle.end());
            figures.bare.insert(figures.bare.end(), blockBare.begin(), blockBare.end());
        }
        {
            const int descriptor = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
            // A datagram sent at this bind would queue ahead of those persistentSample sends, and
            // each receive would read the one before its own.
            probe.injectOnBind = false;
            BindPosePort(descriptor);
            probe.injectOnBind = true;
            const int enabled = 1;
            ::setsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &enabled, sizeof enabled);
            for (int i = 0; i < kBlock; ++i) {
                const std::int64_t ns = persistentSample(descriptor);
                if (keep) {
                    figures.persistent.push_back(static_cast<double>(ns));
                }
            }
            ::close(descriptor);
        }
        for (int i = 0; i < kBlock; ++i) {
            const std::int64_t ns = writeSample();
            if (keep) {
                figures.writes.push_back(static_cast<double>(ns));
            }
        }
        plugin.sim().clearJournal();
    }
    // Runs while injectOnBind is still set, since its receives need a datagram too.
    figures.steps = MeasureSteps(buffer, std::min(samples, 5000));
    probe.injectOnBind = false;
    ::close(probe.injector);
    probe.injector = -1;
    return figures;
}

}  // namespace posepath
