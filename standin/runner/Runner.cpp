/*
 * Drives a simulation from a list of parsed actions: key presses go straight to the simulator, the
 * run actions call frame() until their goal is met, and print writes a state row. Each frame
 * advances the simulator, hands its journal to the track recorder and then decides whether a row
 * is due. The signal handler and the loops share one flag, which nothing here clears, so after an
 * interrupt later calls to perform() return without acting.
 */
#include "Runner.h"

#include <csignal>
#include <string>
#include <thread>

namespace standin::runner {
namespace {

// "run N cycles" gives up when no flight-loop callback was called for this long.
constexpr double kCycleWaitLimit = 60.0;  // simulated seconds
// Summing steps such as 1/60 can end a hair below the intended time; without this slack "run 1 s"
// could take a 61st frame.
constexpr double kTimeSlack = 1e-9;

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

}  // namespace

void CatchInterrupts() {
#if defined(_WIN32)
    // Ctrl+C arrives on a thread of its own; a blocked receive goes on until its datagram.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#else
    // The braces zero the whole struct, so sa_flags holds no stray bits.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;  // no SA_RESTART: a blocked receive returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

bool Interrupted() {
    return interrupted != 0;
}

void PrintHeader(std::FILE* out, OutputFormat format) {
    if (format == OutputFormat::Csv) {
        std::fputs("time,latitude,longitude,elevation,heading,bank,pitch,x,y,z\n", out);
        return;
    }
    std::fprintf(out, "%9s %12s %13s %8s %8s %7s %7s %11s %9s %11s\n", "time", "latitude",
                 "longitude", "elev", "heading", "bank", "pitch", "x", "y", "z");
    std::fprintf(out, "%9s %12s %13s %8s %8s %7s %7s %11s %9s %11s\n", "(s)", "(deg)", "(deg)",
                 "(m)", "(deg)", "(deg)", "(deg)", "(m)", "(m)", "(m)");
}

// Column order and widths must stay in step with PrintHeader: heading, bank and pitch are psi, phi
// and theta.
void PrintState(std::FILE* out, OutputFormat format, double time, const AircraftState& a) {
    const char* pattern = format == OutputFormat::Csv
                              ? "%.4f,%.8f,%.8f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\n"
                              : "%9.3f %12.7f %13.7f %8.1f %8.1f %7.1f %7.1f %11.2f %9.2f %11.2f\n";
    std::fprintf(out, pattern, time, a.latitude, a.longitude, a.elevation,
                 static_cast<double>(a.psi), static_cast<double>(a.phi),
                 static_cast<double>(a.theta), a.localX, a.localY, a.localZ);
    // Piped output is normally block-buffered; flushing lets a reader see each row as it is made.
    std::fflush(out);
}

void Runner::perform(const std::vector<Action>& actions) {
    for (const Action& action : actions) {
        if (Interrupted()) {
            return;
        }
        switch (action.kind) {
            case Action::Kind::Press:
                simulator_.pressKey(action.key);
                // Taken before the next frame, since the recorder stamps poses with the clock at
                // the time of taking.
                take();
                break;
            case Action::Kind::Print:
                print();
                break;
            case Action::Kind::RunFrames:
                for (long i = 0; i < action.count && !Interrupted(); ++i) {
                    frame();
                }
                break;
            case Action::Kind::RunSeconds: {
                const double until = simulator_.clock() + action.seconds;
                while (simulator_.clock() < until - kTimeSlack && !Interrupted()) {
                    frame();
                }
                break;
            }
            case Action::Kind::RunCycles:
                runCycles(action);
                break;
        }
    }
}

// A count of 0 returns at once, even with no callback registered. The wait limit runs from the
// latest cycle, not from the start of the action.
void Runner::runCycles(const Action& action) {
    const long target = simulator_.cycleCount() + action.count;
    double lastCycle = simulator_.clock();
    while (simulator_.cycleCount() < target && !Interrupted()) {
        if (simulator_.flightLoopCount() == 0) {
            throw StandinError("\"" + action.text + "\": no flight-loop callback is registered");
        }
        const long before = simulator_.cycleCount();
        frame();
        if (simulator_.cycleCount() != before) {
            lastCycle = simulator_.clock();
        } else if (simulator_.clock() - lastCycle > kCycleWaitLimit) {
            throw StandinError("\"" + action.text + "\": no flight-loop callback was called in " +
                               std::to_string(static_cast<int>(kCycleWaitLimit)) +
                               " s of simulated time");
        }
    }
}

void Runner::frame() {
    double step = options_.frame;
    // In real time the step is the measured gap, so a frame that comes 50 ms after the last one
    // simulates 0.05 s, not 1/60 s. Otherwise frames run back to back with a fixed step. Call
    // start() just before the first frame, or that gap also counts the time since construction.
    if (options_.realtime) {
        std::this_thread::sleep_until(lastFrame_ +
                                      std::chrono::duration_cast<WallClock::duration>(
                                          std::chrono::duration<double>(options_.frame)));
        const WallClock::time_point now = WallClock::now();
        step = std::chrono::duration<double>(now - lastFrame_).count();
        lastFrame_ = now;
    }
    const long before = simulator_.cycleCount();
    simulator_.runFrame(step);
    take();
    // With callbacks registered, only frames that ran one may print; with none, every frame may.
    const bool cycle = simulator_.cycleCount() != before || simulator_.flightLoopCount() == 0;
    const bool waited =
        !lastPrint_ || simulator_.clock() - *lastPrint_ >= options_.every - kTimeSlack;
    if (!options_.quiet && cycle && waited) {
        print();
    }
}

void Runner::print() {
    if (!headerPrinted_) {
        PrintHeader(stdout, options_.format);
        headerPrinted_ = true;
    }
    PrintState(stdout, options_.format, simulator_.clock(), simulator_.aircraft());
    // A scripted print also restarts the "every" interval, and it prints even when quiet is set.
    lastPrint_ = simulator_.clock();
}

}  // namespace standin::runner
