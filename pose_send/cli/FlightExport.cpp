/*
 * Turns a flight into CSV, GPX or KML text and puts it in a file or on standard output. An
 * existing target is refused before the flight is read. The flight is then sampled and formatted
 * wholly in memory, so a failure up to there leaves no output behind. A file is written under a
 * temporary name and renamed only once it is complete.
 */
#include "FlightExport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "FlightWriter.h"
#include "OutputFile.h"
#include "PoseSendError.h"
#include "SourceFromOptions.h"

namespace posesend {

namespace {

[[noreturn]] void CannotWrite(const std::string& path, int error) {
    throw PoseSendError(PoseSendError::Kind::failure,
                        "cannot write " + Quoted(path) + ": " + std::strerror(error));
}

// What programs that list tracks show: the file's name without its folder and ending.
std::string TrackName(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    // Only the last ending goes: "a.b.igc" gives "a.b", while ".igc" stays whole rather than
    // becoming an empty name.
    return dot == 0 || dot == std::string::npos ? name : name.substr(0, dot);
}

void WriteAll(std::FILE* file, const std::string& text, const std::string& path) {
    // Flushing here brings out errors that buffering would otherwise hide until the file is
    // closed.
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
        CannotWrite(path, errno);
    }
}

}  // namespace

void WriteFlightOut(const Options& options, const std::function<void(const std::string&)>& warn) {
    const std::string& path = options.writePath;
    bool toStandardOutput = path == "-";
    if (!toStandardOutput && !options.force && OutputPathExists(path)) {
        throw PoseSendError(
            PoseSendError::Kind::usage,
            "--write: " + Quoted(path) + " exists; give --force to write over it, or another name");
    }
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    PoseSource source = MakeSource(options, warnings, notes);
    for (const std::string& warning : warnings) {
        warn(warning);
    }
    WrittenFlight flight = SampleTimeline(*source.timeline(), options.start, options.sampleRate,
                                          TrackName(options.filePath));
    std::ostringstream text;
    WriteFlight(text, *WrittenFormatFor(path), flight);
    if (toStandardOutput) {
        WriteAll(stdout, text.str(), "standard output");
        return;
    }
    // Written beside, then put in place: a file that exists is never left half written.
    std::string part = path + ".part";
    std::FILE* file = OpenOutputFile(part);
    if (file == nullptr) {
        CannotWrite(part, errno);
    }
    try {
        WriteAll(file, text.str(), part);
    } catch (...) {
        std::fclose(file);
        std::remove(part.c_str());
        throw;
    }
    // Closing can still report a failed write, so the rename is tried only after it succeeds.
    if (std::fclose(file) != 0 || !RenameReplacing(part, path)) {
        // Kept before the removal, which may overwrite errno.
        int error = errno;
        std::remove(part.c_str());
        CannotWrite(path, error);
    }
}

}  // namespace posesend
