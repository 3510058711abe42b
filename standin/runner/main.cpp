// xplane-standin: loads plug-in files into the stand-in simulator, runs a short script of key
// presses and frames, and shows what the simulator saw.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Options.h"
#include "Runner.h"
#include "Script.h"
#include "Simulator.h"
#include "Summary.h"
#include "Track.h"

namespace {

using namespace standin;
using namespace standin::runner;

constexpr const char* kProgram = "xplane-standin";

void Error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

// The stream's state is tested once, after the flush: a failed open, write or flush each leaves it
// set, so this one check covers them all.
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

int Main(int argc, char** argv) {
    Options options;
    std::vector<Action> actions;
    try {
        options = ParseOptions(argc, argv);
        if (options.help) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // A script error is rethrown as a UsageError for the outer handler, so it exits with 2 and
        // the help hint, like a bad option.
        try {
            actions = ParseScript(ReadScript(options));
        } catch (const StandinError& error) {
            throw UsageError(error.what());
        }
        CheckTrackFilesWritable(options);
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
        // Unloading comes before the faults are read, so that any it adds are printed too.
        simulator.unloadAll();
        for (const std::string& fault : simulator.faults()) {
            Error("fault: " + fault);
        }
        return 1;
    }

    CatchInterrupts();

    Runner runner(options, simulator);
    runner.take();
    runner.start();
    bool runFailed = false;
    try {
        runner.perform(actions);
    } catch (const StandinError& error) {
        Error(error.what());
        // No return here: after a failed run the plug-ins are still unloaded and the track and
        // summary still written; only the exit code changes.
        runFailed = true;
    }
    simulator.unloadAll();
    // Taken after unloading, so that calls the plug-ins make while stopping are included before
    // the points are read.
    runner.take();
    const double real = runner.realSeconds();

    const std::vector<TrackPoint>& points = runner.track().points();
    bool writeFailed = false;
    if (!options.trackCsv.empty()) {
        // WriteFile runs whatever the flag holds, so a failed CSV neither stops the SVG nor is
        // forgotten when that succeeds.
        writeFailed |=
            !WriteFile(options.trackCsv, [&](std::ostream& out) { WriteTrackCsv(out, points); });
    }
    if (!options.trackSvg.empty()) {
        const std::string caption = Caption(simulator, plugins, points);
        writeFailed |= !WriteFile(options.trackSvg, [&](std::ostream& out) {
            WriteTrackSvg(out, points, caption, options.trackTitle);
        });
    }
    // With CSV output the summary goes to stderr, which keeps it out of stdout.
    PrintSummary(options.format == OutputFormat::Csv ? stderr : stdout, simulator, runner, real);
    // An interrupt outranks any failure: 130 is the shell convention, 128 plus SIGINT's 2.
    if (Interrupted()) {
        return 130;
    }
    return runFailed || writeFailed || !simulator.faults().empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    return Main(argc, argv);
}
