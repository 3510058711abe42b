// The runner's command line.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace standin::runner {

// Bad options or a bad script: the runner exits with status 2.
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
    std::string trackTitle;  // the picture's title: which flight it shows
    bool quiet = false;
    bool help = false;
};

// What --help prints.
extern const char* const kHelp;

// Throws UsageError.
Options ParseOptions(int argc, char** argv);
// The script text from --script, --script-file FILE or standard input. Throws UsageError.
std::string ReadScript(const Options& options);
// Fails early for a track file that cannot be written, without touching one that exists: a
// run that fails before its end leaves it as it was. Throws UsageError.
void CheckTrackFilesWritable(const Options& options);

}  // namespace standin::runner
