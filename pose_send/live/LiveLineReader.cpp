#include "LiveLineReader.h"

#include <utility>

#include "PoseSendError.h"
#include "PoseText.h"
#include "TableReader.h"

namespace posesend {

namespace {

// Without the blanks around it, and without the CR of a CR LF line end.
std::string_view TrimmedLine(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

LiveLineReader::LiveLineReader(std::string sourceName) : sourceName_(std::move(sourceName)) {}

std::string LiveLineReader::where(int line) const {
    return line > 0 ? sourceName_ + ":" + std::to_string(line) + ": " : sourceName_ + ": ";
}

LiveLine LiveLineReader::read(std::string_view line) {
    ++lineNumber_;
    std::string_view content = TrimmedLine(line.substr(0, line.find('#')));
    if (content.empty()) {
        return {};
    }
    if (!started_) {
        started_ = true;
        if (IsHeaderLine(content)) {
            header_ = std::string(content);
            headerLine_ = lineNumber_;
            return {};
        }
    }
    return readRow(content);
}

void LiveLineReader::readFirstRow(const Recording& recording, LiveLine& live) {
    if (recording.heightsMissing) {
        // A live row is sent as it comes: without a height there is nothing to send.
        throw PoseSendError(PoseSendError::Kind::input,
                            where(headerLine_) + recording.heightsMissing->message);
    }
    firstRow_ = false;
    timed_ = !recording.times.empty();
    std::string missing;
    for (auto [has, name] :
         {std::pair{recording.hasHeading, "heading"}, std::pair{recording.hasPitch, "pitch"},
          std::pair{recording.hasRoll, "roll"}}) {
        if (!has) {
            missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
    }
    if (!missing.empty()) {
        live.warnings.push_back(where(headerLine_) + "no " + missing +
                                " column: a live row is sent with 0 there");
    }
}

LiveLine LiveLineReader::readRow(std::string_view row) {
    // The table reader reads the row as a file of the header, the row before (whose time the
    // row's follows) and the row: every rule of a file holds for the stream alike.
    bool follows = header_ && timed_ && !firstRow_;
    // A line of names among rows of numbers is a line that is no pose, not a new header.
    if (!header_ && IsHeaderLine(row)) {
        LiveLine live;
        live.problem = where(lineNumber_) + "not a pose: " + Quoted(row) +
                       " is no six numbers (roll pitch heading latitude longitude elevation)";
        return live;
    }
    std::string text;
    if (header_) {
        text = *header_ + "\n";
    }
    if (follows) {
        text += previousRow_ + "\n";
    }
    text += row;
    ReadResult result = ReadTable(text);
    int lines[] = {0, header_ ? headerLine_ : lineNumber_, follows ? previousLine_ : lineNumber_,
                   lineNumber_};
    auto lineOf = [&](int readLine) {
        return readLine >= 0 && readLine <= 3 ? lines[readLine] : lineNumber_;
    };

    LiveLine live;
    std::string headerErrors;
    for (const Problem& problem : result.problems) {
        std::string message = where(lineOf(problem.line)) + problem.message;
        bool onHeader = header_ && problem.line == 1;
        if (problem.severity == Problem::Severity::error) {
            if (onHeader) {
                headerErrors += (headerErrors.empty() ? "" : "\npose-send: ") + message;
            } else if (live.problem.empty()) {
                live.problem = message;
            }
        } else if (onHeader) {
            if (firstRow_) {
                live.warnings.push_back(message);
            }
        } else if (live.problem.empty()) {
            // A row the reader skips (one repeating the time before it) is dropped.
            live.problem = message;
        }
    }
    if (!headerErrors.empty()) {
        throw PoseSendError(PoseSendError::Kind::input, headerErrors);
    }
    const Recording& recording = result.recording;
    std::size_t expected = follows ? 2 : 1;
    if (!live.problem.empty() || recording.poses.size() != expected) {
        if (live.problem.empty()) {
            live.problem = where(lineNumber_) + "the row could not be read";
        }
        return live;
    }
    if (firstRow_) {
        readFirstRow(recording, live);
    }
    live.pose = recording.poses.back();
    if (timed_) {
        live.stamp = follows ? previousStamp_ + recording.times.back() : 0.0;
        previousStamp_ = *live.stamp;
        previousRow_ = std::string(row);
        previousLine_ = lineNumber_;
    }
    return live;
}

}  // namespace posesend
