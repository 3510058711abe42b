// What a reader makes of a file: timed samples, and the problems it found with their lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "PoseText.h"

namespace posesend {

// What a file's heights are measured from. The heights stage (heights/Heights.h) takes them to
// sea level, in metres, before the timeline is made.
enum class HeightDatum {
    seaLevel,   // above mean sea level, as the simulator places the aircraft
    ellipsoid,  // above the WGS84 ellipsoid, as GNSS receivers measure
    pressure,   // pressure altitude on the standard atmosphere (1013.25 hPa)
};

struct Problem {
    enum class Severity { error, warning };
    Severity severity = Severity::error;
    int line = 0;  // the physical line, from 1; 0 for the file as a whole
    std::string message;
};

// The rows of a recorded flight in file order, heights in metres. Angles a file does not give
// are 0 until the timeline derives them from the track.
struct Recording {
    std::vector<Pose> poses;
    // Seconds since the first row, rising strictly; empty when the file has no time column.
    std::vector<double> times;
    bool hasRoll = false;
    bool hasPitch = false;
    bool hasHeading = false;
    // Seconds since 1970-01-01 UTC at the first row, when the file says the date and time.
    std::optional<double> startEpoch;
    HeightDatum heightDatum = HeightDatum::seaLevel;
    // The rows, rising, of fixes logged on the ground without a height (their elevation is a
    // placeholder until the heights stage gives them one).
    std::vector<std::size_t> groundRows;
    // The vertices of a drawn path (a KML LineString, a GPX route): no times, and nothing of
    // the speed it is flown at.
    bool path = false;
    // Set when the file says its heights are above the ground, not sea level: where it says
    // so, and how ("altitudeMode relativeToGround").
    std::optional<Problem> heightsAboveGround;
    // Set when the file gives no heights at all (an NMEA log of RMC sentences alone): why. Its
    // elevations are 0 until --elevation-offset gives them.
    std::optional<Problem> heightsMissing;
    // Set when the datum is the format's rule, not the file's word (an IGC file without an
    // altitude header): what to tell the user unless --heights says the datum.
    std::optional<Problem> datumByRule;
};

// A reader stops after this many errors.
inline constexpr std::size_t kMaxErrors = 10;

struct ReadResult {
    Recording recording;
    std::vector<Problem> problems;

    void error(int line, std::string message) {
        problems.push_back({Problem::Severity::error, line, std::move(message)});
        ++errors_;
    }
    void warning(int line, std::string message) {
        problems.push_back({Problem::Severity::warning, line, std::move(message)});
    }
    // An error after which reading stops at once, as at too many errors (an input limit).
    void giveUp(int line, std::string message) {
        error(line, std::move(message));
        gaveUp_ = true;
    }
    bool failed() const { return errors_ > 0; }
    bool tooManyErrors() const { return gaveUp_ || errors_ >= kMaxErrors; }
    // The last error of a reader that gave up at the limit.
    void stoppedAtLimit() {
        if (!gaveUp_) {
            error(0, "stopped reading after " + std::to_string(kMaxErrors) + " errors");
        }
    }

  private:
    std::size_t errors_ = 0;
    bool gaveUp_ = false;
};

// Times in a file without a date are within this many seconds of zero.
inline constexpr double kMaxRelativeTime = 1e10;

// Takes the rows of a timed file one by one and keeps their times in order. A row with the
// time of the row before is dropped (loggers write such repeats) and counted for one warning;
// a time earlier than the one before is an error. Times of day without a date wrap at
// midnight: a step back of more than 12 hours is the next day. Every reader's rows pass here,
// so here they are bounded: a finite pose the pose plug-in takes (FieldThePluginRefuses), an
// elevation within kMaxElevation, a time within kMaxRelativeTime, and no more rows than
// ActiveInputLimits().fixes (beyond it reading stops).
inline constexpr double kUnknownHeading = std::numeric_limits<double>::quiet_NaN();

class SampleCollector {
  public:
    SampleCollector(ReadResult& result, bool timesOfDay);

    // False when the row was dropped or refused. A heading of kUnknownHeading is one the file
    // does not know at that row (a receiver writes no course while it stands): it holds the last
    // known one, and those before it the first; with none known, the recording has none.
    bool add(int line, double time, const Pose& pose);
    // Adds a fix on the ground whose file gives no height (such as 0 ft for "on the ground").
    bool addOnGround(int line, double time, const Pose& pose);
    // Adds a row of a file without times; false when it was refused.
    bool addUntimed(int line, const Pose& pose);
    // As above, for a reader that does not say the line: a problem names the row instead.
    void addUntimed(const Pose& pose) { addUntimed(0, pose); }

    // Makes the times relative to the first row and reports the repeats.
    void finish(std::optional<double> epochOfTimeZero);

  private:
    // False, with the error, for a pose out of bounds or one too many.
    bool admits(int line, const Pose& pose);

    bool unknownHeadings_ = false;

    ReadResult& result_;
    bool timesOfDay_;
    double dayOffset_ = 0;
    std::optional<double> last_;
    std::uint64_t repeats_ = 0;
    int firstRepeatLine_ = 0;
};

}  // namespace posesend
