// Where the poses come from: one fixed pose, a generated orbit, or the replay of a recording.
// The sender asks a source for the pose of each datagram; a source knows no file format.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "Orbit.h"
#include "PoseText.h"
#include "ReplayClock.h"
#include "Timeline.h"

namespace posesend {

struct ReplaySettings {
    double timeScale = 1;  // recording seconds per second of sending
    double start = 0;      // seconds into the recording; a loop resumes here
    bool loop = false;
    // One row per datagram: for a file without times played at the send rate, so that each
    // row is sent once, exactly as written.
    bool rowPerDatagram = false;
};

// Where a replay stands.
struct ReplayPosition {
    double time = 0;  // seconds into the recording
    double duration = 0;
    bool ended = false;           // past the last row without a loop: the last pose is held
    std::optional<double> epoch;  // the recording's clock at `time`, when the file tells it
    std::string_view format;      // the format the file was read as, or empty
    double speed = 1;             // recording seconds a second
    bool paused = false;
    // Recording seconds played so far, seeks aside, where keys steer the replay.
    std::optional<double> played;
};

struct SourcePose {
    Pose pose;
    std::optional<ReplayPosition> replay;
};

class PoseSource {
  public:
    static PoseSource fixed(const Pose& pose);
    static PoseSource orbit(const OrbitParameters& orbit);
    // `format` names the format the file was read as, for the summary: a name that lives as
    // long as the program (FlightFormatName's).
    static PoseSource replay(std::shared_ptr<const Timeline> timeline,
                             const ReplaySettings& settings, std::string_view format = {});

    // The pose of datagram `index` (counted from 0), sent `elapsedSeconds` after the start.
    SourcePose poseFor(std::uint64_t index, double elapsedSeconds) const;

    // For a replay played by its time: the clock of its instants, from the start at elapsed
    // second 0 at the settings' speed, which the sender may pause, seek and speed up; none
    // for a pose, an orbit and a replay of a row per datagram.
    std::optional<ReplayClock> replayClock() const;
    // The replay's pose at `instant` seconds into the recording, as its clock says; `ended`:
    // past the end, the last pose held.
    SourcePose replayAt(double instant, bool ended) const;

    // The recording a replay plays; none for a pose and an orbit.
    const std::shared_ptr<const Timeline>& timeline() const { return timeline_; }

  private:
    enum class Kind { fixed, orbit, replay };

    explicit PoseSource(Kind kind) : kind_(kind) {}
    SourcePose replayPose(std::uint64_t index, double elapsedSeconds) const;
    ReplayPosition position(double instant, bool ended) const;

    Kind kind_;
    Pose pose_;
    OrbitParameters orbit_;
    std::shared_ptr<const Timeline> timeline_;
    ReplaySettings replay_;
    std::string_view format_;
    std::size_t startRow_ = 0;
};

}  // namespace posesend
