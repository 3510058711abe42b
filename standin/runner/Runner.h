// Runs the script's actions against the simulator, frame by frame, printing the aircraft
// state as it goes and recording the poses the plug-ins apply.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "Options.h"
#include "Script.h"
#include "Simulator.h"
#include "Track.h"

namespace standin::runner {

// From here on SIGINT and SIGTERM end the run after the frame in progress, not the process.
void CatchInterrupts();
bool Interrupted();

void PrintHeader(std::FILE* out, OutputFormat format);
void PrintState(std::FILE* out, OutputFormat format, double time, const AircraftState& a);

class Runner {
  public:
    using WallClock = std::chrono::steady_clock;

    Runner(const Options& options, Simulator& simulator)
        : options_(options), simulator_(simulator), track_(simulator.aircraft()) {}

    void take() { track_.take(simulator_); }
    const TrackRecorder& track() const { return track_; }
    double realSeconds() const {
        return std::chrono::duration<double>(WallClock::now() - started_).count();
    }

    void start() {
        started_ = WallClock::now();
        lastFrame_ = started_;
    }

    // Runs the actions until the end, an interrupt, or a run error (thrown as StandinError).
    void perform(const std::vector<Action>& actions);

  private:
    void runCycles(const Action& action);
    void frame();
    void print();

    const Options& options_;
    Simulator& simulator_;
    TrackRecorder track_;
    WallClock::time_point started_ = WallClock::now();
    WallClock::time_point lastFrame_ = started_;
    std::optional<double> lastPrint_;
    bool headerPrinted_ = false;
};

}  // namespace standin::runner
