// xplane-standin: loads plug-in files into the stand-in simulator, runs a short script of key
// presses and frames, and shows what the simulator saw.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Script.h"
#include "Simulator.h"
#include "Track.h"

namespace {

using namespace standin;
using namespace standin::runner;
using WallClock = std::chrono::steady_clock;

constexpr const char* kProgram = "xplane-standin";
// "run N cycles" gives up when no flight-loop callback was called for this long.
constexpr double kCycleWaitLimit = 60.0;  // simulated seconds
constexpr double kTimeSlack = 1e-9;

constexpr const char* kHelp = R"(Usage: xplane-standin [options] PLUGIN.xpl...

Loads the plug-in files into the stand-in simulator as the simulator loads them, runs a script
of actions and prints the user aircraft's state as the simulator sees it, then unloads the
plug-ins and prints a summary.

Script actions, separated by ';' or new lines ('#' starts a comment):
  press KEY        the key goes down: F1 to F12, or a virtual key code 0xNN (F5 0x74, F9 0x78)
  run N s          run for N seconds ("run 10s" works too)
  run N frames     run N frames
  run N cycles     run until flight-loop callbacks have been called N times
  print            print the aircraft state now

Options:
  --script TEXT        the script, e.g. "press F9; press F5; run 10s"
  --script-file FILE   read the script from FILE, or from standard input when FILE is -
  --realtime           pace frames in wall-clock time; each frame's time step is the real
                       time elapsed, since a plug-in callback may block (the default)
  --simulated          each frame's time step is the frame period, without waiting
  --frame SECONDS      frame period (default 1/60)
  --format table|csv   how to print the aircraft state (default table)
  --every SECONDS      print the state at most this often (default: after each frame in which
                       a flight-loop callback ran, or every frame when none is registered)
  --track-csv FILE     write one row per applied pose (a plug-in wrote local_z)
  --track-svg FILE     draw the applied poses: a plan view and, below it, elevation over time
  --quiet              print no state rows, only what 'print' asks for and the summary
  --help               show this text

Columns: time (s), latitude and longitude (degrees), elevation (m), heading, bank (phi) and
pitch (theta) (degrees), local x (east), y (up), z (south) (m). With --format csv the summary
goes to standard error, so that standard output stays one clean CSV table.

Exit status: 0 when all went well; 1 on a plug-in fault, or when a plug-in does not load or
the run fails; 2 for bad options or a bad script; 130 when interrupted.
)";

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

void Error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class OutputFormat { Table, Csv };

struct Options {
    std::vector<std::string> plugins;
    std::optional<std::string> script;
    std::optional<std::string> scriptFile;
    bool realtime = true;
    double frame = 1.0 / 60.0;
    OutputFormat format = OutputFormat::Table;
    double every = 0;
    std::string trackCsv;
    std::string trackSvg;
    bool quiet = false;
    bool help = false;
};

double PositiveSeconds(const std::string& text, const std::string& option) {
    double value = 0;
    try {
        value = ParseNumber(text, option);
    } catch (const StandinError& error) {
        throw UsageError(error.what());
    }
    if (value <= 0) {
        throw UsageError(option + " must be more than 0 seconds");
    }
    return value;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            options.plugins.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> attached;
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            attached = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        auto value = [&]() -> std::string {
            if (attached) {
                return *attached;
            }
            if (i + 1 >= argc) {
                throw UsageError("option " + argument + " needs a value");
            }
            return argv[++i];
        };
        auto flag = [&] {
            if (attached) {
                throw UsageError("option " + argument + " takes no value");
            }
        };
        if (argument == "--help" || argument == "-h") {
            flag();
            options.help = true;
        } else if (argument == "--script") {
            options.script = value();
        } else if (argument == "--script-file") {
            options.scriptFile = value();
        } else if (argument == "--realtime") {
            flag();
            options.realtime = true;
        } else if (argument == "--simulated") {
            flag();
            options.realtime = false;
        } else if (argument == "--frame") {
            options.frame = PositiveSeconds(value(), "--frame");
        } else if (argument == "--format") {
            const std::string format = value();
            if (format == "table") {
                options.format = OutputFormat::Table;
            } else if (format == "csv") {
                options.format = OutputFormat::Csv;
            } else {
                throw UsageError("--format must be table or csv, not \"" + format + "\"");
            }
        } else if (argument == "--every") {
            options.every = PositiveSeconds(value(), "--every");
        } else if (argument == "--track-csv") {
            options.trackCsv = value();
        } else if (argument == "--track-svg") {
            options.trackSvg = value();
        } else if (argument == "--quiet") {
            flag();
            options.quiet = true;
        } else {
            throw UsageError("unknown option " + argument);
        }
    }
    if (options.help) {
        return options;
    }
    if (options.script && options.scriptFile) {
        throw UsageError("give either --script or --script-file, not both");
    }
    if (!options.script && !options.scriptFile) {
        throw UsageError("no script: give --script or --script-file");
    }
    if (options.plugins.empty()) {
        throw UsageError("no plug-in file given");
    }
    return options;
}

