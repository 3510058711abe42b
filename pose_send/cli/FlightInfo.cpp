/*
 * Describes a loaded flight as text: its source, format and number of fixes, then labelled lines
 * for times, position ranges, heights, attitude and warnings. One entry point loads the flight
 * itself and adds that nothing was sent; it hands the rest to the other, which works on a flight
 * already loaded. The lines are built from the prepared recording, so they show the values after
 * preparation, not the raw file.
 */
#include "FlightInfo.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "NumberText.h"
#include "PoseSendError.h"
#include "SourceFromOptions.h"
#include "StatusText.h"

namespace posesend {

namespace {

std::string TwoDigits(long long value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// "2024-05-01 12:00:00 UTC", from seconds since 1970 (the civil calendar from a day count).
std::string UtcText(double epoch) {
    auto seconds = static_cast<long long>(std::floor(epoch));
    // Rounds down before 1970 too, where plain division would round towards zero: second -1 is day
    // -1, and the time of day comes out as 23:59:59.
    long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    long long ofDay = seconds - days * 86400;
    // Counts days from 1 March of year 0, in eras of 400 years (146097 days). Years that begin in
    // March have the leap day last, so month lengths need no leap case. For 2024-05-01, day 19844
    // becomes 739312: era 5, day 8827 of it, year 24, day 61, month index 2, which is May, day 1.
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long dayOfEra = z - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long monthIndex = (5 * dayOfYear + 2) / 153;
    long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day) + " " +
           TwoDigits(ofDay / 3600) + ":" + TwoDigits(ofDay / 60 % 60) + ":" +
           TwoDigits(ofDay % 60) + " UTC";
}

std::string Range(double low, double high, int decimals, const std::string& unit) {
    return FormatFixed(low, decimals) + " to " + FormatFixed(high, decimals) + unit;
}

std::string Line(const std::string& name, const std::string& text) {
    std::string padded = "  " + name;
    // Text starts at column 14, or one space after a name too long for that, so the two never run
    // together.
    padded.resize(std::max<std::size_t>(padded.size() + 1, 14), ' ');
    return padded + text + "\n";
}

std::string TimesLine(const Options& options, const Recording& recording) {
    std::size_t rows = recording.poses.size();
    if (recording.times.empty()) {
        double rate = options.sampleRate.value_or(options.rate);
        // The time runs between rows, so 101 rows at 10 a second last 10 seconds, and a single row
        // lasts none.
        double seconds = rows > 1 ? static_cast<double>(rows - 1) / rate : 0;
        return "none in the file: " + std::string(options.sampleRate ? "--sample-rate" : "--rate") +
               " plays its rows " + FormatFixed(rate, rate < 10 ? 2 : 0) + " a second, " +
               FormatRecordingTime(seconds) + " in all";
    }
    // Times count from the start of the recording, so the last one is also the duration and the
    // offset from the start date.
    std::string duration = FormatRecordingTime(recording.times.back());
    if (!recording.startEpoch) {
        return "0:00.0 to " + duration + " (the file has no date)";
    }
    return UtcText(*recording.startEpoch) + " to " +
           UtcText(*recording.startEpoch + recording.times.back()) + " (" + duration + ")";
}

std::string AttitudeLine(const Recording& recording) {
    std::vector<std::string> given;
    std::vector<std::string> derived;
    (recording.hasHeading ? given : derived).emplace_back("heading");
    (recording.hasPitch ? given : derived).emplace_back("pitch");
    (recording.hasRoll ? given : derived).emplace_back("roll");
    // Joins one to three names: "heading", "heading and pitch", "heading, pitch and roll".
    auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i) {
            text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
        }
        return text;
    };
    if (derived.empty()) {
        return joined(given) + " from the file";
    }
    return joined(derived) + " derived from the track" +
           (given.empty() ? "" : "; " + joined(given) + " from the file");
}

}  // namespace

std::string FlightInfoText(const Options& options) {
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    LoadedFlight flight;
    try {
        flight = PrepareFlight(options, warnings, notes);
    } catch (const PoseSendError& error) {
        // An ADS-B file of several aircraft lists them: that is what there is to tell of it.
        std::string message = error.what();
        // The case is recognised by the wording of the message alone, so this text must change
        // together with the one thrown. Any other error goes on to the caller unchanged.
        if (message.find(" aircraft in the file: choose one with --aircraft") ==
            std::string::npos) {
            throw;
        }
        return message + "\nNothing was sent.\n";
    }
    return FlightInfoLines(options, flight, warnings, notes) +
           "Nothing was sent; without --info the file is played.\n";
}

std::string FlightInfoLines(const Options& options, const LoadedFlight& flight,
                            const std::vector<std::string>& warnings,
                            const std::vector<std::string>& notes) {
    const Recording& recording = flight.recording;
    // The limits start at the opposite ends, so the first pose sets both. Elevation has no such
    // fixed ends and starts from the first pose, which means the recording must hold at least one.
    double lowLatitude = 90, highLatitude = -90, lowLongitude = 180, highLongitude = -180;
    double lowElevation = recording.poses.front().elevation, highElevation = lowElevation;
    for (const Pose& pose : recording.poses) {
        lowLatitude = std::min(lowLatitude, pose.latitude);
        highLatitude = std::max(highLatitude, pose.latitude);
        lowLongitude = std::min(lowLongitude, pose.longitude);
        highLongitude = std::max(highLongitude, pose.longitude);
        lowElevation = std::min(lowElevation, pose.elevation);
        highElevation = std::max(highElevation, pose.elevation);
    }
    std::size_t rows = recording.poses.size();
    std::string text = flight.sourceName + ": " + std::string(FlightFormatName(flight.format)) +
                       ", " + std::to_string(rows) + (rows == 1 ? " fix" : " fixes") +
                       (recording.path ? ", a path without times" : "") + "\n";
    text += Line("times", TimesLine(options, recording));
    text += Line("latitude", Range(lowLatitude, highLatitude, 6, ""));
    text += Line("longitude", Range(lowLongitude, highLongitude, 6, ""));
    text += Line("elevation", Range(lowElevation, highElevation, 1, " m above sea level, as sent"));
    for (const std::string& note : notes) {
        // The label already says "heights", so the same nine-character prefix is cut from the
        // note.
        text += Line("heights", note.starts_with("heights: ") ? note.substr(9) : note);
    }
    text += Line("attitude", AttitudeLine(recording));
    for (const std::string& warning : warnings) {
        text += Line("warning", warning);
    }
    return text;
}

}  // namespace posesend
