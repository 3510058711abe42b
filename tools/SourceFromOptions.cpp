/*
 * Builds the PoseSource that the options ask for. An orbit or a single pose is passed straight on,
 * while a file is read, has its heights placed, is laid on a timeline and gets its replay
 * settings, in that order. Warnings and notes are appended to the caller's lists, and those added
 * before an exception stay there.
 */
#include "SourceFromOptions.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "FlightReader.h"
#include "Geoid.h"
#include "Heights.h"
#include "PoseSendError.h"
#include "StatusText.h"
#include "TimeText.h"

namespace posesend {

namespace {

PoseSource ReplaySource(const Options& options, std::vector<std::string>& warnings,
                        std::vector<std::string>& notes) {
    LoadedFlight flight = ReadFlight(options.filePath, options.aircraft);
    warnings.insert(warnings.end(), flight.warnings.begin(), flight.warnings.end());
    std::string sourceName = options.filePath == "-" ? std::string("stdin") : options.filePath;
    HeightSettings heights{options.heights, options.qnh, options.groundElevation,
                           options.elevationOffset};
    // Has to come before the recording is moved into the timeline.
    HeightsPlaced placed = PlaceHeights(flight.recording, heights, Egm96(), sourceName);
    warnings.insert(warnings.end(), placed.warnings.begin(), placed.warnings.end());
    notes.push_back(placed.summary);
    const Recording& recording = flight.recording;
    // Saved now because it is needed again after the move, when the recording reference no longer
    // shows the flight's rows.
    bool timed = !recording.times.empty();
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
    // Sets the spacing of rows without times: at 50 rows a second they lie 0.02 s apart. A given
    // sample rate wins over the send rate.
    double rowRate = options.sampleRate.value_or(options.rate);
    auto timeline = std::make_shared<const Timeline>(std::move(flight.recording), 1 / rowRate);
    // A start exactly at the end is accepted. A recording of one row has length 0, so a start of
    // 10 is refused.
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
    return PoseSource::replay(std::move(timeline), settings);
}

}  // namespace

PoseSource MakeSource(const Options& options, std::vector<std::string>& warnings,
                      std::vector<std::string>& notes) {
    switch (options.mode) {
        case Mode::file:
            return ReplaySource(options, warnings, notes);
        case Mode::orbit:
            return PoseSource::orbit(options.orbit);
        case Mode::pose:
            break;
        case Mode::live:
            // Live poses are not a source of instants: the live sender plays them.
            throw std::logic_error("a live source has no PoseSource");
    }
    // Reached for a single pose, whose case leaves the switch with break.
    return PoseSource::fixed(options.pose);
}

}  // namespace posesend
