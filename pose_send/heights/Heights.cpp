/*
 * Converts a recording's heights in place and tells the user what was done. `PlaceHeights` marks
 * the ground rows, has `ToSeaLevel` convert the others, fills the ground rows from a given
 * elevation or through `FromNearestFix`, and adds the offset last. The order matters: ground rows
 * copy heights that are already converted, and the offset then reaches both kinds alike. The
 * summary grows by a phrase at each step, while warnings collect beside it.
 */
#include "Heights.h"

#include <cmath>
#include <limits>

#include "NumberText.h"
#include "PoseSendError.h"
#include "PoseText.h"

namespace posesend {

namespace {

// At this QNH the conversion changes nothing: k is 1 and the height term vanishes.
constexpr double kStandardPressure = 1013.25;  // hPa
constexpr double kIsaExponent = 0.190263;
constexpr double kIsaHeight = 44330.8;  // m

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The datum's part of the summary, after converting every row that has a height.
std::string ToSeaLevel(Recording& recording, const std::vector<bool>& onGround,
                       const HeightSettings& settings, const Geoid& geoid) {
    // A datum from the settings wins over the recording's own. `PlaceHeights` works it out the
    // same way for its warnings, so the two must stay in step.
    HeightDatum datum = settings.datum.value_or(recording.heightDatum);
    std::vector<Pose>& poses = recording.poses;
    if (datum != HeightDatum::seaLevel) {
        for (std::size_t i = 0; i < poses.size(); ++i) {
            // Ground rows hold no height of their own to convert; they are filled in later.
            if (!onGround[i]) {
                poses[i].elevation =
                    HeightToSeaLevel(poses[i].elevation, poses[i].latitude, poses[i].longitude,
                                     datum, settings.qnh, geoid);
            }
        }
    }
    std::string told = settings.datum ? " (--heights)" : "";
    switch (datum) {
        case HeightDatum::seaLevel:
            return "heights: above sea level" + told + ", as written";
        case HeightDatum::ellipsoid:
            return "heights: ellipsoidal" + told + ", to sea level with EGM96";
        case HeightDatum::pressure:
            break;
    }
    // Without a QNH `HeightToSeaLevel` returned the pressure altitudes unchanged, so the summary
    // must not claim a conversion.
    if (!settings.qnh) {
        return "heights: pressure altitude" + told + ", as written (no --qnh)";
    }
    return "heights: pressure altitude" + told + ", to sea level with QNH " +
           FormatNumber(*settings.qnh) + " hPa";
}

// Each ground fix takes the height of the nearest fix in time that has one (the earlier of two
// as near). False when no fix has a height.
bool FromNearestFix(Recording& recording, const std::vector<bool>& onGround) {
    std::vector<Pose>& poses = recording.poses;
    // Without times the row number serves as the time, so nearest then means fewest rows away.
    auto timeOf = [&](std::size_t row) {
        return recording.times.empty() ? static_cast<double>(row) : recording.times[row];
    };
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    // For each row, the last earlier row with a height. The backward pass below supplies the next
    // later one, so two passes find both neighbours of every ground row.
    std::vector<std::size_t> before(poses.size(), kNone);
    std::size_t last = kNone;
    for (std::size_t i = 0; i < poses.size(); ++i) {
        before[i] = last;
        last = onGround[i] ? last : i;
    }
    if (last == kNone) {
        return false;
    }
    std::size_t after = kNone;
    // The decrement sits in the condition because the index is unsigned: the loop still visits row
    // 0 and then ends.
    for (std::size_t i = poses.size(); i-- > 0;) {
        if (!onGround[i]) {
            after = i;
            continue;
        }
        // The strict comparison leaves a tie with the earlier fix. With heights at times 0 and 10,
        // a ground fix at 4 takes the first (4 against 6), one at 5 does too, and one at 6 takes
        // the second.
        std::size_t nearest = before[i];
        if (nearest == kNone ||
            (after != kNone && timeOf(after) - timeOf(i) < timeOf(i) - timeOf(nearest))) {
            nearest = after;
        }
        // `nearest` is a real row here, since some row has a height and it lies before or after
        // this one. It is never a ground row, so no filled-in height is passed on.
        poses[i].elevation = poses[nearest].elevation;
    }
    return true;
}

}  // namespace

double PressureToSeaLevel(double pressureAltitude, double qnh) {
    // A QNH below standard lowers the result: at 1003.25 hPa k is about 1.0019, and a pressure
    // altitude of 0 m becomes about -84 m.
    double k = std::pow(kStandardPressure / qnh, kIsaExponent);
    return k * pressureAltitude + kIsaHeight * (1 - k);
}

double HeightToSeaLevel(double height, double latitude, double longitude, HeightDatum datum,
                        std::optional<double> qnh, const Geoid& geoid) {
    switch (datum) {
        case HeightDatum::seaLevel:
            break;
        case HeightDatum::ellipsoid:
            return height - geoid.height(latitude, longitude);
        case HeightDatum::pressure:
            return qnh ? PressureToSeaLevel(height, *qnh) : height;
    }
    return height;
}

HeightsPlaced PlaceHeights(Recording& recording, const HeightSettings& settings, const Geoid& geoid,
                           const std::string& sourceName) {
    HeightsPlaced placed;
    std::vector<Pose>& poses = recording.poses;
    std::vector<bool> onGround(poses.size(), false);
    for (std::size_t row : recording.groundRows) {
        if (row < poses.size()) {
            onGround[row] = true;
        }
    }

    placed.summary = ToSeaLevel(recording, onGround, settings, geoid);
    HeightDatum datum = settings.datum.value_or(recording.heightDatum);
    // A datum given in the settings replaces the one chosen by rule, so the rule's message would
    // no longer apply.
    if (recording.datumByRule && !settings.datum) {
        placed.warnings.push_back(sourceName + ": " + recording.datumByRule->message);
    }
    if (settings.qnh && datum != HeightDatum::pressure) {
        placed.warnings.push_back(sourceName +
                                  ": --qnh changes nothing: the file's heights are not "
                                  "pressure altitudes");
    }

    std::size_t grounded = recording.groundRows.size();
    if (grounded > 0 && settings.groundElevation) {
        for (std::size_t row : recording.groundRows) {
            // Already above sea level, so it is written after the datum conversion and does not
            // pass through it.
            poses[row].elevation = *settings.groundElevation;
        }
        placed.summary += ", " + Plural(grounded, "ground fix", "ground fixes") + " at " +
                          FormatNumber(*settings.groundElevation) + " m";
    } else if (grounded > 0) {
        if (!FromNearestFix(recording, onGround)) {
            throw PoseSendError(PoseSendError::Kind::input,
                                sourceName +
                                    ": every fix is on the ground without a height: "
                                    "--ground-elevation M gives the ground's elevation in metres");
        }
        placed.warnings.push_back(
            sourceName + ": " + Plural(grounded, "fix", "fixes") +
            " on the ground without a height: each takes the height of the nearest fix in time "
            "that has one; --ground-elevation M gives the ground's elevation in metres");
        placed.summary +=
            ", " + Plural(grounded, "ground fix", "ground fixes") + " at the nearest fix's height";
    }

    if (settings.elevationOffset) {
        for (std::size_t i = 0; i < poses.size(); ++i) {
            double& elevation = poses[i].elevation;
            elevation += *settings.elevationOffset;
            // Checked on the sum, for ground rows too; the message counts rows from 1.
            if (std::abs(elevation) > kMaxElevation) {
                throw PoseSendError(PoseSendError::Kind::input,
                                    "--elevation-offset takes " + sourceName + "'s row " +
                                        std::to_string(i + 1) + " beyond 1000 km either way");
            }
        }
        placed.summary += ", " + FormatNumber(*settings.elevationOffset) + " m added";
    }
    return placed;
}

}  // namespace posesend
