// A seek while a replay plays, as a key asks for it: the clock jumps and the next datagram's
// pose is interpolated at the new instant, in a 10-hour log of a fix a second and in a
// million-fix file of 20 fixes a second.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "PoseTicks.h"
#include "ReplayKeys.h"
#include "Timeline.h"

namespace posesend {
namespace {

std::shared_ptr<const Timeline> Flight(int fixes, double interval) {
    Recording recording;
    recording.poses.reserve(static_cast<std::size_t>(fixes));
    recording.times.reserve(static_cast<std::size_t>(fixes));
    for (int i = 0; i < fixes; ++i) {
        double t = i * interval;
        recording.times.push_back(t);
        recording.poses.push_back({0, 0, t * 0.01, 47 + t * 1e-5, 11 + t * 1e-5, 500 + t * 0.1});
    }
    recording.hasRoll = recording.hasPitch = recording.hasHeading = true;
    return std::make_shared<const Timeline>(std::move(recording), interval);
}

// One tick with a key: the seek and the pose at the new instant.
void SeekAndPose(benchmark::State& state, const std::shared_ptr<const Timeline>& timeline) {
    PoseTicks ticks(PoseSource::replay(timeline, {}), false);
    std::vector<ReplayKey> next;
    ticks.steerWith([&next] { return std::exchange(next, {}); });
    ticks.begin(0);
    double now = 0;
    bool forward = true;
    for (auto _ : state) {
        next = {forward ? ReplayKey::forward60 : ReplayKey::back10};
        forward = !forward;
        now += 0.001;
        benchmark::DoNotOptimize(ticks.tick(0, now));
    }
}

void BM_SeekInATenHourLog(benchmark::State& state) {
    static const auto timeline = Flight(36000, 1);
    SeekAndPose(state, timeline);
}
BENCHMARK(BM_SeekInATenHourLog);

void BM_SeekInAMillionFixFile(benchmark::State& state) {
    static const auto timeline = Flight(1000000, 0.05);
    SeekAndPose(state, timeline);
}
BENCHMARK(BM_SeekInAMillionFixFile);

// The same tick asking for keys and finding none, and not asking: what reading keys costs at
// 1000 datagrams a second.
void BM_TickWithoutAKey(benchmark::State& state) {
    static const auto timeline = Flight(1000000, 0.05);
    PoseTicks ticks(PoseSource::replay(timeline, {}), false);
    ticks.steerWith([] { return std::vector<ReplayKey>{}; });
    ticks.begin(0);
    double now = 0;
    for (auto _ : state) {
        now += 0.001;
        benchmark::DoNotOptimize(ticks.tick(0, now));
    }
}
BENCHMARK(BM_TickWithoutAKey);

void BM_TickWithoutKeys(benchmark::State& state) {
    static const auto timeline = Flight(1000000, 0.05);
    PoseTicks ticks(PoseSource::replay(timeline, {}), false);
    ticks.begin(0);
    double now = 0;
    for (auto _ : state) {
        now += 0.001;
        benchmark::DoNotOptimize(ticks.tick(0, now));
    }
}
BENCHMARK(BM_TickWithoutKeys);

}  // namespace
}  // namespace posesend

BENCHMARK_MAIN();
