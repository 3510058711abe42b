#include "FitReader.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "NumberText.h"
#include "TimeText.h"

namespace posesend {

namespace {

// 1989-12-31 00:00 UTC, from which FIT counts its timestamps, in seconds since 1970.
constexpr double kFitEpoch = 631065600;
// Timestamps below this count the seconds since the device was switched on, not the date.
constexpr std::uint64_t kFirstDateTime = 0x10000000;
constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;

// record: 0 position_lat, 1 position_long (sint32 semicircles), 2 altitude (uint16) and
// 78 enhanced_altitude (uint32), both in fifths of a metre from 500 m below sea level.
constexpr std::uint16_t kRecordMessage = 20;
// The record message has no heading field: the profile gives a fix's heading in gps_metadata
// (global 160), field 5, uint16 in hundredths of a degree, which devices write beside the
// records of the same second.
constexpr std::uint16_t kGpsMetadataMessage = 160;
constexpr std::uint8_t kHeadingField = 5;

// What a record says.
struct FitRecord {
    std::size_t offset = 0;
    std::optional<std::uint64_t> time;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;  // metres above sea level
};

FitRecord RecordOf(const FitDataMessage& message) {
    FitRecord record;
    record.offset = message.offset();
    record.time = message.time();
    std::optional<std::int64_t> latitude = message.signedField(0, 4);
    std::optional<std::int64_t> longitude = message.signedField(1, 4);
    if (latitude && longitude) {
        record.latitude = static_cast<double>(*latitude) * kDegreesPerSemicircle;
        record.longitude = static_cast<double>(*longitude) * kDegreesPerSemicircle;
    }
    std::optional<std::uint64_t> altitude = message.unsignedField(78, 4);
    if (!altitude) {
        altitude = message.unsignedField(2, 2);
    }
    if (altitude) {
        record.altitude = static_cast<double>(*altitude) / 5 - 500;
    }
    return record;
}

// Fixes skipped for one reason: how many, and where the first was.
struct Skipped {
    std::uint64_t count = 0;
    std::size_t first = 0;

    void add(std::size_t offset) {
        if (count++ == 0) {
            first = offset;
        }
    }
    void report(ReadResult& result, const std::string& what) const {
        if (count > 0) {
            result.warning(0, "skipped " + std::to_string(count) +
                                  (count == 1 ? " record" : " records") + " " + what +
                                  " (the first at byte " + std::to_string(first) + ")");
        }
    }
};

// What the first pass finds in the records, which decides how the second takes them.
struct FitSummary {
    bool positions = false;
    bool times = false;
    bool altitudes = false;
};

// The second pass: the records with a position made fixes, the headings put on them.
class FitFixes {
  public:
    FitFixes(ReadResult& result, const FitSummary& summary)
        : result_(result), summary_(summary), collector_(result, false) {}

    bool take(const FitDataMessage& message) {
        if (message.global() == kRecordMessage) {
            record(RecordOf(message));
        } else if (message.global() == kGpsMetadataMessage && message.time()) {
            if (std::optional<std::uint64_t> heading = message.unsignedField(kHeadingField, 2)) {
                this->heading(*message.time(), static_cast<double>(*heading) / 100);
            }
        }
        return !result_.tooManyErrors();
    }
    void finish();

  private:
    void record(const FitRecord& record);
    void heading(std::uint64_t time, double degrees);

    ReadResult& result_;
    FitSummary summary_;
    SampleCollector collector_;
    Skipped withoutPosition_;
    Skipped withoutAltitude_;
    Skipped withoutTime_;
    Skipped repeated_;
    std::optional<std::uint64_t> firstTime_;
    std::optional<std::uint64_t> lastTime_;
    // The first heading of a second whose record has not come yet.
    std::optional<std::pair<std::uint64_t, double>> pendingHeading_;
};

void FitFixes::heading(std::uint64_t time, double degrees) {
    if (degrees > 360) {
        return;
    }
    Recording& recording = result_.recording;
    if (!recording.times.empty() && recording.times.back() == static_cast<double>(time)) {
        if (std::isnan(recording.poses.back().heading)) {
            recording.poses.back().heading = degrees;
            recording.hasHeading = true;
        }
    } else if (!pendingHeading_ || pendingHeading_->first != time) {
        pendingHeading_ = {time, degrees};
    }
}

void FitFixes::record(const FitRecord& record) {
    std::string where = "byte " + std::to_string(record.offset) + ": ";
    if (!record.latitude) {
        withoutPosition_.add(record.offset);
        return;
    }
    if (summary_.altitudes && !record.altitude) {
        withoutAltitude_.add(record.offset);
        return;
    }
    if (summary_.times && !record.time) {
        withoutTime_.add(record.offset);
        return;
    }
    Pose pose;
    pose.latitude = *record.latitude;
    pose.longitude = *record.longitude;
    pose.elevation = record.altitude.value_or(0);
    pose.heading = kUnknownHeading;
    if (std::abs(pose.latitude) > 90) {
        result_.error(
            0, where + "the latitude " + FormatNumber(pose.latitude) + " is outside -90 to 90");
        return;
    }
    if (!summary_.times) {
        collector_.addUntimed(pose);
        return;
    }
    std::uint64_t time = *record.time;
    if (lastTime_ && time == *lastTime_) {
        repeated_.add(record.offset);
        return;
    }
    if (lastTime_ && time < *lastTime_) {
        result_.error(0, where + "the time goes back " +
                             FormatSeconds(static_cast<double>(*lastTime_ - time)) +
                             " from the record before");
        return;
    }
    if (pendingHeading_ && pendingHeading_->first == time) {
        pose.heading = pendingHeading_->second;
        result_.recording.hasHeading = true;
    }
    if (collector_.add(0, static_cast<double>(time), pose)) {
        firstTime_ = firstTime_.value_or(time);
        lastTime_ = time;
    }
}

void FitFixes::finish() {
    if (result_.tooManyErrors()) {
        result_.stoppedAtLimit();
    }
    if (result_.failed()) {
        return;
    }
    if (!summary_.times) {
        result_.recording.path = true;
    }
    bool dated = firstTime_ && *firstTime_ >= kFirstDateTime;
    collector_.finish(dated ? std::optional<double>(kFitEpoch) : std::nullopt);
    withoutPosition_.report(result_, "without a position");
    withoutAltitude_.report(result_, "without an altitude");
    withoutTime_.report(result_, "without a time");
    repeated_.report(result_, "with the same time as the record before");
}

}  // namespace

ReadResult ReadFit(std::string_view bytes) {
    ReadResult result;
    FitSummary summary;
    WalkFitMessages(bytes, result, [&](const FitDataMessage& message) {
        if (message.global() == kRecordMessage) {
            FitRecord record = RecordOf(message);
            if (record.latitude) {
                summary.positions = true;
                summary.times = summary.times || record.time.has_value();
                summary.altitudes = summary.altitudes || record.altitude.has_value();
            }
        }
        return true;
    });
    if (result.failed()) {
        return result;
    }
    if (!summary.positions) {
        result.error(0,
                     "no record with a position in the file (a device without GPS, or "
                     "indoors, records none)");
        return result;
    }
    if (!summary.altitudes) {
        result.recording.heightsMissing =
            Problem{Problem::Severity::error, 0, "the file's records give no altitude"};
    }
    // The walk's own problems were found in the first pass.
    ReadResult again;
    FitFixes fixes(result, summary);
    WalkFitMessages(bytes, again,
                    [&](const FitDataMessage& message) { return fixes.take(message); });
    fixes.finish();
    return result;
}

}  // namespace posesend
