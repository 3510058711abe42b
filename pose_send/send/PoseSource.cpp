#include "PoseSource.h"

#include <algorithm>
#include <cmath>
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

SourcePose PoseSource::replayPose(std::uint64_t index, double elapsedSeconds) const {
    const Timeline& timeline = *timeline_;
    ReplayPosition position;
    position.duration = timeline.duration();
    SourcePose result;
    if (replay_.rowPerDatagram) {
        std::uint64_t rows = timeline.rows() - startRow_;
        std::uint64_t step = replay_.loop ? index % rows : std::min<std::uint64_t>(index, rows - 1);
        std::size_t row = startRow_ + static_cast<std::size_t>(step);
        position.time = timeline.timeOf(row);
        position.ended = !replay_.loop && row + 1 == timeline.rows();
        result.pose = timeline.row(row);
    } else {
        double time = replay_.start + replay_.timeScale * elapsedSeconds;
        double span = position.duration - replay_.start;
        if (replay_.loop && span > 0 && time >= position.duration) {
            time = replay_.start + std::fmod(time - replay_.start, span);
        }
        position.time = std::min(time, position.duration);
        position.ended = !replay_.loop && time >= position.duration;
        result.pose = timeline.poseAt(position.time);
    }
    if (timeline.startEpoch()) {
        position.epoch = *timeline.startEpoch() + position.time;
    }
    position.format = format_;
    result.replay = position;
    return result;
}

}  // namespace posesend
