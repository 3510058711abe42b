/*
 * Turns the lines of a text connection into poses, one read call per line. The first line of a
 * known kind settles the content, and later lines go to that content's parser until restart. The
 * fixes that come out meet in place, which finds their height, passes over repeats and takes the
 * finished pose from attitude_. The last height, the last stamp and the attitude carry over from
 * one connection to the next. At a close, end has to run before restart: once the content is
 * unknown again it returns nothing.
 */
#include "LiveStreamReader.h"

#include <cmath>
#include <utility>

#include "AsciiText.h"
#include "Geoid.h"
#include "GpsdReport.h"
#include "PoseText.h"
#include "TimeText.h"

namespace posesend {

namespace {

// The comma belongs to the test: "MSG,3,..." matches, "MSGS" does not. Case counts too.
bool LooksLikeSbsLine(std::string_view line) {
    for (std::string_view kind : {"MSG,", "SEL,", "ID,", "AIR,", "STA,", "CLK,"}) {
        if (line.starts_with(kind)) {
            return true;
        }
    }
    return false;
}

}  // namespace

LiveStreamReader::LiveStreamReader(LiveStreamSettings settings) : settings_(std::move(settings)) {}

// sbs_, attitude_, lastHeight_ and lastStamp_ are left alone, so a short break in the connection
// loses neither the followed aircraft nor the height held for it.
void LiveStreamReader::restart() {
    content_ = StreamContent::unknown;
    nmea_.restart();
    lineNumber_ = 0;
}

LiveStreamLine LiveStreamReader::end() {
    LiveStreamLine result;
    // Only NMEA can have a fix still waiting here; an SBS-1 or gpsd line is placed as soon as it
    // is read.
    if (content_ == StreamContent::nmea) {
        if (std::optional<StreamFix> fix = nmea_.flush()) {
            place(*fix, result);
        }
    }
    return result;
}

std::string LiveStreamReader::followed() const {
    switch (content_) {
        case StreamContent::nmea:
            return nmea_.talker().empty() ? "NMEA fixes" : "NMEA fixes (" + nmea_.talker() + ")";
        case StreamContent::sbs:
            return sbs_ ? sbs_->following() : std::string();
        case StreamContent::gpsd:
            return "gpsd fixes";
        case StreamContent::unknown:
            break;
    }
    return {};
}

std::string LiveStreamReader::following() const {
    std::string text = followed();
    if (!text.empty() && lastStamp_) {
        // The derived angles come late: the user sees how late.
        text += ", attitude " + FormatSeconds(std::round(attitude_.lag() * 10) / 10) + " behind";
    }
    return text;
}

LiveStreamLine LiveStreamReader::read(std::string_view line) {
    LiveStreamLine result;
    ++lineNumber_;
    line = Trimmed(line);
    if (line.empty()) {
        return result;
    }
    std::string where = settings_.sourceName + ": ";
    if (content_ == StreamContent::unknown) {
        // NMEA 0183 sentences start with '$', the encapsulated ones (AIS) with '!'.
        if (line.starts_with('$') || line.starts_with('!')) {
            content_ = StreamContent::nmea;
        } else if (line.starts_with('{')) {
            content_ = StreamContent::gpsd;
        } else if (LooksLikeSbsLine(line)) {
            if (settings_.aircraft.empty()) {
                // Thrown before content_ is set, so the reader still counts the stream as unknown.
                throw PoseSendError(PoseSendError::Kind::usage,
                                    where +
                                        "the stream is SBS-1 from an ADS-B receiver, which hears "
                                        "many aircraft: follow one with --aircraft ADDRESS or "
                                        "--aircraft CALLSIGN");
            }
            content_ = StreamContent::sbs;
            // After a reconnection the SbsStream of the earlier connection goes on being used.
            if (!sbs_) {
                sbs_.emplace(settings_.aircraft);
            }
        } else {
            // The content stays unknown, so the next line is tried afresh; a connection joined in
            // the middle of a line loses just that piece.
            result.dropped = where + "dropped a line that is not an NMEA sentence, an SBS-1 " +
                             "message or a gpsd report: " + Quoted(line.substr(0, 40));
            return result;
        }
    }
    if (content_ == StreamContent::nmea) {
        NmeaStreamLine read = nmea_.read(line);
        if (!read.skipped.empty()) {
            result.dropped = where + "skipped " + read.skipped + ": " + Quoted(line.substr(0, 40));
        }
        for (const StreamFix& fix : read.fixes) {
            place(fix, result);
        }
        return result;
    }
    if (content_ == StreamContent::gpsd) {
        readGpsd(line, result);
        return result;
    }
    // Only sbs is left at this point, and sbs_ was filled when the content became sbs; restart
    // never empties it, so it can be dereferenced.
    SbsStreamLine read = sbs_->read(line);
    if (!read.error.empty()) {
        result.dropped = where + "dropped a line: " + read.error;
    } else if (read.fix) {
        place(*read.fix, result);
    }
    return result;
}

void LiveStreamReader::readGpsd(std::string_view line, LiveStreamLine& result) {
    std::string where = settings_.sourceName + ": ";
    GpsdReport report = ReadGpsdReport(line);
    switch (report.kind) {
        case GpsdReport::Kind::fix:
            // place orders fixes by their stamp and hands it to the attitude, so a report without
            // one cannot be used.
            if (!report.timed) {
                result.dropped = where + "dropped a TPV report without a time";
                return;
            }
            place(report.fix, result);
            return;
        case GpsdReport::Kind::noFix:
            result.dropped = where + "skipped " + report.problem;
            return;
        case GpsdReport::Kind::other:
            return;  // VERSION, DEVICES, WATCH, SKY...
        case GpsdReport::Kind::bad:
            result.dropped =
                where + "dropped " + report.problem + ": " + Quoted(line.substr(0, 40));
            return;
    }
}

// Tries the sources of a height in order: the fix's own, the ground's, the last one held, then the
// offset alone. A fix that finds none is dropped with the reason, and leaves lastStamp_ as it was.
void LiveStreamReader::place(const StreamFix& fix, LiveStreamLine& result) {
    std::string where = settings_.sourceName + ": ";
    const HeightSettings& heights = settings_.heights;
    std::optional<double> seaLevel;
    if (fix.height && !fix.onGround) {
        // A datum given in the settings wins over the one the fix names.
        seaLevel = HeightToSeaLevel(*fix.height, fix.latitude, fix.longitude,
                                    heights.datum.value_or(fix.datum), heights.qnh, Egm96());
        lastHeight_ = seaLevel;
    } else if (fix.onGround) {
        // On the ground: the elevation given, else the aircraft's last height (never 0).
        seaLevel = heights.groundElevation ? heights.groundElevation : lastHeight_;
        if (!seaLevel) {
            result.dropped = where + "dropped a surface position without a height: " +
                             "--ground-elevation M places the aircraft on the ground there";
            return;
        }
    } else if (content_ == StreamContent::gpsd && lastHeight_) {
        // Held for gpsd only; an airborne SBS-1 fix without a height is dropped below.
        seaLevel = lastHeight_;  // a 2D fix among 3D ones: the last height held
    } else if (((content_ == StreamContent::nmea && !nmea_.givesHeights()) ||
                content_ == StreamContent::gpsd) &&
               heights.elevationOffset) {
        // The offset is added to this 0 further down, so an offset of 120 puts the fix at 120 m.
        seaLevel = 0;  // RMC alone, or a 2D fix: at the offset, as a log of RMC alone plays
    } else {
        result.dropped =
            where + (content_ == StreamContent::nmea && !nmea_.givesHeights()
                         ? "dropped a fix without a height: RMC sentences give none, and no GGA "
                           "came; --elevation-offset M places the fixes at M metres"
                     : content_ == StreamContent::gpsd
                         ? "dropped a fix without a height: a two-dimensional fix (mode 2) gives "
                           "none; --elevation-offset M places such fixes at M metres"
                         : "dropped a fix without a height");
        return;
    }
    // Only the last second counts as a repeat. After stamp 100, fixes at 100 and 99.5 are passed
    // over without a message, but one at 99 or earlier is taken as a clock that went back and
    // becomes the new lastStamp_.
    if (lastStamp_ && fix.stamp <= *lastStamp_ && fix.stamp > *lastStamp_ - 1) {
        return;  // a repeat of the position before, or one a little out of order
    }
    lastStamp_ = fix.stamp;
    Pose position{
        0, 0, 0, fix.latitude, fix.longitude, *seaLevel + heights.elevationOffset.value_or(0)};
    result.poses.push_back(attitude_.add(fix.stamp, position, fix.heading));
    // Pushed together with the pose, so that poses and stamps keep the same length and index.
    result.stamps.push_back(fix.stamp);
}

}  // namespace posesend
