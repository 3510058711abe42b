// End-to-end benchmark of the pose path: the plug-in's own code (linked from its static
// libraries, registered with the stand-in simulator as the plug-in registers it), real UDP
// datagrams on loopback, and the stand-in's frames. Prints one markdown table with each goal,
// its measured figure and MET or MISSED.
//
//   pose_path_bench [--cost-cycles=N] [--latency-cycles=N] [--rate-seconds=S] [--parser-only]
//
// Exits with 1 when a goal is missed or could not be measured, so that a run can gate a build.
// --parser-only measures the parser alone and judges its goals only.
//
// Each measure has its file: ParserCost (the parser against strtok + atof), CycleCost (a
// cycle beside the bare system calls), SenderRates (latency, and the wait at each sending
// rate). StandinCycle runs the plug-in's cycle in the stand-in and records each one;
// NumberedSender sends the poses; this file gathers the figures into the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchDatagrams.h"
#include "BenchTable.h"
#include "CycleCost.h"
#include "HookedCalls.h"
#include "NumberedSender.h"
#include "ParserCost.h"
#include "PrivateNetwork.h"
#include "ReceiveCycle.h"
#include "SenderRates.h"
#include "StandinCycle.h"
#include "Statistics.h"
#include "Watchdog.h"

using namespace posepath;
using hooks::probe;

namespace {

// The defaults hold for a flag that is not given; the limits on given values are applied in
// ParseOptions, not here.
struct Options {
    int costCycles = 20000;
    int latencyCycles = 2000;
    double rateSeconds = 5;
    bool parserOnly = false;
};

// Reads the flags from left to right, so a repeated flag takes its last value. An unknown argument
// ends the program with 2, which a calling script can tell from the 1 of a missed goal.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Gives the text after "name=", or null when the argument is another one. For
        // --cost-cycles=800 the prefix is 14 characters long and the result points at "800". It
        // points into argv, not into the local string, so it outlives this turn of the loop.
        auto value = [&](const char* name) -> const char* {
            const std::string prefix = std::string(name) + "=";
            return argument.rfind(prefix, 0) == 0 ? argv[i] + prefix.size() : nullptr;
        };
        if (const char* v = value("--cost-cycles")) {
            // atoi gives 0 for text that is no number, which the lower limit turns into 500. That
            // is also the block size named in the closing text, so there is at least one block's
            // worth of cycles.
            options.costCycles = std::max(500, std::atoi(v));
        } else if (const char* v = value("--latency-cycles")) {
            options.latencyCycles = std::max(100, std::atoi(v));
        } else if (const char* v = value("--rate-seconds")) {
            // A value of 0.2 becomes 1 and 90 becomes 60. The lower limit also keeps MeasureRate
            // from dividing by zero when it works out the sender's rate.
            options.rateSeconds = std::clamp(std::atof(v), 1.0, 60.0);
        } else if (argument == "--parser-only") {
            options.parserOnly = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--cost-cycles=N] [--latency-cycles=N] [--rate-seconds=S] "
                         "[--parser-only]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // The cycle binds the fixed pose port: nothing else on the machine may send to it or hold it.
    const std::string network = EnterPrivateNetwork();
    const Options options = ParseOptions(argc, argv);
    // Progress goes to stderr throughout, so that stdout holds nothing but the markdown report.
    std::fprintf(stderr, "pose_path_bench: %s\n", network.c_str());

    std::fprintf(stderr, "pose_path_bench: idle cycle and parser...\n");
    const double idleNs = IdleCycleNs();
    std::vector<ParseFigure> parses;
    // The typical datagram must go in first: PrintParses takes the front of the vector as the
    // typical case and looks for the slowest among the rest.
    parses.push_back(MeasureParse(bench::TypicalDatagram()));
    for (const bench::NamedText& text : bench::WorstCaseDatagrams()) {
        parses.push_back(MeasureParse(text));
    }

    // Returns before the watchdog, the plug-in and the allocation check are set up, since the
    // parser's goals need none of them.
    if (options.parserOnly) {
        std::printf("## Pose parser benchmark\n\nMachine: %s.\n\n", Machine().c_str());
        const ParseSummary summary = PrintParses(parses);
        std::vector<GoalRow> goals;
        AddParseGoals(goals, summary);
        const int status = PrintGoals(goals);
        std::printf("%s\n", kParseMethod);
        return status;
    }

