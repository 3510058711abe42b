// Lines of live text as they come from standard input: six numbers a line in datagram order,
// used as soon as each is read, or a table whose header line names its columns, as the table
// reader reads a file, each row timed by its time column when it has one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PoseText.h"
#include "Recording.h"

namespace posesend {

struct LiveLine {
    std::optional<Pose> pose;     // none for a blank line, a comment, the header or a bad row
    std::optional<double> stamp;  // seconds, from the time column, rising from row to row
    std::string problem;          // "stdin:7: ...": why the row was dropped
    std::vector<std::string> warnings;
};

class LiveLineReader {
  public:
    // `sourceName` starts every message, as in "stdin:7: ...".
    explicit LiveLineReader(std::string sourceName);

    // One line without its line end. Throws PoseSendError (input) for a header the table
    // reader refuses (a missing latitude column, an unknown unit): no row could be read.
    LiveLine read(std::string_view line);

  private:
    LiveLine readRow(std::string_view row);
    // What the first row tells of the stream: whether it is timed, the angles it lacks.
    void readFirstRow(const Recording& recording, LiveLine& live);
    std::string where(int line) const;

    std::string sourceName_;
    int lineNumber_ = 0;
    bool started_ = false;
    std::optional<std::string> header_;
    int headerLine_ = 0;
    bool firstRow_ = true;
    bool timed_ = false;
    std::string previousRow_;  // the last good timed row, which the next one's time follows
    int previousLine_ = 0;
    double previousStamp_ = 0;
};

}  // namespace posesend
