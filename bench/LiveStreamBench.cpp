// The cost of a live stream's lines to pose-send's reading thread: a busy ADS-B receiver's
// SBS-1 messages of many aircraft, of which one is followed, and a GPS receiver's NMEA at 10 Hz.
// A receiver near an airport serves some 1000 to 3000 messages a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "LiveStreamReader.h"

namespace {

using posesend::LiveStreamReader;
using posesend::LiveStreamSettings;

// Messages of `aircraft` aircraft taking turns, over and over: callsigns, positions and
// velocities, one in ten of them the followed 4CA2D1's.
std::vector<std::string> SbsLines(int aircraft, int lines) {
    std::vector<std::string> result;
    for (int i = 0; i < lines; ++i) {
        int plane = i % 10 == 0 ? 0 : 1 + i % aircraft;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", plane == 0 ? 0x4CA2D1 : 0x300000 + plane);
        int millis = i * 7;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", 12 + millis / 3600000,
                      millis / 60000 % 60, millis / 1000 % 60, millis % 1000);
        int type = i % 3 == 0 ? 3 : i % 3 == 1 ? 4 : 1;
        std::string line = "MSG," + std::to_string(type) + ",1,1," + hex + ",1,2024/05/01," + time +
                           ",2024/05/01," + time + ",";
        // The runs of commas differ by type so that each message comes to 22 fields, the last four
        // being the zeros.
        if (type == 1) {
            line += "RYR" + std::to_string(plane) + ",,,,,,,,0,0,0,0";
        } else if (type == 3) {
            line += "," + std::to_string(30000 + plane) + ",,," +
                    std::to_string(53 + plane * 0.001 + i * 1e-6) + ",-6.2,,,0,0,0,0";
        } else {
            line += ",,420,275.0,,,,,0,0,0,0";
        }
        result.push_back(line);
    }
    return result;
}

std::string Sentence(const std::string& body) {
    // The XOR covers the characters between $ and *. The cast keeps a negative char from setting
    // high bits, which would need more than the two digits the buffer holds.
    unsigned sum = std::accumulate(body.begin(), body.end(), 0u, [](unsigned a, char c) {
        return a ^ static_cast<unsigned char>(c);
    });
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", sum);
    return "$" + body + "*" + checksum;
}

std::vector<std::string> NmeaLines(int fixes) {
    std::vector<std::string> result;
    for (int i = 0; i < fixes; ++i) {
        int tenths = i;
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d.%d", 12 + tenths / 36000, tenths / 600 % 60,
                      tenths / 10 % 60, tenths % 10);
        char minutes[16];
        // Two digits, a point and four decimals, so 47 and 15.6000 join to 4715.6000; each fix
        // moves the last decimal by one.
        std::snprintf(minutes, sizeof minutes, "%07.4f", 15.6 + i * 1e-4);
        result.push_back(Sentence(std::string("GNRMC,") + time + ",A,47" + minutes +
                                  ",N,01121.0000,E,52.1,0.0,010524,,,A"));
        result.push_back(Sentence(std::string("GNGGA,") + time + ",47" + minutes +
                                  ",N,01121.0000,E,1,11,0.8,610.0,M,47.0,M,,"));
    }
    return result;
}

void Read(benchmark::State& state, const std::vector<std::string>& lines,
          const std::string& aircraft) {
    std::size_t poses = 0;
    for (auto _ : state) {
        // A new reader for each pass, so no state carries over when the times start again at
        // 12:00:00; building it is part of the measured time.
        LiveStreamReader reader(LiveStreamSettings{"tcp:127.0.0.1:30003", aircraft, {}});
        for (const std::string& line : lines) {
            poses += reader.read(line).poses.size();
        }
    }
    benchmark::DoNotOptimize(poses);
    // Items are lines, so the reported rate is lines a second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

void BM_SbsOneOf300Aircraft(benchmark::State& state) {
    // Static because the library may call this function several times with different iteration
    // counts; the lines are built once, outside the timed loop.
    static const std::vector<std::string> lines = SbsLines(300, 30000);
    Read(state, lines, "4CA2D1");
}
BENCHMARK(BM_SbsOneOf300Aircraft)->Unit(benchmark::kMillisecond);

void BM_Nmea10Hz(benchmark::State& state) {
    // At 10 Hz this is 1000 seconds of stream, two sentences a fix: 20000 lines a pass.
    static const std::vector<std::string> lines = NmeaLines(10000);
    Read(state, lines, "");
}
BENCHMARK(BM_Nmea10Hz)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