    // The counter must see an allocation made inside a cycle, or a zero below would mean
    // nothing.
    hooks::EnterCycle();
    // DoNotOptimize lets each pointer escape; otherwise the compiler may remove the paired
    // allocation and release, and the check would fail although the counter works.
    int* probeBlock = new int(1);
    benchmark::DoNotOptimize(probeBlock);
    delete probeBlock;
    void* probeMalloc = std::malloc(16);
    benchmark::DoNotOptimize(probeMalloc);
    std::free(probeMalloc);
    hooks::LeaveCycle();
    // The block from new counts in both totals and the one from malloc only in the first, hence 2
    // and 1. The test is for equality, so a block counted twice fails it as well as one that was
    // missed.
    const bool countingWorks = probe.pluginAllocations == 2 && probe.operatorNewCalls == 1;
    // Back to zero, so that the check's own two allocations do not end up in the figure for the
    // plug-in's cycles.
    probe.pluginAllocations = 0;
    probe.operatorNewCalls = 0;

    // Declared before the plug-in and so destroyed after it. The global pointer refers to this
    // local object, which lasts until main returns.
    Watchdog guard(kPosePort, std::chrono::seconds(2));
    watchdog = &guard;
    StandinPlugin plugin;

    std::fprintf(stderr, "pose_path_bench: cost of a listening cycle (%d cycles of each kind)...\n",
                 options.costCycles);
    const CostFigures costs = MeasureCosts(plugin, options.costCycles);
    std::fprintf(stderr, "pose_path_bench: latency (%d cycles at %d Hz)...\n",
                 options.latencyCycles, kDefaultRate);
    // Both counters are noted after the cost cycles, so that only the latency and rate cycles
    // enter the average: 12000 more allocations over 3000 more cycles would give 4.0 per cycle.
    // The divisor is at least 1, in case no cycle ran.
    const long hostAllocationsBefore = probe.hostAllocations;
    const long cyclesBefore = cyclesRun;
    const LatencyFigure latency = MeasureLatency(plugin, options.latencyCycles);
    std::vector<RateFigure> rates;
    for (int rate : kRates) {
        std::fprintf(stderr, "pose_path_bench: sender at %d Hz for %.0f s...\n", rate,
                     options.rateSeconds);
        rates.push_back(MeasureRate(plugin, rate, options.rateSeconds));
    }
    // The stand-in's own allocations, in cycles that reached it (the cost cycles used stubs).
    const double hostAllocationsPerCycle =
        static_cast<double>(probe.hostAllocations - hostAllocationsBefore) /
        static_cast<double>(std::max(1L, cyclesRun - cyclesBefore));
    const long pluginAllocations = probe.pluginAllocations;
    const long operatorNew = probe.operatorNewCalls;
    // Cycles up to countedSince are left out of the count, so the allocation figure is for the
    // steady state that the table names.
    const long allCycles = cyclesRun - countedSince;
    const long rescues = guard.rescues();

    // --- The table ---
    const double cycleNs = Median(costs.cycle);
    const double bareNs = Median(costs.bare);
    const double persistentNs = Median(costs.persistent);
    const double writesNs = Median(costs.writes);
    // The median of the blocks' own ratios, not cycleNs / bareNs; the two can differ. The cost
    // goal is judged by this one.
    const double cycleRatio = Median(costs.blockRatios);
    // Stays null when kRates does not hold the default rate; the two goals that depend on it are
    // then left out. It points into rates, which must not grow from here on.
    const RateFigure* defaultRate = nullptr;
    for (const RateFigure& figure : rates) {
        if (figure.rate == kDefaultRate) {
            defaultRate = &figure;
        }
    }

    std::printf("## Pose path benchmark\n\n");
    // The prefix "network: " is 9 characters long; it is cut off and printed again with a capital,
    // while any other text is printed as it is. The two spaces before the line break make it a
    // break in markdown too.
    std::printf("Machine: %s.  \n%s%s.\n\n", Machine().c_str(),
                network.rfind("network: ", 0) == 0 ? "Network: " : "",
                network.rfind("network: ", 0) == 0 ? network.c_str() + 9 : network.c_str());

