// A slow sender relayed by pose-send --live, beside the same sender sending to the plug-in
// directly: the real Corvial.xpl listening in the stand-in simulator, one 0.05 s cycle after
// another as the host calls them, a source of numbered poses on loopback (20 Hz in the
// plug-in's text by default; X-Plane's RPOS or MAVLink, at a rate of their own, to the relay).
// Prints one markdown table and exits non-zero when a goal is missed or could not be measured.
//
//   live_relay_bench CORVIAL.xpl POSE_SEND [SECONDS [text|rpos|mavlink [HZ]]]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LivePackets.h"
#include "PoseSender.h"
#include "PrivateNetwork.h"
#include "Simulator.h"
#include "Watchdog.h"

extern char** environ;

namespace {

constexpr std::uint16_t kPosePort = 49003;
constexpr std::uint16_t kRelayPort = 49004;
constexpr double kCycleSeconds = 0.05;
constexpr std::int64_t kCycleNs = 50'000'000;
constexpr double kDefaultSourceRate = 20;
constexpr double kWarmUpSeconds = 2;  // the relay's delay settles on the source's rate

// The goals.
constexpr double kMaxMeanWaitMs = 1;
constexpr double kMaxAgeOverDelayMs = 2;
constexpr double kMinAppliedPerSecond = 19;
constexpr double kMaxCpuShare = 0.05;

std::int64_t NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void SleepUntilNs(std::int64_t due) {
    timespec wake{static_cast<time_t>(due / 1'000'000'000), static_cast<long>(due % 1'000'000'000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) {
        sum += value;
    }
    return values.empty() ? NAN : sum / static_cast<double>(values.size());
}

// What the source sends: the plug-in's text, X-Plane's RPOS, or an autopilot's MAVLink (an
// ATTITUDE and a GLOBAL_POSITION_INT a datagram, stamped by time_boot_ms).
enum class SourceFormat { text, rpos, mavlink };

// Pose `number` in `format`, numbered in its elevation (metres).
std::string NumberedPose(SourceFormat format, std::size_t number, double rate) {
    constexpr double kRadian = 3.14159265358979323846 / 180;
    if (format == SourceFormat::text) {
        char pose[128];
        int length = std::snprintf(pose, sizeof pose,
                                   "-10.5 2.25 270.5 37.62901234 -122.39001234 %zu", number);
        return {pose, static_cast<std::size_t>(length)};
    }
    live_packets::Bytes bytes;
    auto elevation = static_cast<double>(number);
    if (format == SourceFormat::rpos) {
        bytes =
            live_packets::XplaneRpos(-122.39001234, 37.62901234, elevation, 2.25F, 270.5F, -10.5F);
    } else {
        auto time = static_cast<std::uint32_t>(elevation * 1000 / rate);
        bytes = live_packets::Joined(
            {live_packets::MavlinkFrame(
                 {2, 1, 1, 30, 39},
                 live_packets::AttitudePayload(time, static_cast<float>(-10.5 * kRadian),
                                               static_cast<float>(2.25 * kRadian),
                                               static_cast<float>((270.5 - 360) * kRadian))),
             live_packets::MavlinkFrame(
                 {}, live_packets::GlobalPositionIntPayload(
                         {time, 37.62901234, -122.39001234, elevation, 0, 0, -1}))});
    }
    return std::string(live_packets::AsText(bytes));
}

// The source: poses numbered in their elevation, and when each left.
class NumberedSource {
  public:
    NumberedSource(std::uint16_t port, double seconds, SourceFormat format, double sourceRate)
        : sent_(static_cast<std::size_t>(sourceRate * (seconds + 10)) + 10) {
        PoseSender::Pace pace;
        // One send interval fast over the run, so that the phase between sends and cycles
        // sweeps once through all its values instead of staying where it started.
        double rate = sourceRate * (1.0 + 1.0 / (sourceRate * seconds));
        pace.interval = std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / rate));
        pace.steady = true;
        pace.limit = std::chrono::nanoseconds(static_cast<std::int64_t>((seconds + 5) * 1e9));
        sender_ = std::make_unique<PoseSender>(
            // MAVLink's time_boot_ms follows the rate it is really sent at.
            [this, format, rate](std::uint64_t sequence, std::string& text) {
                auto number = static_cast<std::size_t>(sequence) + 1;
                if (number >= sent_.size()) {
                    return false;
                }
                text = NumberedPose(format, number, rate);
                sent_[number].store(NowNs(), std::memory_order_release);
                return true;
            },
            port, pace);
    }
    void stop() { sender_->stop(); }
    long count() const { return sender_->sent(); }

