// End-to-end benchmark of the pose path: the plug-in's own code (linked from its static
// libraries, registered with the stand-in simulator as the plug-in registers it), real UDP
// datagrams on loopback, and the stand-in's frames. Prints one markdown table with each goal,
// its measured figure and MET or MISSED.
//
//   pose_path_bench [--cost-cycles=N] [--latency-cycles=N] [--rate-seconds=S] [--parser-only]
//
// Exits with 1 when a goal is missed or could not be measured, so that a run can gate a build.
// --parser-only measures the parser alone and judges its goals only.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchDatagrams.h"
#include "HookedCalls.h"
#include "PoseDataRefs.h"
#include "PoseDatagram.h"
#include "PoseStream.h"
#include "PoseWriter.h"
#include "PrivateNetwork.h"
#include "ReceiveCycle.h"
#include "Simulator.h"
#include "XplmApi.h"

namespace {

using hooks::NowNs;
using hooks::probe;

constexpr double kCycleSeconds = 0.05;
constexpr std::int64_t kCycleNs = 50'000'000;
constexpr std::int64_t kStuckCycleNs = 2'000'000'000;
constexpr int kRates[] = {20, 50, 100, 200, 500, 1000};
constexpr int kDefaultRate = 1000;  // what the sender tool sends at unless told otherwise

struct Options {
    int costCycles = 20000;
    int latencyCycles = 2000;
    double rateSeconds = 5;
    bool parserOnly = false;
};

constexpr double kTypicalParseGoal = 0.30;  // of strtok + atof
constexpr double kCycleCostGoal = 1.10;     // of the bare system calls

// --- Statistics ----------------------------------------------------------------------------

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double Median(const std::vector<double>& values) {
    return Percentile(values, 0.5);
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) {
        sum += value;
    }
    return values.empty() ? NAN : sum / static_cast<double>(values.size());
}

double Max(const std::vector<double>& values) {
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string Micros(double ns) {
    return Format("%.2f µs", ns / 1000.0);
}
std::string Millis(double ns) {
    return Format("%.3f ms", ns / 1e6);
}

// Fastest of several repetitions: for code that does the same work every time, the least
// disturbed run is the truest.
template <class Body>
double NsPerCall(Body&& body, long calls, int repetitions) {
    double best = INFINITY;
    for (int r = 0; r < repetitions; ++r) {
        const std::int64_t start = NowNs();
        for (long i = 0; i < calls; ++i) {
            body();
        }
        best = std::min(best, static_cast<double>(NowNs() - start) / static_cast<double>(calls));
    }
    return best;
}

// --- Machine -------------------------------------------------------------------------------

std::string CpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown CPU";
}

std::string Machine() {
    utsname name{};
    uname(&name);
    return Format("%s, %u cores, %s %s", CpuModel().c_str(), std::thread::hardware_concurrency(),
                  name.sysname, name.release);
}

// --- Senders -------------------------------------------------------------------------------

sockaddr_in PosePortOnLoopback() {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(kPosePort);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return target;
}

// Each datagram carries its sequence number as its elevation, so that the pose a cycle applied
// tells which datagram it came from, and so when that one was sent.
int PoseText(char* text, std::size_t size, long sequence) {
    return std::snprintf(text, size, "-10.5123 2.2543 270.5123 37.62901234 -122.39001234 %ld",
                         sequence);
}

class SendLog {
  public:
    explicit SendLog(std::size_t capacity) : times_(capacity) {}
    std::size_t capacity() const { return times_.size(); }
    void record(long sequence, std::int64_t ns) {
        times_[static_cast<std::size_t>(sequence)].store(ns, std::memory_order_release);
    }
    // 0 when that sequence number was never sent.
    std::int64_t sentAt(long sequence) const {
        if (sequence < 0 || static_cast<std::size_t>(sequence) >= times_.size()) {
            return 0;
        }
        return times_[static_cast<std::size_t>(sequence)].load(std::memory_order_acquire);
    }

  private:
    std::vector<std::atomic<std::int64_t>> times_;
};