std::string ReadScript(const Options& options) {
    if (options.script) {
        return *options.script;
    }
    if (*options.scriptFile == "-") {
        return std::string(std::istreambuf_iterator<char>(std::cin), {});
    }
    std::ifstream file(*options.scriptFile, std::ios::binary);
    if (!file) {
        throw UsageError("cannot read script file " + *options.scriptFile);
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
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

void PrintState(std::FILE* out, OutputFormat format, double time, const AircraftState& a) {
    const char* pattern = format == OutputFormat::Csv
                              ? "%.4f,%.8f,%.8f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\n"
                              : "%9.3f %12.7f %13.7f %8.1f %8.1f %7.1f %7.1f %11.2f %9.2f %11.2f\n";
    std::fprintf(out, pattern, time, a.latitude, a.longitude, a.elevation,
                 static_cast<double>(a.psi), static_cast<double>(a.phi),
                 static_cast<double>(a.theta), a.localX, a.localY, a.localZ);
    std::fflush(out);
}

class Runner {
  public:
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
    void perform(const std::vector<Action>& actions) {
        for (const Action& action : actions) {
            if (interrupted) {
                return;
            }
            switch (action.kind) {
                case Action::Kind::Press:
                    simulator_.pressKey(action.key);
                    take();
                    break;
                case Action::Kind::Print:
                    print();
                    break;
                case Action::Kind::RunFrames:
                    for (long i = 0; i < action.count && !interrupted; ++i) {
                        frame();
                    }
                    break;
                case Action::Kind::RunSeconds: {
                    const double until = simulator_.clock() + action.seconds;
                    while (simulator_.clock() < until - kTimeSlack && !interrupted) {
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

  private:
    void runCycles(const Action& action) {
        const long target = simulator_.cycleCount() + action.count;
        double lastCycle = simulator_.clock();
        while (simulator_.cycleCount() < target && !interrupted) {
            if (simulator_.flightLoopCount() == 0) {
                throw StandinError("\"" + action.text +
                                   "\": no flight-loop callback is registered");
            }
            const long before = simulator_.cycleCount();
            frame();
            if (simulator_.cycleCount() != before) {
                lastCycle = simulator_.clock();
            } else if (simulator_.clock() - lastCycle > kCycleWaitLimit) {
                throw StandinError(
                    "\"" + action.text + "\": no flight-loop callback was called in " +
                    std::to_string(static_cast<int>(kCycleWaitLimit)) + " s of simulated time");
            }
        }
    }

    void frame() {
        double step = options_.frame;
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
        const bool cycle = simulator_.cycleCount() != before || simulator_.flightLoopCount() == 0;
        const bool waited =
            !lastPrint_ || simulator_.clock() - *lastPrint_ >= options_.every - kTimeSlack;
        if (!options_.quiet && cycle && waited) {
            print();
        }
    }

    void print() {
        if (!headerPrinted_) {
            PrintHeader(stdout, options_.format);
            headerPrinted_ = true;
        }
        PrintState(stdout, options_.format, simulator_.clock(), simulator_.aircraft());
        lastPrint_ = simulator_.clock();
    }

    const Options& options_;
    Simulator& simulator_;
    TrackRecorder track_;
    WallClock::time_point started_ = WallClock::now();
    WallClock::time_point lastFrame_ = started_;
    std::optional<double> lastPrint_;
    bool headerPrinted_ = false;
};

// Fails early for a file that cannot be written, without touching one that exists: a run that
// fails before its end leaves it as it was.
void CheckWritable(const std::string& path) {
    const bool existed = std::filesystem::exists(path);
    {
        std::ofstream file(path, std::ios::binary | std::ios::app);
        if (!file) {
            throw UsageError("cannot write " + path);
        }
    }
    if (!existed) {
        std::filesystem::remove(path);
    }
}

bool WriteFile(const std::string& path, const auto& write) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    write(file);
    file.flush();
    if (!file) {
        Error("cannot write " + path);
        return false;
    }
    return true;
}

std::string Caption(Simulator& simulator, const std::vector<PluginHandle>& plugins,
                    const std::vector<TrackPoint>& points) {
    std::string names;
    for (PluginHandle plugin : plugins) {
        names += (names.empty() ? "" : ", ") + simulator.info(plugin).name;
    }
    char text[200];
    if (points.empty()) {
        std::snprintf(text, sizeof text, "No pose applied in %.1f s", simulator.clock());
    } else {
        const double span = points.back().time - points.front().time;
        std::snprintf(text, sizeof text, "%zu poses applied over %.1f s, from %.5f, %.5f",
                      points.size(), span, points.front().latitude, points.front().longitude);
    }
    return std::string(text) + (names.empty() ? "" : " (" + names + ")");
}

void PrintSummary(std::FILE* out, Simulator& simulator, const Runner& runner, double real) {
    const std::size_t poses = runner.track().points().size();
    const double simulated = simulator.clock();
    std::fprintf(out, "\nSummary\n");
    std::fprintf(out, "  simulated time      %.3f s\n", simulated);
    std::fprintf(out, "  real time           %.3f s\n", real);
    std::fprintf(out, "  frames              %d\n", simulator.frameCount());
    std::fprintf(out, "  flight-loop cycles  %ld\n", simulator.cycleCount());
    std::fprintf(out, "  poses applied       %zu\n", poses);
    std::fprintf(out, "  mean applied rate   %.2f per simulated second\n",
                 simulated > 0 ? static_cast<double>(poses) / simulated : 0.0);
    std::fprintf(out, "  faults              %zu\n", simulator.faults().size());
    for (const std::string& fault : simulator.faults()) {
        std::fprintf(out, "    %s\n", fault.c_str());
    }
}

int Main(int argc, char** argv) {
    Options options;
    std::vector<Action> actions;
    try {
        options = ParseOptions(argc, argv);
        if (options.help) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        try {
            actions = ParseScript(ReadScript(options));
        } catch (const StandinError& error) {
            throw UsageError(error.what());
        }
        for (const std::string& path : {options.trackCsv, options.trackSvg}) {
            if (!path.empty()) {
                CheckWritable(path);
            }
        }
    } catch (const UsageError& error) {
        Error(std::string(error.what()) + " (see --help)");
        return 2;
    }

    Simulator& simulator = Simulator::instance();
    simulator.reset();
    std::vector<PluginHandle> plugins;
    try {
        for (const std::string& path : options.plugins) {
            plugins.push_back(simulator.load(path));
        }
    } catch (const StandinError& error) {
        Error(error.what());
        simulator.unloadAll();
        for (const std::string& fault : simulator.faults()) {
            Error("fault: " + fault);
        }
        return 1;
    }

#if defined(_WIN32)
    // Ctrl+C arrives on a thread of its own; a blocked receive goes on until its datagram.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#else
    struct sigaction action {};
    action.sa_handler = OnInterrupt;  // no SA_RESTART: a blocked receive returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif

    Runner runner(options, simulator);
    runner.take();
    runner.start();
    bool runFailed = false;
    try {
        runner.perform(actions);
    } catch (const StandinError& error) {
        Error(error.what());
        runFailed = true;
    }
    simulator.unloadAll();
    runner.take();
    const double real = runner.realSeconds();

    const std::vector<TrackPoint>& points = runner.track().points();
    bool writeFailed = false;
    if (!options.trackCsv.empty()) {
        writeFailed |=
            !WriteFile(options.trackCsv, [&](std::ostream& out) { WriteTrackCsv(out, points); });
    }
    if (!options.trackSvg.empty()) {
        const std::string caption = Caption(simulator, plugins, points);
        writeFailed |= !WriteFile(options.trackSvg,
                                  [&](std::ostream& out) { WriteTrackSvg(out, points, caption); });
    }
    PrintSummary(options.format == OutputFormat::Csv ? stderr : stdout, simulator, runner, real);
    if (interrupted) {
        return 130;
    }
    return runFailed || writeFailed || !simulator.faults().empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    return Main(argc, argv);
}
