/*
 * Builds what the command line asks to send. A file goes through PrepareLoadedFlight, which checks
 * it, times it and places its heights, and then through ReplayOfFlight, which turns the rows into
 * a timeline and its replay settings. That order matters, because the replay takes times and
 * heights as it finds them. Warnings and notes are appended to the caller's lists along the way,
 * so those gathered before a throw remain there. Live input takes a separate path and never
 * becomes a PoseSource.
 */
#include "SourceFromOptions.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

#include "FlightReader.h"
#include "Geoid.h"
#include "GroundSpeed.h"
#include "Heights.h"
#include "LiveSources.h"
#include "PoseSendError.h"
#include "StatusText.h"
#include "TimeText.h"

namespace posesend {

namespace {

// A knot is 1852 metres an hour, so 100 knots come to about 51.4 m/s.
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;

[[noreturn]] void InputError(const std::string& message) {
    throw PoseSendError(PoseSendError::Kind::input, message);
}

// Heights above the ground need the ground's elevation, which --elevation-offset gives; the
// heights stage adds it, after every other conversion.
void RequireGroundElevation(const Options& options, const LoadedFlight& flight,
                            const Recording& recording) {
    if (recording.heightsAboveGround && !options.elevationOffset) {
        const Problem& said = *recording.heightsAboveGround;
        std::string message = flight.sourceName;
        // Without a positive line number the message names the file alone: "flight.csv: ..."
        // instead of "flight.csv:3: ...".
        if (said.line > 0) {
            message += ':';
            message += std::to_string(said.line);
        }
        message += ": ";
        message += said.message;
        message +=
            ": the heights are above the ground, not sea level; give --elevation-offset M, the "
            "ground's elevation in metres, to fly them";
        InputError(message);
    }
    // Here there are no heights to add the offset to, so the offset itself becomes the height
    // flown.
    if (recording.heightsMissing && !options.elevationOffset) {
        InputError(flight.sourceName + ": " + recording.heightsMissing->message +
                   ": --elevation-offset M plays it at M metres above sea level");
    }
}

// A file without times at --ground-speed; a path without times needs a speed or a rate.
void TimeUntimedRows(const Options& options, const LoadedFlight& flight, Recording& recording,
                     std::vector<std::string>& warnings) {
    // An empty list of times is what marks a recording as untimed, here and in ReplayOfFlight.
    bool timed = !recording.times.empty();
    if (timed && options.groundSpeedKnots) {
        throw PoseSendError(PoseSendError::Kind::usage,
                            "--ground-speed: " + flight.sourceName +
                                " has its own times; --ground-speed is for a file without them");
    }
    // Only a path is refused. Other untimed rows go on without a speed or a rate, and
    // ReplayOfFlight spaces them at the send rate.
    if (!timed && recording.path && !options.groundSpeedKnots && !options.sampleRate) {
        InputError(flight.sourceName +
                   " is a path without times: give --ground-speed KT to fly it at a ground speed, "
                   "or --sample-rate HZ, its points a second (one point a datagram would make "
                   "the aircraft jump from one to the next)");
    }
    if (!timed && options.groundSpeedKnots) {
        // The count is of rows left out because they repeat the place before them: at a constant
        // speed no distance takes no time, so they could not have a time of their own.
        std::uint64_t dropped =
            TimeByGroundSpeed(recording, *options.groundSpeedKnots * kMetresPerSecondPerKnot);
        if (dropped > 0) {
            warnings.push_back(flight.sourceName + ": skipped " + std::to_string(dropped) +
                               (dropped == 1 ? " row" : " rows") +
                               " at the place of the row before, which take no time at a ground "
                               "speed");
        }
    }
}

}  // namespace

PoseSource ReplayOfFlight(const Options& options, LoadedFlight flight,
                          std::vector<std::string>& warnings) {
    // Stays valid to the end, as only flight.recording is moved out below, not the name or the
    // format.
    const std::string& sourceName = flight.sourceName;
    Recording& recording = flight.recording;
    // Read before the recording is moved into the timeline; rowPerDatagram still needs it
    // afterwards.
    bool timed = !recording.times.empty();
    // One missing angle of the three is enough for the warning, since deriving it depends on how
    // far apart the rows are. At a rate of 50 that is 1 / 50 = 0.02 seconds.
    if (!timed && !options.sampleRate &&
        !(recording.hasHeading && recording.hasPitch && recording.hasRoll)) {
        // A turn played at 1000 rows a second banks far more steeply than the same rows at the
        // rate they were logged.
        warnings.push_back(sourceName +
                           " has no time column: the attitude is derived with its rows " +
                           FormatSeconds(1 / options.rate) +
                           " apart, one a datagram; --sample-rate HZ tells the rows a second "
                           "it was recorded at");
    }
    // --sample-rate wins over the send rate; the timeline takes the seconds between rows, so 10
    // rows a second become 0.1.
    double rowRate = options.sampleRate.value_or(options.rate);
    auto timeline = std::make_shared<const Timeline>(std::move(flight.recording), 1 / rowRate);
    // Can only be tested once the timeline exists, as that knows the duration. A start exactly at
    // the end is accepted.
    if (options.start > timeline->duration()) {
        throw PoseSendError(PoseSendError::Kind::usage,
                            "--start: " + FormatRecordingTime(options.start) +
                                " is past the end of the recording at " +
                                FormatRecordingTime(timeline->duration()));
    }
    ReplaySettings settings;
    settings.timeScale = options.timeScale;
    settings.start = options.start;
    settings.loop = options.loop;
    // Rows without times at the send rate go out one a datagram, each exactly as written.
    settings.rowPerDatagram = !timed && !options.sampleRate && options.timeScale == 1;
    return PoseSource::replay(std::move(timeline), settings, FlightFormatName(flight.format));
}

LoadedFlight PrepareFlight(const Options& options, std::vector<std::string>& warnings,
                           std::vector<std::string>& notes) {
    return PrepareLoadedFlight(
        options, ReadFlight(options.filePath, options.format, options.aircraft), warnings, notes);
}

LoadedFlight PrepareLoadedFlight(const Options& options, LoadedFlight flight,
                                 std::vector<std::string>& warnings,
                                 std::vector<std::string>& notes) {
    // The reader's own warnings go in first, ahead of those from the timing and the heights.
    warnings.insert(warnings.end(), flight.warnings.begin(), flight.warnings.end());
    Recording& recording = flight.recording;
    // Refuses heights that cannot be flown before the later steps change the recording.
    RequireGroundElevation(options, flight, recording);
    TimeUntimedRows(options, flight, recording, warnings);
    // Filled by position, so the order here must follow the fields of HeightSettings;
    // MakeLiveInput lists the same four.
    HeightSettings heights{options.heights, options.qnh, options.groundElevation,
                           options.elevationOffset};
    HeightsPlaced placed = PlaceHeights(recording, heights, Egm96(), flight.sourceName);
    warnings.insert(warnings.end(), placed.warnings.begin(), placed.warnings.end());
    // `recording` refers into `flight`, so what the steps above did to it is in the flight
    // returned.
    notes.push_back(placed.summary);
    return flight;
}

PoseSource MakeSource(const Options& options, std::vector<std::string>& warnings,
                      std::vector<std::string>& notes) {
    switch (options.mode) {
        case Mode::file:
            // The flight is prepared before the replay's body runs, so its warnings come before
            // the replay's.
            return ReplayOfFlight(options, PrepareFlight(options, warnings, notes), warnings);
        case Mode::orbit:
            return PoseSource::orbit(options.orbit);
        // Leaves the switch for the fixed pose at the end, which gives the function a return after
        // it without a default case.
        case Mode::pose:
            break;
        case Mode::live:
            // Live poses are not a source of instants: the live sender plays them.
            throw std::logic_error("a live source has no PoseSource");
    }
    return PoseSource::fixed(options.pose);
}

std::unique_ptr<LiveInput> MakeLiveInput(const Options& options, bool destinationIsLocal) {
    LiveInputSettings settings;
    settings.live = options.live;
    settings.aircraft = options.aircraft;
    settings.heights = {options.heights, options.qnh, options.groundElevation,
                        options.elevationOffset};
    // Calls the overload that takes LiveInputSettings, not this function again. There must be at
    // least one destination, as front() of an empty list is undefined; only the first one's port
    // is passed on.
    return MakeLiveInput(settings, options.destinations.front().port, destinationIsLocal);
}

}  // namespace posesend
