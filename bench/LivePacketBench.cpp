// The cost of one datagram of each live format to pose-send's reading thread: its decoder
// alone, and the whole of what the UDP input does with it (the format told by content, the
// packet decoded and checked, positions and attitudes joined, MAVLink's system followed).
#include <benchmark/benchmark.h>

#include <numbers>
#include <string>
#include <vector>

#include "FgNetFdm.h"
#include "ForeFlightText.h"
#include "GpsdReport.h"
#include "LiveDatagramReader.h"
#include "LivePackets.h"
#include "MavlinkStream.h"
#include "XplanePacket.h"

namespace {

using namespace posesend;
using live_packets::Bytes;

constexpr double kRadian = std::numbers::pi / 180;

Bytes Fdm() {
    return live_packets::FgNetFdm(
        {11.35 * kRadian, 47.26 * kRadian, 600, static_cast<float>(10 * kRadian),
         static_cast<float>(5 * kRadian), static_cast<float>(250 * kRadian)});
}

// What an autopilot sends to a ground station in one datagram at 50 Hz: an attitude and a
// position (PX4 sends each in its own datagram; both are measured).
Bytes MavlinkPair(std::uint32_t time) {
    Bytes attitude = live_packets::MavlinkFrame(
        {2, 1, 1, 30, 39}, live_packets::AttitudePayload(time, 0.1F, 0.05F, 1.2F));
    Bytes position = live_packets::MavlinkFrame(
        {}, live_packets::GlobalPositionIntPayload({time, 47.26, 11.35, 600, 20, 10, 27}));
    return live_packets::Joined({attitude, position});
}

Bytes Rpos() {
    return live_packets::XplaneRpos(11.35, 47.26, 600, 5, 250, 10);
}

Bytes Data() {
    return live_packets::XplaneData(
        {{3, {120, 118}}, {17, {5, 10, 250, 248}}, {20, {47.26F, 11.35F, 1968.5F, 100}}});
}

const std::string kXgps = "XGPSSim,11.35,47.26,600.5,268.25,60.5";
const std::string kXatt = "XATTSim,270.5,4.25,-8.5";
const std::string kTpv =
    R"({"class":"TPV","device":"/dev/ttyACM0","mode":3,"time":"2025-06-01T10:20:30.500Z",)"
    R"("ept":0.005,"lat":47.260500000,"lon":11.350500000,"altHAE":652.100,"altMSL":605.300,)"
    R"("alt":605.300,"epx":2.1,"epy":2.5,"epv":4.8,"track":85.5,"speed":30.2,"climb":1.5})";

void FgNetFdmDecode(benchmark::State& state) {
    Bytes bytes = Fdm();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeFgNetFdm(bytes));
    }
}

void MavlinkDatagramDecode(benchmark::State& state) {
    Bytes bytes = MavlinkPair(1000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeMavlinkDatagram(bytes));
    }
}

void XplaneRposDecode(benchmark::State& state) {
    Bytes bytes = Rpos();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeXplaneRpos(bytes));
    }
}

void XplaneDataDecode(benchmark::State& state) {
    Bytes bytes = Data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeXplaneData(bytes));
    }
}

void ForeFlightDecode(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeForeFlight(kXgps));
        benchmark::DoNotOptimize(DecodeForeFlight(kXatt));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void GpsdTpvDecode(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadGpsdReport(kTpv));
    }
}

// The UDP input's whole work on a stream of datagrams of one format, timed 20 ms apart.
void Relayed(benchmark::State& state, const std::vector<Bytes>& datagrams) {
    LiveDatagramReader reader(LiveStreamSettings{"udp:127.0.0.1:5600", "", {}});
    double arrival = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        arrival += 0.02;
        benchmark::DoNotOptimize(reader.read(datagrams[next], arrival));
        next = (next + 1) % datagrams.size();
    }
}

std::vector<Bytes> MavlinkStreamOfPairs() {
    std::vector<Bytes> datagrams;
    for (std::uint32_t i = 0; i < 100; ++i) {
        datagrams.push_back(MavlinkPair(1000 + 20 * i));
    }
    return datagrams;
}

}  // namespace

BENCHMARK(FgNetFdmDecode);
BENCHMARK(MavlinkDatagramDecode);
BENCHMARK(XplaneRposDecode);
BENCHMARK(XplaneDataDecode);
BENCHMARK(ForeFlightDecode);
BENCHMARK(GpsdTpvDecode);
BENCHMARK_CAPTURE(Relayed, PoseText, {live_packets::FromText("10 5 250 47.26 11.35 600")});
BENCHMARK_CAPTURE(Relayed, FgNetFdm, {Fdm()});
BENCHMARK_CAPTURE(Relayed, MavlinkPair, MavlinkStreamOfPairs());
BENCHMARK_CAPTURE(Relayed, XplaneRpos, {Rpos()});
BENCHMARK_CAPTURE(Relayed, XplaneData, {Data()});
BENCHMARK_CAPTURE(Relayed, ForeFlight,
                  {live_packets::FromText(kXatt), live_packets::FromText(kXatt),
                   live_packets::FromText(kXgps)});
BENCHMARK_MAIN();
