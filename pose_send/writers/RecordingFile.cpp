/*
 * Thins timed poses to rows at a chosen rate and collects them in a part file, which takes the
 * final name only after a clean finish. add() fixes the time origin at the first pose, then hands
 * each pose to write() or holds it in unwritten_. finish() writes the held pose, flushes, closes
 * and renames, and the destructor calls it while the file is open. A null file_ marks the
 * recording as ended.
 */
#include "RecordingFile.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "FlightWriter.h"
#include "OutputFile.h"
#include "PoseSendError.h"

namespace posesend {

namespace {

constexpr double kFlushInterval = 1;  // seconds

[[noreturn]] void WriteFailure(const std::string& path, int error) {
    throw PoseSendError(PoseSendError::Kind::failure,
                        "cannot write the recording " + Quoted(path) + ": " + std::strerror(error));
}

}  // namespace

RecordingFile::RecordingFile(std::string path, double rowsPerSecond, bool force)
    : path_(std::move(path)), partPath_(path_ + ".part"), interval_(1 / rowsPerSecond) {
    if (!force && OutputPathExists(path_)) {
        throw PoseSendError(PoseSendError::Kind::usage,
                            "--record: " + Quoted(path_) +
                                " exists; give --force to write over it, or another name");
    }
    file_ = OpenOutputFile(partPath_);
    if (file_ == nullptr) {
        WriteFailure(partPath_, errno);
    }
    if (std::fputs(kCsvHeader.data(), file_) == EOF || std::fflush(file_) != 0) {
        WriteFailure(partPath_, errno);
    }
}

RecordingFile::~RecordingFile() {
    if (file_ == nullptr) {
        return;
    }
    try {
        finish();
    } catch (const PoseSendError& error) {
        std::fprintf(stderr, "pose-send: %s\n", error.what());
    }
}

void RecordingFile::write(double now, const Pose& pose) {
    std::string row = CsvRow(now - *start_, pose);
    if (std::fputs(row.c_str(), file_) == EOF) {
        WriteFailure(partPath_, errno);
    }
    lastRow_ = now;
    // The held pose is older than this row or is the row itself; kept, finish() would write it
    // again or out of order.
    unwritten_.reset();
    // Within a row's interval of the second, so that a slow source's rows are flushed too.
    if (now - lastFlush_ >= kFlushInterval - interval_ / 2) {
        if (std::fflush(file_) != 0) {
            WriteFailure(partPath_, errno);
        }
        lastFlush_ = now;
    }
}

void RecordingFile::add(double now, const Pose& pose) {
    if (!start_) {
        start_ = now;
        lastFlush_ = now;
    }
    // A little early is a row: the sends come on a schedule, not exactly on the interval.
    if (!lastRow_ || now - *lastRow_ >= interval_ * 0.999) {
        // At 20 rows a second the interval is 0.05 s, so 0.04995 s since the last row is enough.
        write(now, pose);
    } else {
        unwritten_ = std::make_pair(now, pose);
    }
}

void RecordingFile::close() {
    // Cleared first because fclose ends the stream even when it fails, so a later finish() cannot
    // close it twice.
    std::FILE* file = std::exchange(file_, nullptr);
    if (std::fclose(file) != 0) {
        WriteFailure(partPath_, errno);
    }
}

void RecordingFile::finish() {
    if (file_ == nullptr) {
        return;
    }
    try {
        if (unwritten_) {
            auto [now, pose] = *unwritten_;
            write(now, pose);
        }
        if (std::fflush(file_) != 0) {
            WriteFailure(partPath_, errno);
        }
    } catch (...) {
        // The rename is skipped, so an older file at path_ stays as it was.
        close();
        throw;
    }
    close();
    if (!RenameReplacing(partPath_, path_)) {
        WriteFailure(path_, errno);
    }
}

}  // namespace posesend
