/*
 * Collects a file's rows into a recording, checking each pose and keeping the times strictly
 * rising. A reader calls add, addOnGround or addUntimed for each row and then finish once; all
 * three go through admits, which records an error for a pose it refuses. last_ and dayOffset_
 * carry the clock from row to row, while unknown headings stay NaN until finish fills them in.
 */
#include "Recording.h"

#include <algorithm>
#include <cmath>

#include "InputLimits.h"
#include "NumberText.h"
#include "TimeText.h"

namespace posesend {

namespace {

constexpr double kDay = 86400;

// Starting from the first known heading also fills the rows before it: NaN, 90, NaN, 95 becomes
// 90, 90, 90, 95. With none known, every heading becomes 0 and hasHeading is cleared.
void HoldUnknownHeadings(Recording& recording) {
    std::vector<Pose>& poses = recording.poses;
    auto known = std::find_if(poses.begin(), poses.end(),
                              [](const Pose& pose) { return !std::isnan(pose.heading); });
    recording.hasHeading = recording.hasHeading && known != poses.end();
    double last = known == poses.end() ? 0 : known->heading;
    for (Pose& pose : poses) {
        if (std::isnan(pose.heading)) {
            pose.heading = last;
        } else {
            last = pose.heading;
        }
    }
}

}  // namespace

SampleCollector::SampleCollector(ReadResult& result, bool timesOfDay)
    : result_(result), timesOfDay_(timesOfDay) {}

bool SampleCollector::admits(int line, const Pose& pose) {
    std::string where = line > 0
                            ? std::string()
                            : "row " + std::to_string(result_.recording.poses.size() + 1) + ": ";
    if (result_.recording.poses.size() >= ActiveInputLimits().fixes) {
        result_.giveUp(line, where + TooManyFixesMessage());
        return false;
    }
    if (std::isnan(pose.heading)) {
        unknownHeadings_ = true;
    }
    for (int i = 0; i < kPoseFieldCount; ++i) {
        // A NaN heading means unknown and is let through, but an infinite one is refused.
        if (!std::isfinite(PoseField(pose, i)) && !(i == 2 && std::isnan(pose.heading))) {
            result_.error(
                line, where + "the " + std::string(kPoseFieldNames[i]) + " is not a finite number");
            return false;
        }
    }
    // A heading not known yet is held from another row later.
    Pose known = pose;
    // Only the copy gets 0, so the check does not refuse the NaN and the stored row still counts
    // as unknown.
    known.heading = std::isnan(pose.heading) ? 0 : pose.heading;
    if (std::optional<int> refused = FieldThePluginRefuses(known)) {
        result_.error(line, where + DescribePluginRefusal(known, *refused));
        return false;
    }
    if (std::abs(pose.elevation) > kMaxElevation) {
        result_.error(line, where + "the elevation " + FormatNumber(pose.elevation) +
                                " m is outside -1000 to 1000 km");
        return false;
    }
    return true;
}

bool SampleCollector::addUntimed(int line, const Pose& pose) {
    if (!admits(line, pose)) {
        return false;
    }
    result_.recording.poses.push_back(pose);
    return true;
}

bool SampleCollector::add(int line, double time, const Pose& pose) {
    if (!std::isfinite(time) || std::abs(time + dayOffset_) > kMaxRelativeTime) {
        result_.error(
            line, "the time " + FormatNumber(time + dayOffset_) + " s is outside -1e10 to 1e10 s");
        return false;
    }
    if (!admits(line, pose)) {
        return false;
    }
    double t = time + dayOffset_;
    // After 86390, a time of 5 lies more than half a day back, so it becomes 86405 and later rows
    // get the same offset. A row that admits refused does not get this far and cannot move the
    // day.
    if (last_ && timesOfDay_ && t < *last_ - kDay / 2) {
        dayOffset_ += kDay;
        t += kDay;
    }
    if (last_ && t == *last_) {
        if (repeats_++ == 0) {
            firstRepeatLine_ = line;
        }
        return false;
    }
    if (last_ && t < *last_) {
        result_.error(line,
                      "the time goes back " + FormatSeconds(*last_ - t) + " from the row before");
        return false;
    }
    // Times and poses grow together, so that an index means the same row in both.
    last_ = t;
    result_.recording.times.push_back(t);
    result_.recording.poses.push_back(pose);
    return true;
}

bool SampleCollector::addOnGround(int line, double time, const Pose& pose) {
    if (!add(line, time, pose)) {
        return false;
    }
    result_.recording.groundRows.push_back(result_.recording.poses.size() - 1);
    return true;
}

void SampleCollector::finish(std::optional<double> epochOfTimeZero) {
    if (unknownHeadings_) {
        HoldUnknownHeadings(result_.recording);
    }
    std::vector<double>& times = result_.recording.times;
    if (!times.empty()) {
        // This must be a copy, since the loop turns the first time into 0.
        double first = times.front();
        for (double& t : times) {
            t -= first;
        }
        if (epochOfTimeZero) {
            // The epoch belongs to time 0 of the file's clock: with midnight given and a first row
            // at 36000, the start is midnight plus 36000 s.
            result_.recording.startEpoch = *epochOfTimeZero + first;
        }
    }
    if (repeats_ > 0) {
        result_.warning(firstRepeatLine_,
                        "skipped " + std::to_string(repeats_) + (repeats_ == 1 ? " row" : " rows") +
                            " with the same time as the row before (the first here)");
    }
}

}  // namespace posesend
