// The status line of a pose, an orbit or a replay, and the closing summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PoseSource.h"

namespace posesend {

// Datagrams a second over the sends so far, the first at `firstSend` seconds and the last at
// `lastSend`; none until two have been sent.
std::optional<double> MeasuredRate(std::uint64_t sent, double firstSend, double lastSend);

// "1:03.2", "1:02:03.0": a time into the recording.
std::string FormatRecordingTime(double seconds);

// "replay 1:03.2/10:00.0 10% [#---------] 2x paused 12:01:03 UTC" (the speed when it is not
// 1x, and the clock when the file tells it), or,
// once past the end, "replay ended at 10:00.0, holding the last pose".
std::string FormatReplay(const ReplayPosition& position);

// "sent 12345 poses, 1000.0 a second, 12.3 s"; in a replay, its position and
// "; sent 12345, 1000.0/s".
std::string FormatStatus(std::uint64_t sent, std::optional<double> rate, double elapsedSeconds,
                         const std::optional<ReplayPosition>& replay = std::nullopt);

// `text` made to fit in `columns` (counted as UTF-8 characters): the parts it is made of, "; "
// between them and the most needed first, are left off from the last until it fits, and a
// first part that alone is too long is cut.
std::string FitStatusLine(const std::string& text, std::size_t columns);

// "sent 5000 poses to 127.0.0.1:49003 in 5.00 s (1000.0 a second)", and where the replay
// stopped, after the format the file was read as: "; read as KML; replay at 1:03.2 of 10:00.0"
// or "; replay ended, last pose held 2.5 s"; then each of `notes` on what was done with the
// file: "; heights: ...".
std::string FormatSummary(std::uint64_t sent, const std::string& destination, double elapsedSeconds,
                          std::optional<double> rate,
                          const std::optional<ReplayPosition>& replay = std::nullopt,
                          const std::vector<std::string>& notes = {});

// The replay's and the notes' part of the summary alone: "; read as KML; replay at ...; ...".
std::string FormatReplaySummary(const std::optional<ReplayPosition>& replay,
                                const std::vector<std::string>& notes);

}  // namespace posesend
