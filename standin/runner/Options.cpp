/*
 * Reads the runner's command line into an Options value, fetches the script text and probes the
 * track files before a run. Bad input leaves as a UsageError, number errors included. ParseOptions
 * also checks that the options fit together, and ReadScript relies on this: once script is absent
 * it reads scriptFile without a test, so it needs Options that ParseOptions accepted without
 * --help.
 */
#include "Options.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "Script.h"
#include "Simulator.h"

namespace standin::runner {
namespace {

// Neither StandinError nor UsageError derives from the other, so a failure in ParseNumber is
// caught and thrown again as a UsageError with the same text. Zero is refused along with negative
// values, which keeps the default 0 of Options::every free to mean that --every was not given.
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

// Probes by opening for append, which creates a missing file but does not truncate one that
// exists. Whether the file existed must be found out first, because the open itself creates it.
void CheckWritable(const std::string& path) {
    const bool existed = std::filesystem::exists(path);
    {
        std::ofstream file(path, std::ios::binary | std::ios::app);
        if (!file) {
            throw UsageError("cannot write " + path);
        }
    }
    // The inner block has closed the stream by now; Windows would refuse to remove a file that is
    // still open. Only a file the probe itself created is removed.
    if (!existed) {
        std::filesystem::remove(path);
    }
}

}  // namespace

// The defaults named in this text repeat the member initializers of Options, and the option list
// repeats the branches of ParseOptions, so a change in either place needs one here.
const char* const kHelp = R"(Usage: xplane-standin [options] PLUGIN.xpl...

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
  --track-title TEXT   the picture's title, the flight it shows (default: the plug-ins' track)
  --quiet              print no state rows, only what 'print' asks for and the summary
  --help               show this text

Columns: time (s), latitude and longitude (degrees), elevation (m), heading, bank (phi) and
pitch (theta) (degrees), local x (east), y (up), z (south) (m). With --format csv the summary
goes to standard error, so that standard output stays one clean CSV table.

Exit status: 0 when all went well; 1 on a plug-in fault, or when a plug-in does not load or
the run fails; 2 for bad options or a bad script; 130 when interrupted.
)";

Options ParseOptions(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // An empty argument or a lone "-" is too short to be an option and counts as a plug-in
        // path, as does everything after "--".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            options.plugins.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> attached;
        // Only the first '=' splits, so "--script=a=b" gives the option "--script" and the value
        // "a=b". "--script=" attaches an empty value, which is different from no value.
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            attached = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        // Without an attached value this takes the next argument and advances the loop's index
        // past it, so a branch may call it only once. The argument is taken even if it begins with
        // '-', which lets "--script-file -" work.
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
        } else if (argument == "--track-title") {
            options.trackTitle = value();
        } else if (argument == "--quiet") {
            flag();
            options.quiet = true;
        } else {
            throw UsageError("unknown option " + argument);
        }
    }
    // Returning before the checks below lets --help stand alone, without a script or plug-in. A
    // bad option beside it still throws, since the loop has already read the whole command line.
    if (options.help) {
        return options;
    }
    // The optionals record whether an option was given, so an empty --script "" still counts as a
    // script here.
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

void CheckTrackFilesWritable(const Options& options) {
    // An empty path means that the track file was not asked for.
    for (const std::string& path : {options.trackCsv, options.trackSvg}) {
        if (!path.empty()) {
            CheckWritable(path);
        }
    }
}

}  // namespace standin::runner
