// The poses a run sends, kept as a timed table that `pose-send --file` replays: written beside
// the file as FILE.part, flushed at least once a second so that a run that is killed keeps what
// it sent up to then, and put in place as FILE when the run ends.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "PoseText.h"

namespace posesend {

inline constexpr double kDefaultRecordRate = 20;  // rows a second: the plug-in's pose rate

class RecordingFile {
  public:
    // Throws PoseSendError: usage when `path` exists and `force` is not given, failure when
    // the file cannot be written.
    RecordingFile(std::string path, double rowsPerSecond, bool force);
    // Finishes the file when finish() was not called (a run that failed), never throwing.
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // A pose sent at `now` seconds on the sender's clock: a row when a row's interval has gone
    // by since the last one. Throws PoseSendError (failure) when the file cannot be written.
    void add(double now, const Pose& pose);
    // Writes the last pose sent, if it has no row yet, and puts the file in place.
    void finish();

    const std::string& path() const { return path_; }

  private:
    void write(double now, const Pose& pose);
    void close();

    std::string path_;
    std::string partPath_;
    double interval_;
    std::FILE* file_ = nullptr;
    std::optional<double> start_;
    std::optional<double> lastRow_;
    double lastFlush_ = 0;
    std::optional<std::pair<double, Pose>> unwritten_;  // the last pose sent, if it has no row
};

}  // namespace posesend
