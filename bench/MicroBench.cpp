// Micro-benchmarks of the pose path's parts: the parser beside the C library's own strtok and
// atof on the same bytes, the receive cycle while not listening, and the pose writer into the
// stand-in simulator.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BenchDatagrams.h"
#include "PoseDataRefs.h"
#include "PoseDatagram.h"
#include "PoseWriter.h"
#include "ReceiveCycle.h"
#include "Simulator.h"

namespace {

// Both readers take the text apart in place, so each iteration starts from a fresh copy, as
// each cycle starts from a freshly received buffer. The copy alone is measured too.
void CopyOnly(benchmark::State& state, const std::string& bytes) {
    char buffer[kReceiveBufferSize + 1];
    for (auto _ : state) {
        // Unterminated, as a received datagram is: the parser takes its length.
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
        std::memcpy(buffer, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
}

void Parse(benchmark::State& state, const std::string& bytes) {
    char buffer[kReceiveBufferSize + 1];
    const int length = static_cast<int>(bytes.size());
    for (auto _ : state) {
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result): as above
        std::memcpy(buffer, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(ParsePoseText(buffer, length));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
}

void CLibrary(benchmark::State& state, const std::string& bytes) {
    char buffer[kReceiveBufferSize + 1];
    for (auto _ : state) {
        std::memcpy(buffer, bytes.data(), bytes.size());
        buffer[bytes.size()] = '\0';
        benchmark::DoNotOptimize(bench::ReadWithCLibrary(buffer));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
}

void IdleCycle(benchmark::State& state) {
    ResetListening();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReceiveCycle(kCycleInterval, kCycleInterval, 1, nullptr));
    }
}

// The nine writes of one pose, into the stand-in, whose journal records each call; the journal
// is emptied now and then, outside the timing, so that it does not grow without bound.
void PoseWriter(benchmark::State& state) {
    standin::Simulator& sim = standin::Simulator::instance();
    sim.reset();
    LookUpPoseDataRefs();
    sim.clearJournal();
    long written = 0;
    for (auto _ : state) {
        SetOrientation(2.25f, -10.5f, 270.5f);
        SetPosition(37.6290, -122.3900, 350.75);
        if (++written % 1000 == 0) {
            state.PauseTiming();
            sim.clearJournal();
            state.ResumeTiming();
        }
    }
    sim.clearJournal();
}

void Register(const bench::NamedText& text) {
    const std::string& bytes = text.bytes;
    benchmark::RegisterBenchmark(("ParsePoseText/" + text.name).c_str(),
                                 [bytes](benchmark::State& state) { Parse(state, bytes); });
    benchmark::RegisterBenchmark(("CLibraryStrtokAtof/" + text.name).c_str(),
                                 [bytes](benchmark::State& state) { CLibrary(state, bytes); });
    benchmark::RegisterBenchmark(("CopyOnly/" + text.name).c_str(),
                                 [bytes](benchmark::State& state) { CopyOnly(state, bytes); });
}

}  // namespace

int main(int argc, char** argv) {
    Register(bench::TypicalDatagram());
    // The first datagram of each class; pose_path_bench reads them all.
    std::vector<std::string> kinds;
    for (const bench::NamedText& text : bench::WorstCaseDatagrams()) {
        if (std::find(kinds.begin(), kinds.end(), text.kind) == kinds.end()) {
            kinds.push_back(text.kind);
            Register(text);
        }
    }
    benchmark::RegisterBenchmark("ReceiveCycle/idle", IdleCycle);
    benchmark::RegisterBenchmark("PoseWriter/standin", PoseWriter);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