// Sends numbered poses to the pose port at a fixed rate from a thread of its own, on its own
// schedule, as an outside sender does. Stops by itself after `maxSeconds` or when the log is
// full.
class RateSender {
  public:
    RateSender(double rate, double maxSeconds, SendLog& log, long firstSequence)
        : log_(log),
          periodNs_(static_cast<std::int64_t>(1e9 / rate)),
          maxNs_(static_cast<std::int64_t>(maxSeconds * 1e9)),
          next_(firstSequence),
          thread_([this] { run(); }) {}
    ~RateSender() { stop(); }
    RateSender(const RateSender&) = delete;
    RateSender& operator=(const RateSender&) = delete;

    void stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    long sent() const { return sent_.load(); }
    std::int64_t firstNs() const { return first_.load(); }
    std::int64_t lastNs() const { return last_.load(); }

  private:
    void run() {
        const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (descriptor < 0) {
            return;
        }
        const sockaddr_in target = PosePortOnLoopback();
        char text[128];
        const std::int64_t start = NowNs();
        std::int64_t due = start;
        while (!stopping_ && due - start < maxNs_ &&
               static_cast<std::size_t>(next_) < log_.capacity()) {
            timespec wake{static_cast<time_t>(due / 1000000000),
                          static_cast<long>(due % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
            }
            const int length = PoseText(text, sizeof text, next_);
            const std::int64_t now = NowNs();
            log_.record(next_, now);
            ::sendto(descriptor, text, static_cast<std::size_t>(length), 0,
                     reinterpret_cast<const sockaddr*>(&target), sizeof target);
            if (sent_ == 0) {
                first_ = now;
            }
            last_ = now;
            ++sent_;
            ++next_;
            due += periodNs_;
        }
        ::close(descriptor);
    }

    SendLog& log_;
    const std::int64_t periodNs_;
    const std::int64_t maxNs_;
    long next_;
    std::atomic<bool> stopping_{false};
    std::atomic<long> sent_{0};
    std::atomic<std::int64_t> first_{0};
    std::atomic<std::int64_t> last_{0};
    std::thread thread_;
};

// A cycle blocks until a datagram comes. Should one not come (a fault in the benchmark), this
// sends one that carries no pose, so that the run goes on and the fault shows in the table.
class Watchdog {
  public:
    Watchdog() : thread_([this] { run(); }) {}
    ~Watchdog() {
        stopping_ = true;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void cycleStarted(std::int64_t ns) { cycleStart_.store(ns); }
    void cycleEnded() { cycleStart_.store(0); }
    long rescues() const { return rescues_.load(); }

  private:
    void run() {
        const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in target = PosePortOnLoopback();
        while (!stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::int64_t start = cycleStart_.load();
            if (start != 0 && NowNs() - start > kStuckCycleNs) {
                static const char kNoPose[] = "rescue";
                ::sendto(descriptor, kNoPose, sizeof kNoPose - 1, 0,
                         reinterpret_cast<const sockaddr*>(&target), sizeof target);
                ++rescues_;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        }
        ::close(descriptor);
    }

    std::atomic<bool> stopping_{false};
    std::atomic<std::int64_t> cycleStart_{0};
    std::atomic<long> rescues_{0};
    std::thread thread_;
};

// --- The cycle in the stand-in -------------------------------------------------------------

struct CycleRecord {
    std::int64_t startNs = 0;
    std::int64_t costNs = 0;      // time in the cycle, injected sends taken out
    std::int64_t receiveNs = -1;  // time in recvfrom, its wait included; -1 for none
    bool applied = false;
    double elevation = 0;  // of the applied pose
    std::int64_t writtenNs = 0;
};

CycleRecord lastCycle;
long cyclesRun = 0;
long countedSince = 0;  // allocations are counted from this cycle on, after a warm-up
Watchdog* watchdog = nullptr;

// Registered with the stand-in in place of ReceiveCycle, which it calls unchanged.
float TimedCycle(float sinceLastCall, float sinceLastLoop, int counter, void* reference) {
    CycleRecord record;
    const std::int64_t injectedBefore = probe.injectNs;
    const long writesBefore = probe.poseWrites;
    probe.lastReceiveNs = -1;
    record.startNs = NowNs();
    watchdog->cycleStarted(record.startNs);
    hooks::EnterCycle();
    const float next = ReceiveCycle(sinceLastCall, sinceLastLoop, counter, reference);
    hooks::LeaveCycle();
    const std::int64_t end = NowNs();
    watchdog->cycleEnded();
    record.costNs = end - record.startNs - (probe.injectNs - injectedBefore);
    record.receiveNs = probe.lastReceiveNs;
    record.applied = probe.poseWrites != writesBefore;
    record.elevation = probe.lastElevation;
    record.writtenNs = probe.lastWriteNs;
    lastCycle = record;
    ++cyclesRun;
    return next;
}

class StandinPlugin {
  public:
    StandinPlugin() : sim_(standin::Simulator::instance()) {
        sim_.reset();
        // What StartPoseStream does, with the cycle wrapped for timing.
        ResetListening();
        LookUpPoseDataRefs();
        hotKey_ = XPLMRegisterHotKey(kVirtualKeyF5, kKeyDownFlag, kListenHotKeyDescription,
                                     ToggleListening, nullptr);
        XPLMRegisterFlightLoopCallback(TimedCycle, kCycleInterval, nullptr);
    }
    ~StandinPlugin() {
        if (IsListening()) {
            sim_.pressKey(kVirtualKeyF5);
        }
        XPLMUnregisterFlightLoopCallback(TimedCycle, nullptr);
        XPLMUnregisterHotKey(hotKey_);
    }
    StandinPlugin(const StandinPlugin&) = delete;
    StandinPlugin& operator=(const StandinPlugin&) = delete;

    void listen() {
        if (!IsListening()) {
            sim_.pressKey(kVirtualKeyF5);
        }
    }
    // One frame of kCycleSeconds; true when the cycle ran in it.
    bool frame() {
        const long before = cyclesRun;
        sim_.runFrame(kCycleSeconds);
        // The journal keeps every call; it is emptied outside the cycle so that it stays small.
        sim_.clearJournal();
        return cyclesRun != before;
    }
    standin::Simulator& sim() { return sim_; }

  private:
    standin::Simulator& sim_;
    HotKeyId hotKey_ = nullptr;
};

// --- Figures -------------------------------------------------------------------------------

struct ParseFigure {
    bench::NamedText text;
    double parserNs = 0;    // median of the blocks, the copy of the bytes taken out
    double cLibraryNs = 0;  // the same
    double ratio = 0;       // median of the blocks' ratios
};

struct StepFigures {
    std::vector<double> socket, bind, option, receive, close;
};

struct CostFigures {
    std::vector<double> cycle, bare, persistent, writes;
    std::vector<double> blockRatios;  // each block's median cycle over its median bare calls
    StepFigures steps;
    long cycles = 0;
    long pluginAllocations = 0;
    long hostAllocations = 0;
    long operatorNew = 0;
};

struct RateFigure {
    int rate = 0;
    double sentPerSecond = 0;
    double appliedPerSecond = 0;
    long cycles = 0;
    long applied = 0;
    std::vector<double> waitNs;
    std::vector<double> ageNs;
};

struct LatencyFigure {
    std::vector<double> latencyNs;
    long cycles = 0;
};

double IdleCycleNs() {
    ResetListening();
    return NsPerCall([] { benchmark::DoNotOptimize(ReceiveCycle(kCycleInterval, 0, 1, nullptr)); },
                     10'000'000, 25);
}

// Interleaved blocks, parser and C library by turns, each block also timing the copy of the
// bytes that both need (the C library takes the text apart in place) and taking it out: a
// disturbance of the machine falls on both alike, and the medians leave the disturbed blocks out.
ParseFigure MeasureParse(const bench::NamedText& text) {
    char buffer[kReceiveBufferSize + 1];
    const std::string& bytes = text.bytes;
    const int length = static_cast<int>(bytes.size());
    const long calls = bytes.size() > 200 ? 300 : 30000;
    constexpr int kBlocks = 15;
    const auto copy = [&] {
        std::memcpy(buffer, bytes.data(), bytes.size());
        buffer[bytes.size()] = '\0';
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    };
    const auto parser = [&] {
        std::memcpy(buffer, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(ParsePoseText(buffer, length));
    };
    const auto cLibrary = [&] {
        std::memcpy(buffer, bytes.data(), bytes.size());
        buffer[bytes.size()] = '\0';
        benchmark::DoNotOptimize(bench::ReadWithCLibrary(buffer));
    };
    std::vector<double> parserNs, cLibraryNs, ratios;
    for (int block = -1; block < kBlocks; ++block) {  // block -1 warms up
        const double copyNs = NsPerCall(copy, calls, 1);
        double p = 0;
        double c = 0;
        if (block % 2 == 0) {
            p = NsPerCall(parser, calls, 1);
            c = NsPerCall(cLibrary, calls, 1);
        } else {
            c = NsPerCall(cLibrary, calls, 1);
            p = NsPerCall(parser, calls, 1);
        }
        if (block >= 0) {
            parserNs.push_back(p - copyNs);
            cLibraryNs.push_back(c - copyNs);
            ratios.push_back((p - copyNs) / (c - copyNs));
        }
    }
    return {text, Median(parserNs), Median(cLibraryNs), Median(ratios)};
}

// The cycle's floor: the same steps as bare system calls, written here.
std::int64_t BareCycle(char* buffer) {
    const std::int64_t injectedBefore = probe.injectNs;
    const std::int64_t start = NowNs();
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kPosePort);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(descriptor, reinterpret_cast<const sockaddr*>(&any), sizeof any);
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
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(kPosePort);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        const std::int64_t injectedBefore = probe.injectNs;
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&any), sizeof any);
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

CostFigures MeasureCosts(StandinPlugin& plugin, int samples) {
    CostFigures figures;
    char text[128];
    const int length = PoseText(text, sizeof text, 0);
    probe.injector = ::socket(AF_INET, SOCK_DGRAM, 0);
    probe.injectPayload = text;
    probe.injectLength = static_cast<std::size_t>(length);
    probe.injectPort = kPosePort;
    probe.injectOnBind = true;

    char buffer[kReceiveBufferSize + 1];
    plugin.listen();

    auto persistentSample = [&](int descriptor) {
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
    const int blocks = std::max(1, samples / kBlock);
    const long pluginBefore = probe.pluginAllocations;
    const long hostBefore = probe.hostAllocations;
    const long newBefore = probe.operatorNewCalls;
    // The first block of each kind warms up and is not kept.
    for (int block = 0; block <= blocks; ++block) {
        const bool keep = block > 0;
        if (block == 1) {
            figures.cycles = 0;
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
            if (plugin.frame() && keep) {
                blockCycle.push_back(static_cast<double>(lastCycle.costNs));
                ++figures.cycles;
            }
        }
        probe.stubHost = false;
        for (int i = 0; i < kBlock; ++i) {
            const std::int64_t ns = BareCycle(buffer);
            if (keep) {
                blockBare.push_back(static_cast<double>(ns));
            }
        }
        if (keep && !blockCycle.empty()) {
            figures.blockRatios.push_back(Median(blockCycle) / Median(blockBare));
            figures.cycle.insert(figures.cycle.end(), blockCycle.begin(), blockCycle.end());
            figures.bare.insert(figures.bare.end(), blockBare.begin(), blockBare.end());
        }
        {
            const int descriptor = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
            sockaddr_in any{};
            any.sin_family = AF_INET;
            any.sin_port = htons(kPosePort);
            any.sin_addr.s_addr = htonl(INADDR_ANY);
            probe.injectOnBind = false;
            ::bind(descriptor, reinterpret_cast<const sockaddr*>(&any), sizeof any);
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
    figures.steps = MeasureSteps(buffer, std::min(samples, 5000));
    figures.pluginAllocations = probe.pluginAllocations - pluginBefore;
    figures.hostAllocations = probe.hostAllocations - hostBefore;
    figures.operatorNew = probe.operatorNewCalls - newBefore;
    probe.injectOnBind = false;
    ::close(probe.injector);
    probe.injector = -1;
    return figures;
}

// Cycles one after another, as fast as the datagrams come, with the sender at its default rate:
// the time from a datagram's send to the last write of its pose.
LatencyFigure MeasureLatency(StandinPlugin& plugin, int cycles) {
    LatencyFigure figure;
    SendLog log(static_cast<std::size_t>(cycles) * 3 + 10000);
    plugin.listen();
    RateSender sender(kDefaultRate, 3.0 * cycles / kDefaultRate + 5, log, 1);
    for (int i = 0; i < cycles; ++i) {
        if (!plugin.frame()) {
            continue;
        }
        ++figure.cycles;
        const CycleRecord& record = lastCycle;
        const std::int64_t sent = log.sentAt(std::lround(record.elevation));
        if (record.applied && sent != 0) {
            figure.latencyNs.push_back(static_cast<double>(record.writtenNs - sent));
        }
    }
    sender.stop();
    return figure;
}

// The cycle every 0.05 s, as the host calls it: each call starts 0.05 s after the previous one
// started, or at once when that one took longer.
RateFigure MeasureRate(StandinPlugin& plugin, int rate, double seconds) {
    RateFigure figure;
    figure.rate = rate;
    SendLog log(static_cast<std::size_t>(rate * (seconds + 3)) + 100);
    plugin.listen();
    // Two clocks never agree exactly; the sender's runs one send interval fast over the run, so
    // that the phase between sends and cycles sweeps once through all its values instead of
    // staying wherever it happened to start.
    const double senderRate = rate * (1.0 + 1.0 / (rate * seconds));
    RateSender sender(senderRate, seconds + 2, log, 1);
    while (sender.sent() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::int64_t end = NowNs() + static_cast<std::int64_t>(seconds * 1e9);
    std::int64_t nextStart = NowNs();
    std::int64_t firstApplied = 0;
    std::int64_t lastApplied = 0;
    while (nextStart < end) {
        const std::int64_t now = NowNs();
        if (nextStart > now) {
            timespec wake{static_cast<time_t>(nextStart / 1000000000),
                          static_cast<long>(nextStart % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
            }
        }
        if (!plugin.frame()) {
            continue;
        }
        const CycleRecord& record = lastCycle;
        nextStart = record.startNs + kCycleNs;
        ++figure.cycles;
        if (record.receiveNs >= 0) {
            figure.waitNs.push_back(static_cast<double>(record.receiveNs));
        }
        const std::int64_t sent = log.sentAt(std::lround(record.elevation));
        if (record.applied && sent != 0) {
            ++figure.applied;
            figure.ageNs.push_back(static_cast<double>(record.writtenNs - sent));
            if (firstApplied == 0) {
                firstApplied = record.writtenNs;
            }
            lastApplied = record.writtenNs;
        }
    }
    sender.stop();
    if (figure.applied > 1) {
        figure.appliedPerSecond = static_cast<double>(figure.applied - 1) /
                                  (static_cast<double>(lastApplied - firstApplied) / 1e9);
    }
    if (sender.sent() > 1) {
        figure.sentPerSecond = static_cast<double>(sender.sent() - 1) /
                               (static_cast<double>(sender.lastNs() - sender.firstNs()) / 1e9);
    }
    return figure;
}

// --- Output --------------------------------------------------------------------------------

enum class Verdict { Met, Missed, Unmeasured };

// A figure whose instrument did not work is never judged met.
Verdict Judge(bool measured, bool met) {
    if (!measured) {
        return Verdict::Unmeasured;
    }
    return met ? Verdict::Met : Verdict::Missed;
}

struct GoalRow {
    std::string goal;
    std::string measured;
    Verdict verdict;
};

const char* VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::Met:
            return "**MET**";
        case Verdict::Missed:
            return "**MISSED**";
        case Verdict::Unmeasured:
            return "**UNMEASURED**";
    }
    return "";
}

// Prints the goals; returns the exit status: 0 only when every goal is met.
int PrintGoals(const std::vector<GoalRow>& goals) {
    std::printf("### Goals\n\n| Goal | Measured | |\n|---|---|---|\n");
    bool allMet = true;
    for (const GoalRow& row : goals) {
        std::printf("| %s | %s | %s |\n", row.goal.c_str(), row.measured.c_str(),
                    VerdictText(row.verdict));
        allMet = allMet && row.verdict == Verdict::Met;
    }
    std::printf("\n%s\n\n", allMet ? "All goals met." : "**Not every goal is met.**");
    return allMet ? 0 : 1;
}

struct ParseSummary {
    const ParseFigure* typical = nullptr;
    const ParseFigure* slowest = nullptr;
};

// The slowest case of each class, then every case.
ParseSummary PrintParses(const std::vector<ParseFigure>& parses) {
    ParseSummary summary;
    summary.typical = &parses.front();
    std::vector<std::string> kinds;
    for (const ParseFigure& parse : parses) {
        if (std::find(kinds.begin(), kinds.end(), parse.text.kind) == kinds.end()) {
            kinds.push_back(parse.text.kind);
        }
        if (&parse != summary.typical &&
            (summary.slowest == nullptr || parse.ratio > summary.slowest->ratio)) {
            summary.slowest = &parse;
        }
    }
    std::printf(
        "### The parser against strtok + atof, slowest case of each class\n\n"
        "| Class | Cases | Slowest case | Bytes | ParsePoseText | strtok + atof | Ratio |\n"
        "|---|---|---|---|---|---|---|\n");
    for (const std::string& kind : kinds) {
        const ParseFigure* slowest = nullptr;
        int count = 0;
        for (const ParseFigure& parse : parses) {
            if (parse.text.kind == kind) {
                ++count;
                if (slowest == nullptr || parse.ratio > slowest->ratio) {
                    slowest = &parse;
                }
            }
        }
        std::printf("| %s | %d | %s (%s) | %zu | %.0f ns | %.0f ns | %.2f× |\n", kind.c_str(),
                    count, slowest->text.name.c_str(), slowest->text.what.c_str(),
                    slowest->text.bytes.size(), slowest->parserNs, slowest->cLibraryNs,
                    slowest->ratio);
    }
    std::printf(
        "\n<details><summary>Every case</summary>\n\n"
        "| Case | Bytes | ParsePoseText | strtok + atof | Ratio |\n|---|---|---|---|---|\n");
    for (const ParseFigure& parse : parses) {
        std::printf("| %s | %zu | %.0f ns | %.0f ns | %.2f× |\n", parse.text.name.c_str(),
                    parse.text.bytes.size(), parse.parserNs, parse.cLibraryNs, parse.ratio);
    }
    std::printf("\n</details>\n\n");
    return summary;
}

void AddParseGoals(std::vector<GoalRow>& goals, const ParseSummary& summary) {
    goals.push_back(
        {"Every datagram of up to 4096 bytes parses no slower than strtok + atof",
         Format("slowest %.2f× (%s)", summary.slowest->ratio, summary.slowest->text.name.c_str()),
         Judge(true, summary.slowest->ratio <= 1.0)});
    goals.push_back({Format("Typical datagram at %.2f× strtok + atof or better", kTypicalParseGoal),
                     Format("%.2f× (%.0f ns against %.0f ns)", summary.typical->ratio,
                            summary.typical->parserNs, summary.typical->cLibraryNs),
                     Judge(true, summary.typical->ratio <= kTypicalParseGoal)});
}

constexpr const char* kParseMethod =
    "Parser figures: each datagram is read in 15 interleaved blocks (after one for warm-up), "
    "the parser and strtok + atof taking turns at going first; each block also times the copy "
    "of the bytes into the buffer, which both readers need, and takes it out of both. A figure "
    "is the median of its blocks, a ratio the median of the blocks' ratios.";

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&](const char* name) -> const char* {
            const std::string prefix = std::string(name) + "=";
            return argument.rfind(prefix, 0) == 0 ? argv[i] + prefix.size() : nullptr;
        };
        if (const char* v = value("--cost-cycles")) {
            options.costCycles = std::max(500, std::atoi(v));
        } else if (const char* v = value("--latency-cycles")) {
            options.latencyCycles = std::max(100, std::atoi(v));
        } else if (const char* v = value("--rate-seconds")) {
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
    std::fprintf(stderr, "pose_path_bench: %s\n", network.c_str());

    std::fprintf(stderr, "pose_path_bench: idle cycle and parser...\n");
    const double idleNs = IdleCycleNs();
    std::vector<ParseFigure> parses;
    parses.push_back(MeasureParse(bench::TypicalDatagram()));
    for (const bench::NamedText& text : bench::WorstCaseDatagrams()) {
        parses.push_back(MeasureParse(text));
    }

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
    int* probeBlock = new int(1);
    benchmark::DoNotOptimize(probeBlock);
    delete probeBlock;
    void* probeMalloc = std::malloc(16);
    benchmark::DoNotOptimize(probeMalloc);
    std::free(probeMalloc);
    hooks::LeaveCycle();
    const bool countingWorks = probe.pluginAllocations == 2 && probe.operatorNewCalls == 1;
    probe.pluginAllocations = 0;
    probe.operatorNewCalls = 0;

    Watchdog guard;
    watchdog = &guard;
    StandinPlugin plugin;

    std::fprintf(stderr, "pose_path_bench: cost of a listening cycle (%d cycles of each kind)...\n",
                 options.costCycles);
    const CostFigures costs = MeasureCosts(plugin, options.costCycles);
    std::fprintf(stderr, "pose_path_bench: latency (%d cycles at %d Hz)...\n",
                 options.latencyCycles, kDefaultRate);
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
    const long allCycles = cyclesRun - countedSince;
    const long rescues = guard.rescues();

    // --- The table ---
    const double cycleNs = Median(costs.cycle);
    const double bareNs = Median(costs.bare);
    const double persistentNs = Median(costs.persistent);
    const double writesNs = Median(costs.writes);
    const double cycleRatio = Median(costs.blockRatios);
    const RateFigure* defaultRate = nullptr;
    for (const RateFigure& figure : rates) {
        if (figure.rate == kDefaultRate) {
            defaultRate = &figure;
        }
    }

    std::printf("## Pose path benchmark\n\n");
    std::printf("Machine: %s.  \n%s%s.\n\n", Machine().c_str(),
                network.rfind("network: ", 0) == 0 ? "Network: " : "",
                network.rfind("network: ", 0) == 0 ? network.c_str() + 9 : network.c_str());

    std::printf("| Measure | Figure | Beside |\n|---|---|---|\n");
    std::printf("| Receive cycle while not listening | %.2f ns | |\n", idleNs);
    std::printf(
        "| Listening cycle beyond its wait, the host's calls as stubs: socket, bind, option, "
        "receive, parse, close, nine writes (median; p99) | %s; %s | |\n",
        Micros(cycleNs).c_str(), Micros(Percentile(costs.cycle, 0.99)).c_str());
    std::printf(
        "| The same steps as bare system calls: socket, bind, option, receive, close "
        "(median; p99) | %s; %s | cycle / bare: %.2f× (median of %zu blocks' ratios) |\n",
        Micros(bareNs).c_str(), Micros(Percentile(costs.bare, 0.99)).c_str(), cycleRatio,
        costs.blockRatios.size());
    std::printf(
        "| Receive and parse on one persistent socket (median; p99) | %s; %s | cycle / "
        "persistent: %.1f× |\n",
        Micros(persistentNs).c_str(), Micros(Percentile(costs.persistent, 0.99)).c_str(),
        cycleNs / persistentNs);
    std::printf(
        "| The nine writes into the stand-in itself, its journal included (median) | %s | "
        "|\n",
        Micros(writesNs).c_str());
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
    const ParseSummary parseSummary = PrintParses(parses);

    std::printf("### Sending rate against the 0.05 s cycle (%.0f s each)\n\n", options.rateSeconds);
    std::printf(
        "| Sender rate | Sent per s | Poses applied per s | Thread waits per cycle: "
        "mean; p99; max | Age of the applied pose at its last write: median; p99 |\n"
        "|---|---|---|---|---|\n");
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

    const bool hooksLive = probe.binds > 0 && probe.receives > 0 && probe.hostCalls > 0;
    if (!countingWorks || !hooksLive) {
        std::printf(
            "**The instruments did not work** (allocation counter %s, call hooks %s): "
            "the figures that depend on them mean nothing.\n\n",
            countingWorks ? "working" : "NOT counting", hooksLive ? "working" : "NOT reached");
    }

    std::vector<GoalRow> goals;
    goals.push_back({"Idle cycle under 5 ns", Format("%.2f ns", idleNs), Judge(true, idleNs < 5)});
    goals.push_back(
        {Format("Listening cycle's own cost, the host's calls as stubs, within %.2f× the bare "
                "system calls (median of interleaved blocks)",
                kCycleCostGoal),
         Format("%.2f× (%s against %s; a persistent socket's receive and parse: %s)", cycleRatio,
                Micros(cycleNs).c_str(), Micros(bareNs).c_str(), Micros(persistentNs).c_str()),
         Judge(hooksLive && !costs.blockRatios.empty(), cycleRatio <= kCycleCostGoal)});
    AddParseGoals(goals, parseSummary);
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
    const int status = PrintGoals(goals);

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
    if (probe.lateInjections > 0 || probe.failedInjections > 0 || rescues > 0) {
        std::printf(
            "\nWarnings: %ld injected datagrams were queued late and %ld not at all; "
            "%ld stuck cycles were freed by the watchdog.\n",
            probe.lateInjections, probe.failedInjections, rescues);
    }
    return status;
}
