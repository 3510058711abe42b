// pose-send's number text: the datagram it writes up to 1000 times a second, and the numbers
// it reads from flight files, beside the C++ library's own std::to_chars and std::from_chars,
// which the released pose-send (GCC 10) does not have.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <vector>

#include "NumberText.h"
#include "PoseText.h"

namespace {

using posesend::Pose;

// An orbit's pose, every field with the digits a double gives it, and one at rest.
const Pose kOrbitPose{-14.036243467926479, 0,  263.13010235415598, 37.62318812281791,
                      -122.36185212903237, 300};
const Pose kRestingPose{0, 0, 298, 37.6188, -122.375, 4};

void FormatPoseText(benchmark::State& state, const Pose& pose) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(posesend::FormatPoseText(pose));
    }
}

// The datagram as written before, with the library's shortest form.
void ToCharsDatagram(benchmark::State& state, const Pose& pose) {
    for (auto _ : state) {
        char buffer[posesend::kPoseFieldCount * 25];
        char* out = buffer;
        for (int i = 0; i < posesend::kPoseFieldCount; ++i) {
            if (i > 0) {
                *out++ = ' ';
            }
            out = std::to_chars(out, buffer + sizeof buffer, posesend::PoseField(pose, i)).ptr;
        }
        benchmark::DoNotOptimize(std::string(buffer, out));
    }
}

const std::vector<std::string>& FieldTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> result;
        result.reserve(posesend::kPoseFieldCount);
        for (int i = 0; i < posesend::kPoseFieldCount; ++i) {
            result.push_back(posesend::FormatNumber(posesend::PoseField(kOrbitPose, i)));
        }
        return result;
    }();
    return texts;
}

void ReadNumber(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : FieldTexts()) {
            double value = 0;
            benchmark::DoNotOptimize(
                posesend::ReadNumber(text.data(), text.data() + text.size(), value));
            benchmark::DoNotOptimize(value);
        }
    }
}

void FromChars(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : FieldTexts()) {
            double value = 0;
            benchmark::DoNotOptimize(
                std::from_chars(text.data(), text.data() + text.size(), value));
            benchmark::DoNotOptimize(value);
        }
    }
}

}  // namespace

BENCHMARK_CAPTURE(FormatPoseText, orbit, kOrbitPose);
BENCHMARK_CAPTURE(ToCharsDatagram, orbit, kOrbitPose);
BENCHMARK_CAPTURE(FormatPoseText, resting, kRestingPose);
BENCHMARK_CAPTURE(ToCharsDatagram, resting, kRestingPose);
BENCHMARK(ReadNumber)->Name("ReadNumber/six-orbit-fields");
BENCHMARK(FromChars)->Name("FromChars/six-orbit-fields");

BENCHMARK_MAIN();