    std::printf("| Measure | Figure | Beside |\n|---|---|---|\n");
    std::printf("| Receive cycle while not listening | %.2f ns | |\n", idleNs);
    // The strings made by Micros are temporaries that live until the whole printf call has ended,
    // so their c_str() pointers are good here but must not be kept in variables.
    std::printf(
        "| Listening cycle beyond its wait, the host's calls as stubs: socket, bind, option, "
        "receive, parse, close, nine writes (median; p99) | %s; %s | |\n",
        Micros(cycleNs).c_str(), Micros(Percentile(costs.cycle, 0.99)).c_str());
    std::printf(
        "| The same steps as bare system calls: socket, bind, option, receive, close "
        "(median; p99) | %s; %s | cycle / bare: %.2f× (median of %zu blocks' ratios) |\n",
        Micros(bareNs).c_str(), Micros(Percentile(costs.bare, 0.99)).c_str(), cycleRatio,
        costs.blockRatios.size());
    // Unlike the ratio in the row above, this one is a quotient of two medians.
    std::printf(
        "| Receive and parse on one persistent socket (median; p99) | %s; %s | cycle / "
        "persistent: %.1f× |\n",
        Micros(persistentNs).c_str(), Micros(Percentile(costs.persistent, 0.99)).c_str(),
        cycleNs / persistentNs);
    std::printf(
        "| The nine writes into the stand-in itself, its journal included (median) | %s | "
        "|\n",
        Micros(writesNs).c_str());
    // The number of cycles printed is that of the samples, which can be below the number asked
    // for: MeasureLatency leaves out a frame that ran no cycle, applied no pose or whose send time
    // is not in the log.
    std::printf(
        "| Latency from send to the last dataref write, sender at %d Hz (median; p99; "
        "%zu cycles) | %s; %s | |\n",
        kDefaultRate, latency.latencyNs.size(), Micros(Median(latency.latencyNs)).c_str(),
        Micros(Percentile(latency.latencyNs, 0.99)).c_str());
    std::printf(
        "| Heap allocations per listening cycle, plug-in code, steady state | %.3f (%ld "
        "in %ld cycles; %ld through operator new) | the stand-in's own, in its XPLM "
        "calls: %.1f per cycle |\n",
        static_cast<double>(pluginAllocations) / static_cast<double>(allCycles), pluginAllocations,
        allCycles, operatorNew, hostAllocationsPerCycle);
    std::printf("\n");
    // The summary points into parses and is used again for the goals below, so parses must not
    // change in between.
    const ParseSummary parseSummary = PrintParses(parses);

    std::printf("### Sending rate against the 0.05 s cycle (%.0f s each)\n\n", options.rateSeconds);
    std::printf(
        "| Sender rate | Sent per s | Poses applied per s | Thread waits per cycle: "
        "mean; p99; max | Age of the applied pose at its last write: median; p99 |\n"
        "|---|---|---|---|---|\n");
    // The waits and the ages are not drawn from the same cycles: a wait is recorded for each cycle
    // with a receive time, an age only for a cycle that applied a pose with a known send time.
    for (const RateFigure& figure : rates) {
        std::printf("| %d Hz | %.1f | %.2f (%ld of %ld cycles) | %s; %s; %s | %s; %s |\n",
                    figure.rate, figure.sentPerSecond, figure.appliedPerSecond, figure.applied,
                    figure.cycles, Millis(Mean(figure.waitNs)).c_str(),
                    Millis(Percentile(figure.waitNs, 0.99)).c_str(),
                    Millis(Max(figure.waitNs)).c_str(), Micros(Median(figure.ageNs)).c_str(),
                    Micros(Percentile(figure.ageNs, 0.99)).c_str());
    }
    const RateFigure* lowestQuiet = nullptr;
    for (const RateFigure& figure : rates) {
        // Waits are in nanoseconds, so 1e6 is 1 ms. A cycle every 0.05 s can apply at most about
        // 20 poses a second, and 19 leaves a little room. The first match is kept, so kRates must
        // run upwards for it to be the lowest. With a wait of half the send interval, 100 Hz gives
        // about 5 ms and 1000 Hz about 0.5 ms.
        if (lowestQuiet == nullptr && Mean(figure.waitNs) < 1e6 && figure.appliedPerSecond >= 19) {
            lowestQuiet = &figure;
        }
    }
    if (lowestQuiet != nullptr) {
        std::printf(
            "\nWhat the rate decides is not how many poses are applied but how long the "
            "simulator's thread waits in each cycle for the next datagram: about half the send "
            "interval. The lowest rate measured at which it waits under 1 ms on average is "
            "%d Hz.\n",
            lowestQuiet->rate);
    }
    std::printf("\n");

    std::printf(
        "Bare steps (median): socket %s, bind %s, option %s, receive of a queued "
        "datagram %s, close %s.\n\n",
        Micros(Median(costs.steps.socket)).c_str(), Micros(Median(costs.steps.bind)).c_str(),
        Micros(Median(costs.steps.option)).c_str(), Micros(Median(costs.steps.receive)).c_str(),
        Micros(Median(costs.steps.close)).c_str());

