/*
 * Gives the pose for a datagram from one of three kinds of source, set by the factory that built
 * it. A fixed pose ignores index and time, an orbit uses elapsed time alone, and a replay uses
 * either a clock over the recording or, with a row per datagram, the index. Both replay paths fill
 * the same position record.
 */
#include "PoseSource.h"

#include <algorithm>
#include <utility>

namespace posesend {

PoseSource PoseSource::fixed(const Pose& pose) {
    PoseSource source(Kind::fixed);
    source.pose_ = pose;
    return source;
}

PoseSource PoseSource::orbit(const OrbitParameters& orbit) {
    PoseSource source(Kind::orbit);
    source.orbit_ = orbit;
    return source;
}

PoseSource PoseSource::replay(std::shared_ptr<const Timeline> timeline,
                              const ReplaySettings& settings, std::string_view format) {
    PoseSource source(Kind::replay);
    source.timeline_ = std::move(timeline);
    source.replay_ = settings;
    source.format_ = format;
    if (settings.rowPerDatagram) {
        // The first row at or after the start.
        std::size_t row = 0;
        // For rows at 0, 1, 2 and 3 s and a start of 1.5 this stops at row 2. The row + 1 bound
        // keeps the last row when the start lies past them all.
        while (row + 1 < source.timeline_->rows() &&
               source.timeline_->timeOf(row) < settings.start) {
            ++row;
        }
        source.startRow_ = row;
    }
    return source;
}

SourcePose PoseSource::poseFor(std::uint64_t index, double elapsedSeconds) const {
    switch (kind_) {
        case Kind::fixed:
            return {pose_, std::nullopt};
        case Kind::orbit:
            return {OrbitPose(orbit_, elapsedSeconds), std::nullopt};
        case Kind::replay:
            break;
    }
    return replayPose(index, elapsedSeconds);
}

std::optional<ReplayClock> PoseSource::replayClock() const {
    if (kind_ != Kind::replay || replay_.rowPerDatagram) {
        return std::nullopt;
    }
    // Built afresh on each call, so pausing or seeking a returned clock does not change what
    // poseFor gives.
    return ReplayClock(replay_.start, timeline_->duration(), replay_.timeScale, replay_.loop, 0);
}

SourcePose PoseSource::replayPose(std::uint64_t index, double elapsedSeconds) const {
    if (std::optional<ReplayClock> clock = replayClock()) {
        return replayAt(clock->instantAt(elapsedSeconds), clock->endedAt(elapsedSeconds));
    }
    const Timeline& timeline = *timeline_;
    std::uint64_t rows = timeline.rows() - startRow_;
    // With 5 rows and startRow_ 2, rows is 3: index 4 gives step 1 and row 3 in a loop, or step 2
    // and row 4, the last, without one. The recording must have at least one row.
    std::uint64_t step = replay_.loop ? index % rows : std::min<std::uint64_t>(index, rows - 1);
    std::size_t row = startRow_ + static_cast<std::size_t>(step);
    SourcePose result{timeline.row(row),
                      position(timeline.timeOf(row), !replay_.loop && row + 1 == timeline.rows())};
    return result;
}

SourcePose PoseSource::replayAt(double instant, bool ended) const {
    return {timeline_->poseAt(instant), position(instant, ended)};
}

ReplayPosition PoseSource::position(double instant, bool ended) const {
    ReplayPosition position;
    position.time = instant;
    position.duration = timeline_->duration();
    position.ended = ended;
    if (timeline_->startEpoch()) {
        position.epoch = *timeline_->startEpoch() + instant;
    }
    position.format = format_;
    return position;
}

}  // namespace posesend