    // When the pose of `elevation` was the source's: between two numbered poses, the instant
    // that far between their sends. 0 when it cannot be told.
    std::int64_t instantOf(double elevation) const {
        double whole = std::floor(elevation);
        if (!(whole >= 1) || whole + 1 >= static_cast<double>(sent_.size())) {
            return 0;
        }
        auto index = static_cast<std::size_t>(whole);
        std::int64_t at = sent_[index].load(std::memory_order_acquire);
        double fraction = elevation - whole;
        if (at == 0) {
            return 0;
        }
        if (fraction == 0) {
            return at;
        }
        std::int64_t next = sent_[index + 1].load(std::memory_order_acquire);
        if (next == 0) {
            return 0;
        }
        return at + static_cast<std::int64_t>(fraction * static_cast<double>(next - at));
    }

  private:
    std::vector<std::atomic<std::int64_t>> sent_;
    std::unique_ptr<PoseSender> sender_;
};

struct Figures {
    long cycles = 0;
    long applied = 0;
    double appliedPerSecond = 0;
    std::vector<double> waitMs;  // the frame, almost all of it the cycle's wait
    std::vector<double> ageMs;   // from the source's instant of the applied pose to its write
    long sourceSent = 0;
};

// Cycles every 0.05 s for `seconds` after the warm-up, the source sending to `sourcePort`.
Figures MeasureCycles(standin::Simulator& sim, Watchdog& watchdog, std::uint16_t sourcePort,
                      double seconds, SourceFormat format = SourceFormat::text,
                      double rate = kDefaultSourceRate) {
    Figures figures;
    NumberedSource source(sourcePort, seconds + kWarmUpSeconds, format, rate);
    std::int64_t start = NowNs();
    std::int64_t measureFrom = start + static_cast<std::int64_t>(kWarmUpSeconds * 1e9);
    std::int64_t end = measureFrom + static_cast<std::int64_t>(seconds * 1e9);
    std::int64_t nextStart = start;
    std::int64_t firstApplied = 0;
    std::int64_t lastApplied = 0;
    while (nextStart < end) {
        SleepUntilNs(nextStart);
        std::int64_t frameStart = NowNs();
        sim.runFrame(kCycleSeconds);
        std::int64_t frameEnd = NowNs();
        watchdog.beat();
        nextStart = std::max(frameStart + kCycleNs, frameEnd);
        std::vector<standin::Call> writes = sim.callsTo("XPLMSetDatad");
        sim.clearJournal();
        if (frameStart < measureFrom) {
            continue;
        }
        ++figures.cycles;
        figures.waitMs.push_back(static_cast<double>(frameEnd - frameStart) / 1e6);
        for (const standin::Call& write : writes) {
            if (write.dataRef != standin::kElevation || write.numbers.empty()) {
                continue;
            }
            ++figures.applied;
            if (firstApplied == 0) {
                firstApplied = frameEnd;
            }
            lastApplied = frameEnd;
            if (std::int64_t instant = source.instantOf(write.numbers[0])) {
                figures.ageMs.push_back(static_cast<double>(frameEnd - instant) / 1e6);
            }
        }
    }
    source.stop();
    figures.sourceSent = source.count();
    if (figures.applied > 1) {
        figures.appliedPerSecond = static_cast<double>(figures.applied - 1) /
                                   (static_cast<double>(lastApplied - firstApplied) / 1e9);
    }
    return figures;
}

