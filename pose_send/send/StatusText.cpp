/*
 * Builds the sender's status line and closing summary as strings, with no state kept between
 * calls. Both draw on the same helpers for counts, rates and recording times. FormatSummary ends
 * with what FormatReplaySummary returns, which can also be asked for alone. Parts are joined by ";
 * ", the mark FitStatusLine looks for when it shortens a line.
 */
#include "StatusText.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "NumberText.h"

namespace posesend {

namespace {

constexpr int kBarWidth = 10;

// Fixed-point text with a "." in any locale, as in the datagrams.
std::string Fixed(double value, int decimals) {
    return FormatFixed(value, decimals);
}

std::string Poses(std::uint64_t sent) {
    return std::to_string(sent) + (sent == 1 ? " pose" : " poses");
}

std::string TwoDigits(long long value) {
    std::string text = std::to_string(value);
    if (text.size() < 2) {
        text.insert(0, 1, '0');
    }
    return text;
}

// Characters of UTF-8 text: the bytes that do not continue one.
std::size_t Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xc0) != 0x80;
    }));
}

}  // namespace

std::string FitStatusLine(const std::string& text, std::size_t columns) {
    std::string_view fitted = text;
    // Each round drops the last part with its separator. The loop ends when the text fits or a
    // single part is left, which is then cut below.
    while (Columns(fitted) > columns) {
        std::size_t lastPart = fitted.rfind("; ");
        if (lastPart == std::string_view::npos) {
            break;
        }
        fitted = fitted.substr(0, lastPart);
    }
    std::string result(fitted);
    if (Columns(result) > columns) {
        // Cut at a character's start, never inside one.
        std::size_t kept = 0;
        std::size_t end = 0;
        while (end < result.size()) {
            std::size_t next = end + 1;
            while (next < result.size() &&
                   (static_cast<unsigned char>(result[next]) & 0xc0) == 0x80) {
                ++next;
            }
            // `end` moves past a character only once it is known to fit. With 2 columns, "aéb"
            // gives ends of 1 and 3 and stops at "b", keeping the 3 bytes of "aé". With 0 columns
            // nothing is kept.
            if (++kept > columns) {
                break;
            }
            end = next;
        }
        result.resize(end);
    }
    return result;
}

std::optional<double> MeasuredRate(std::uint64_t sent, double firstSend, double lastSend) {
    // Also none when both sends carry the same time, which would divide by zero.
    if (sent < 2 || !(lastSend > firstSend)) {
        return std::nullopt;
    }
    // The sends bound one interval fewer than their number: 5 sends from 0 to 4 seconds make 1 a
    // second.
    return static_cast<double>(sent - 1) / (lastSend - firstSend);
}

std::string FormatRecordingTime(double seconds) {
    // Tenths are cut, not rounded, so 59.96 shows as 0:59.9 and a time is not shown before it is
    // reached. The small addition keeps a value a hair under a tenth from losing it: 63.19999999
    // becomes 632 tenths, shown as 1:03.2. Negative times show as 0:00.0.
    double tenths = std::floor(std::max(seconds, 0.0) * 10 + 1e-6);
    auto whole = static_cast<long long>(tenths / 10);
    int tenth = static_cast<int>(tenths - static_cast<double>(whole) * 10);
    long long hours = whole / 3600;
    long long minutes = whole / 60 % 60;
    std::string text =
        hours > 0 ? std::to_string(hours) + ":" + TwoDigits(minutes) : std::to_string(minutes);
    return text + ":" + TwoDigits(whole % 60) + "." + std::to_string(tenth);
}

std::string FormatReplay(const ReplayPosition& position) {
    // Once ended, the speed, the pause and the clock are left out, and the time shown is the
    // duration, not position.time.
    if (position.ended) {
        return "replay ended at " + FormatRecordingTime(position.duration) +
               ", holding the last pose";
    }
    // A recording of no length counts as fully played, which also avoids dividing by zero. The
    // clamp keeps `filled` within the bar, so neither string length below can go negative.
    double fraction =
        position.duration > 0 ? std::clamp(position.time / position.duration, 0.0, 1.0) : 1.0;
    // Cut down, like the percentage: 63.2 of 600 seconds is 0.105, giving one mark and 10%. The
    // tenth mark comes only at the very end.
    int filled = static_cast<int>(fraction * kBarWidth);
    std::string text = "replay " + FormatRecordingTime(position.time) + "/" +
                       FormatRecordingTime(position.duration) + " " +
                       std::to_string(static_cast<int>(fraction * 100)) + "% [" +
                       std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "]";
    if (position.speed != 1) {
        text += ' ';
        text += FormatNumber(position.speed);
        text += 'x';
    }
    if (position.paused) {
        text += " paused";
    }
    if (position.epoch) {
        auto second = static_cast<long long>(std::floor(*position.epoch));
        // % keeps the sign of a time before 1970, so a day is added and the remainder taken again:
        // -1 becomes 86399, shown as 23:59:59.
        long long ofDay = ((second % 86400) + 86400) % 86400;
        text += ' ';
        text += TwoDigits(ofDay / 3600);
        text += ':';
        text += TwoDigits(ofDay / 60 % 60);
        text += ':';
        text += TwoDigits(ofDay % 60);
        text += " UTC";
    }
    return text;
}

std::string FormatStatus(std::uint64_t sent, std::optional<double> rate, double elapsedSeconds,
                         const std::optional<ReplayPosition>& replay) {
    // The rate is missing until it can be measured, so a dash holds its place.
    std::string rateText = rate ? Fixed(*rate, 1) : "-";
    if (replay) {
        // Short enough for an 80-column terminal: the replay's own clock shows the progress.
        return FormatReplay(*replay) + "; sent " + std::to_string(sent) + ", " + rateText + "/s";
    }
    return "sent " + Poses(sent) + ", " + rateText + " a second, " + Fixed(elapsedSeconds, 1) +
           " s";
}

std::string FormatSummary(std::uint64_t sent, const std::string& destination, double elapsedSeconds,
                          std::optional<double> rate, const std::optional<ReplayPosition>& replay,
                          const std::vector<std::string>& notes) {
    std::string summary =
        "sent " + Poses(sent) + " to " + destination + " in " + Fixed(elapsedSeconds, 2) + " s";
    if (rate) {
        summary += " (" + Fixed(*rate, 1) + " a second)";
    }
    return summary + FormatReplaySummary(replay, notes);
}

std::string FormatReplaySummary(const std::optional<ReplayPosition>& replay,
                                const std::vector<std::string>& notes) {
    std::string summary;
    if (replay) {
        if (!replay->format.empty()) {
            summary += "; read as " + std::string(replay->format);
        }
        // `ended` decides between the two forms; the time played follows either, when it is known.
        summary += replay->ended ? "; replay ended at " + FormatRecordingTime(replay->duration)
                                 : "; replay at " + FormatRecordingTime(replay->time) + " of " +
                                       FormatRecordingTime(replay->duration);
        if (replay->played) {
            summary += ", " + FormatRecordingTime(*replay->played) + " played";
        }
    }
    for (const std::string& note : notes) {
        summary += "; " + note;
    }
    return summary;
}

}  // namespace posesend