    // Read after all the runs: a counter still at zero means that its hook was not reached, and
    // then the waits and costs taken through the hooks say nothing.
    const bool hooksLive = probe.binds > 0 && probe.receives > 0 && probe.hostCalls > 0;
    if (!countingWorks || !hooksLive) {
        std::printf(
            "**The instruments did not work** (allocation counter %s, call hooks %s): "
            "the figures that depend on them mean nothing.\n\n",
            countingWorks ? "working" : "NOT counting", hooksLive ? "working" : "NOT reached");
    }

    std::vector<GoalRow> goals;
    // The idle cycle is timed without hooks or counters, so this goal counts as measured even when
    // the instruments failed.
    goals.push_back({"Idle cycle under 5 ns", Format("%.2f ns", idleNs), Judge(true, idleNs < 5)});
    // Passes hooksLive on to Judge, so that a ratio from hooks that were not reached cannot count
    // as met.
    goals.push_back(
        {Format("Listening cycle's own cost, the host's calls as stubs, within %.2f× the bare "
                "system calls (median of interleaved blocks)",
                kCycleCostGoal),
         Format("%.2f× (%s against %s; a persistent socket's receive and parse: %s)", cycleRatio,
                Micros(cycleNs).c_str(), Micros(bareNs).c_str(), Micros(persistentNs).c_str()),
         Judge(hooksLive && !costs.blockRatios.empty(), cycleRatio <= kCycleCostGoal)});
    AddParseGoals(goals, parseSummary);
    // A counter that does not count would also show zero, so the result stands only if the check
    // at the start saw its own allocations.
    goals.push_back({"Zero heap allocations per cycle, plug-in code",
                     Format("%ld in %ld cycles", pluginAllocations, allCycles),
                     Judge(countingWorks, pluginAllocations == 0)});
    if (defaultRate != nullptr) {
        const double meanWait = Mean(defaultRate->waitNs);
        goals.push_back({Format("At %d Hz the thread waits under 1 ms per cycle", kDefaultRate),
                         Format("%s mean (p99 %s)", Millis(meanWait).c_str(),
                                Millis(Percentile(defaultRate->waitNs, 0.99)).c_str()),
                         Judge(hooksLive && !defaultRate->waitNs.empty(), meanWait < 1e6)});
        goals.push_back({Format("At %d Hz at least 19 poses a second are applied", kDefaultRate),
                         Format("%.2f", defaultRate->appliedPerSecond),
                         Judge(hooksLive, defaultRate->appliedPerSecond >= 19)});
    }
    // The exit status is settled here but returned only at the end, after the method text and the
    // warnings have been printed.
    const int status = PrintGoals(goals);

    // The method text of the parser goes in through %s, so a percent sign in it would not be read
    // as a format. The 500 is written out in the text and must be kept in step with the block size
    // used by MeasureCosts.
    std::printf(
        "How it is measured. The receive cycle is the plug-in's own code, linked from its "
        "static libraries and called by the stand-in's frames as the plug-in registers it; its "
        "bind and recvfrom and its XPLM writes are hooked at link time (--wrap) to see inside "
        "it. Cost beyond the wait: right after each bind succeeds, the hook sends one datagram "
        "to the port from a loopback socket of the benchmark and waits until it is queued; that "
        "send and wait are timed and subtracted, so the receive finds its datagram waiting and "
        "what remains is the cycle's own work; meanwhile the XPLM calls are stubs that return at "
        "once, so the stand-in's journal is not counted. The bare system calls and the persistent "
        "socket "
        "go through the same hooks and are measured the same way, in interleaved blocks of "
        "500, %d samples each; the cost goal is the median of the blocks' ratios of medians. The "
        "idle figure is the fastest of several repetitions. %s "
        "Latency and rates use a real sender thread on loopback whose datagrams carry a "
        "sequence number as their elevation, so each applied pose names its datagram and its "
        "send time; the sender's clock is set one send interval fast over each rate's run, so "
        "that the phase between sends and cycles sweeps through all its values. Waits are the "
        "time spent in recvfrom. Allocations are counted by replacing malloc, calloc, realloc, "
        "the aligned allocators and operator new in this program, on the cycle's thread while "
        "inside the cycle but outside the host's XPLM calls; the counter is checked first to "
        "see an allocation made there.\n",
        static_cast<int>(costs.cycle.size()), kParseMethod);
    // These warnings leave the exit status as it is; they tell the reader that some samples may be
    // disturbed.
    if (probe.lateInjections > 0 || probe.failedInjections > 0 || rescues > 0) {
        std::printf(
            "\nWarnings: %ld injected datagrams were queued late and %ld not at all; "
            "%ld stuck cycles were freed by the watchdog.\n",
            probe.lateInjections, probe.failedInjections, rescues);
    }
    return status;
}