// pose-send in a child process, its summary read from a pipe when it has stopped.
class Relay {
  public:
    Relay(const std::string& program, std::vector<std::string> arguments) {
        int out[2];
        if (::pipe(out) != 0) {
            throw std::runtime_error("no pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = out[0];
        if (error != 0) {
            throw std::runtime_error("cannot start " + program);
        }
    }
    ~Relay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(output_);
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Seconds of processor time the relay has used so far, from /proc.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::size_t close = text.rfind(')');
        if (close == std::string::npos) {
            return NAN;
        }
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        double ticks = 0;
        // Fields 14 and 15 of the line (user and system time); the third after ')' is field 3.
        for (int number = 3; number <= 15 && fields >> field; ++number) {
            if (number >= 14) {
                ticks += std::strtod(field.c_str(), nullptr);
            }
        }
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    // Interrupts it and returns its summary line and exit status.
    std::string stop(int& status) {
        ::kill(pid_, SIGINT);
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(output_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        pid_ = -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return text;
    }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

// The delay the relay's summary names ("..., delay 0.075 s"), in milliseconds.
double DelayMsIn(const std::string& summary) {
    std::size_t at = summary.rfind("delay ");
    return at == std::string::npos ? NAN : std::strtod(summary.c_str() + at + 6, nullptr) * 1e3;
}

// "20 Hz".
std::string FormatRate(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f Hz", rate);
    return text;
}

const char* Verdict(bool met) {
    return met ? "**MET**" : "**MISSED**";
}

int Run(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CORVIAL.xpl POSE_SEND [SECONDS [text|rpos|mavlink [HZ]]]\n",
                     argv[0]);
        return 2;
    }
    const std::string formatName = argc > 4 ? argv[4] : "text";
    SourceFormat format = formatName == "rpos"      ? SourceFormat::rpos
                          : formatName == "mavlink" ? SourceFormat::mavlink
                                                    : SourceFormat::text;
    const double rate = argc > 5 ? std::strtod(argv[5], nullptr) : kDefaultSourceRate;
    const char* formatText = format == SourceFormat::rpos      ? "X-Plane RPOS"
                             : format == SourceFormat::mavlink ? "MAVLink"
                                                               : "the plug-in's text";
    std::fprintf(stderr, "%s\n", EnterPrivateNetwork().c_str());
    const std::string corvial = argv[1];
    const std::string poseSend = argv[2];
    const double seconds = argc > 3 ? std::strtod(argv[3], nullptr) : 10;

    standin::Simulator& sim = standin::Simulator::instance();
    sim.reset();
    sim.load(corvial);
    Watchdog watchdog(kPosePort, std::chrono::seconds(2));

    // The relay starts first, so that the simulator never waits for a sender that is not there.
    Relay relay(poseSend, {"--live", "udp:" + std::to_string(kRelayPort)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sim.pressKey(kVirtualKeyF5);
    // Until the source speaks the relay sends nothing: the source starts with the cycles.
    double cpuBefore = relay.cpuSeconds();
    std::int64_t cpuFrom = NowNs();
    Figures relayed = MeasureCycles(sim, watchdog, kRelayPort, seconds, format, rate);
    double cpuShare =
        (relay.cpuSeconds() - cpuBefore) / (static_cast<double>(NowNs() - cpuFrom) / 1e9);
    int relayStatus = -1;
    std::string summary = relay.stop(relayStatus);
    // No cycle waits between the runs: each waits inside its frame only. Beside the direct
    // run, pose-send holding one pose, to a port nobody listens on, for what sending at
    // 1000 Hz costs by itself.
    Relay holding(poseSend, {"--to", "127.0.0.1:" + std::to_string(kRelayPort + 1), "0", "0", "298",
                             "37.6188", "-122.375", "4"});
    double holdingBefore = holding.cpuSeconds();
    std::int64_t holdingFrom = NowNs();
    Figures direct = MeasureCycles(sim, watchdog, kPosePort, seconds);
    double holdingShare =
        (holding.cpuSeconds() - holdingBefore) / (static_cast<double>(NowNs() - holdingFrom) / 1e9);
    int holdingStatus = -1;
    holding.stop(holdingStatus);
    sim.pressKey(kVirtualKeyF5);
    {
        // The cycle that sees listening off waits for one more datagram.
        PoseSender last("0 0 0 0 0 0", kPosePort, std::chrono::microseconds(500));
        sim.runFrame(kCycleSeconds);
    }
    sim.unloadAll();
    if (!sim.faults().empty()) {
        std::fprintf(stderr, "the stand-in saw faults: %s\n", sim.faults().front().c_str());
        return 1;
    }

    double delayMs = DelayMsIn(summary);
    double relayedWait = Mean(relayed.waitMs);
    double relayedAge = Median(relayed.ageMs);
    bool waitMet = relayedWait <= kMaxMeanWaitMs;
    bool ageMet = relayedAge <= delayMs + kMaxAgeOverDelayMs;
    bool appliedMet = relayed.appliedPerSecond >= kMinAppliedPerSecond;
    bool cpuMet = cpuShare <= kMaxCpuShare;
    bool measured = relayStatus == 0 && !std::isnan(delayMs) && relayed.cycles > 0 &&
                    direct.cycles > 0 && watchdog.rescues() <= 1;

    std::printf("### A %.0f Hz sender of %s relayed by pose-send --live\n\n", rate, formatText);
    std::printf(
        "The real Corvial.xpl in the stand-in, one 0.05 s cycle after another for %.0f s after a "
        "%.0f s warm-up; a source on loopback sends numbered poses at %.0f Hz in %s to "
        "`pose-send --live udp:%u` (1000 Hz to the plug-in, default delay), and at 20 Hz in the "
        "plug-in's text to port %u directly.\n\n",
        seconds, kWarmUpSeconds, rate, formatText, kRelayPort, kPosePort);
    std::printf(
        "| Sender | Cycles | Poses applied per s | Thread waits per cycle: mean; p99; max | Age "
        "of the applied pose at its last write: median; p99 |\n");
    std::printf("|---|---|---|---|---|\n");
    std::string relayedName = FormatRate(rate) + ", through pose-send --live";
    for (const auto& [name, figures] :
         {std::pair<const char*, const Figures&>{"20 Hz, to port 49003 directly", direct},
          std::pair<const char*, const Figures&>{relayedName.c_str(), relayed}}) {
        std::printf(
            "| %s | %ld | %.2f (%ld applied) | %.3f ms; %.3f ms; %.3f ms | %.2f ms; %.2f "
            "ms |\n",
            name, figures.cycles, figures.appliedPerSecond, figures.applied, Mean(figures.waitMs),
            Percentile(figures.waitMs, 0.99), Percentile(figures.waitMs, 1.0),
            Median(figures.ageMs), Percentile(figures.ageMs, 0.99));
    }
    std::printf("\nThe relay's summary: `%s`\n\n",
                summary.substr(0, summary.find_last_not_of('\n') + 1).c_str());
    std::printf("| Goal | Measured | |\n|---|---|---|\n");
    std::printf(
        "| Through the relay, the thread waits at most 1 ms per cycle (mean; directly: "
        "%.3f ms) | %.3f ms | %s |\n",
        Mean(direct.waitMs), relayedWait, Verdict(waitMet));
    std::printf(
        "| The applied pose's age at its last write at most the delay plus 2 ms "
        "(median) | %.2f ms against %.1f + 2 ms | %s |\n",
        relayedAge, delayMs, Verdict(ageMet));
    std::printf("| At least 19 poses applied a second | %.2f | %s |\n", relayed.appliedPerSecond,
                Verdict(appliedMet));
    std::printf(
        "| pose-send's own processor time at most 5%% of a core (holding one pose at "
        "1000 Hz: %.2f%%) | %.2f%% | %s |\n",
        holdingShare * 100, cpuShare * 100, Verdict(cpuMet));
    if (!measured) {
        std::printf("\nNot measured: relay exit status %d, %ld rescues by the watchdog.\n",
                    relayStatus, watchdog.rescues());
        return 1;
    }
    return waitMet && ageMet && appliedMet && cpuMet ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "live_relay_bench: %s\n", error.what());
        return 1;
    }
}
