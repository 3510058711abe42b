/*
 * Gathers position reports per aircraft, settles on one aircraft and turns its fixes into a
 * recording in time order. A reader gets an aircraft by address, adds fixes to it through the
 * fleet, has one chosen after the whole file is read, and passes that one on to be recorded.
 * Problems go into the shared ReadResult, so a null choice means that the result already holds the
 * reason. The chosen aircraft is a pointer into the fleet's own vector: the fleet must outlive it
 * and take no new aircraft while it is in use.
 */
#include "AdsbTracks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "AsciiText.h"
#include "InputLimits.h"

namespace posesend {

namespace {

constexpr std::size_t kListed = 10;

// The aircraft with most positions first, at most kListed of them, as a table.
std::string Listing(std::vector<const AdsbAircraft*> aircraft) {
    // The vector is a copy, so sorting leaves the caller's order alone. Stable, so that aircraft
    // with equally many positions stay in the order given.
    std::stable_sort(aircraft.begin(), aircraft.end(),
                     [](const AdsbAircraft* a, const AdsbAircraft* b) {
                         return a->fixes.size() > b->fixes.size();
                     });
    std::string text = "\n  address  callsign  positions";
    for (std::size_t i = 0; i < aircraft.size() && i < kListed; ++i) {
        // A full row takes 31 characters at these widths; a longer callsign is cut by snprintf
        // rather than written past the end.
        char row[64];
        std::snprintf(row, sizeof row, "\n  %-7s  %-8s  %9zu", aircraft[i]->address.c_str(),
                      aircraft[i]->callsign.empty() ? "-" : aircraft[i]->callsign.c_str(),
                      aircraft[i]->fixes.size());
        text += row;
    }
    // With 13 aircraft the table has 10 rows, then "and 3 more".
    if (aircraft.size() > kListed) {
        text += "\n  and " + std::to_string(aircraft.size() - kListed) + " more";
    }
    return text;
}

// Fills the angle that some fixes lack from the nearest fix in time that has it (the earlier
// of two as near). `has` says which have it.
void FromNearest(std::vector<Pose>& poses, const std::vector<double>& times,
                 const std::vector<bool>& has, double Pose::*angle) {
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> before(poses.size(), kNone);
    std::size_t last = kNone;
    // Forward pass: before[i] becomes the last fix up to i that has the angle. With the backward
    // pass below, the work grows with the number of fixes, not its square.
    for (std::size_t i = 0; i < poses.size(); ++i) {
        last = has[i] ? i : last;
        before[i] = last;
    }
    std::size_t after = kNone;
    // The test comes before the decrement, so the unsigned index ends at 0 without wrapping.
    for (std::size_t i = poses.size(); i-- > 0;) {
        if (has[i]) {
            after = i;
            continue;
        }
        std::size_t nearest = before[i];
        // With the angle known at 10 s and 20 s, a fix at 14 s takes the earlier (4 s against 6
        // s). At 15 s both are 5 s away and the strict comparison keeps the earlier. Only fixes
        // that had the angle themselves are sources, so filled values don't spread.
        if (nearest == kNone ||
            (after != kNone && times[after] - times[i] < times[i] - times[nearest])) {
            nearest = after;
        }
        if (nearest != kNone) {
            poses[i].*angle = poses[nearest].*angle;
        }
    }
}

}  // namespace

// The map holds indices because push_back may move the aircraft. For the same reason the returned
// reference is good only until another new address is added.
AdsbAircraft& AdsbFleet::aircraft(const std::string& address) {
    // The size before the push is the index the new aircraft will get; for a known address
    // try_emplace changes nothing.
    auto [found, added] = byAddress_.try_emplace(address, aircraft_.size());
    if (added) {
        aircraft_.push_back({address, {}, {}});
    }
    return aircraft_[found->second];
}

bool AdsbFleet::add(AdsbAircraft& aircraft, const AdsbFix& fix) {
    // Counts the positions of the whole fleet, not of one aircraft, and is checked before storing,
    // so the limit is never exceeded.
    if (fixes_ >= ActiveInputLimits().fixes) {
        result_.giveUp(fix.line, TooManyFixesMessage());
        return false;
    }
    ++fixes_;
    aircraft.fixes.push_back(fix);
    return true;
}

std::optional<std::string> IcaoAddress(std::string_view text) {
    if (text.size() != 6) {
        return std::nullopt;
    }
    std::string address;
    for (char c : text) {
        // Lowered before the test, so one letter range is enough and the result compares equal to
        // stored addresses.
        c = Lower(c);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return std::nullopt;
        }
        address += c;
    }
    return address;
}

const AdsbAircraft* ChooseAircraft(const std::vector<AdsbAircraft>& aircraft,
                                   const std::string& wanted, ReadResult& result) {
    std::vector<const AdsbAircraft*> seen;
    // Aircraft heard without a position are left out here, so a file with three addresses but
    // fixes for only one needs no choice.
    for (const AdsbAircraft& one : aircraft) {
        if (!one.fixes.empty()) {
            seen.push_back(&one);
        }
    }
    if (seen.empty()) {
        result.error(0, "no positions in the file");
        return nullptr;
    }
    if (wanted.empty()) {
        if (seen.size() == 1) {
            return seen.front();
        }
        result.error(0, std::to_string(seen.size()) +
                            " aircraft in the file: choose one with --aircraft ADDRESS or "
                            "--aircraft CALLSIGN" +
                            Listing(seen));
        return nullptr;
    }
    std::string lowered = Lowered(wanted);
    // Addresses go first: if `wanted` is both one aircraft's address and another's callsign, the
    // address wins.
    for (const AdsbAircraft* one : seen) {
        if (one->address == lowered) {
            return one;
        }
    }
    std::vector<const AdsbAircraft*> named;
    for (const AdsbAircraft* one : seen) {
        if (SameIgnoringCase(one->callsign, wanted)) {
            named.push_back(one);
        }
    }
    if (named.size() == 1) {
        return named.front();
    }
    if (named.size() > 1) {
        result.error(0, "--aircraft " + wanted + ": " + std::to_string(named.size()) +
                            " aircraft have that callsign: choose one by its address" +
                            Listing(named));
        return nullptr;
    }
    result.error(0, "--aircraft " + wanted +
                        ": no aircraft in the file has that address or callsign; it has" +
                        Listing(seen));
    return nullptr;
}

const AdsbAircraft* ChooseReadAircraft(const AdsbFleet& fleet, const std::string& wanted,
                                       ReadResult& result) {
    // Comes before the plain failure check, which would return without the closing error about the
    // limit.
    if (result.tooManyErrors()) {
        result.stoppedAtLimit();
        return nullptr;
    }
    if (result.failed()) {
        return nullptr;
    }
    return ChooseAircraft(fleet.all(), wanted, result);
}

void RecordAircraft(const AdsbAircraft& aircraft, bool epoch, ReadResult& result) {
    // Pointers are sorted instead of the fixes, which leaves the aircraft const and in file order.
    std::vector<const AdsbFix*> fixes;
    fixes.reserve(aircraft.fixes.size());
    std::size_t airborne = 0;
    std::size_t geometric = 0;
    std::size_t pressure = 0;
    for (const AdsbFix& fix : aircraft.fixes) {
        fixes.push_back(&fix);
        if (!fix.onGround) {
            ++airborne;
            geometric += fix.geometricAltitude ? 1 : 0;
            pressure += fix.pressureAltitude ? 1 : 0;
        }
    }
    // Receivers write in the order the messages came, which is not always their times'.
    std::stable_sort(fixes.begin(), fixes.end(),
                     [](const AdsbFix* a, const AdsbFix* b) { return a->time < b->time; });
    // Of 10 airborne fixes, 10 geometric and 10 barometric heights give geometric; 6 and 8 give
    // barometric; 6 and 4 give geometric. A tie short of all fixes goes to barometric, as does a
    // track wholly on the ground.
    bool useGeometric = geometric > 0 && (geometric == airborne || geometric > pressure);
    result.recording.heightDatum = useGeometric ? HeightDatum::ellipsoid : HeightDatum::pressure;

    SampleCollector collector(result, false);
    std::vector<bool> hasTrack;
    std::vector<bool> hasRoll;
    std::size_t withoutHeight = 0;
    int firstWithoutHeight = 0;
    for (const AdsbFix* fix : fixes) {
        Pose pose;
        pose.latitude = fix->latitude;
        pose.longitude = fix->longitude;
        // The 0 is a placeholder that FromNearest replaces later if some other fix has the angle.
        pose.heading = fix->track.value_or(0);
        pose.roll = fix->roll.value_or(0);
        bool added = false;
        // Ground fixes are taken without looking at their altitude, so they are never skipped for
        // lacking one.
        if (fix->onGround) {
            added = collector.addOnGround(fix->line, fix->time, pose);
        } else {
            std::optional<double> height =
                useGeometric ? fix->geometricAltitude : fix->pressureAltitude;
            if (!height) {
                // The fixes are in time order by now, so the line kept is that of the earliest
                // such fix, not necessarily the lowest line number.
                if (withoutHeight++ == 0) {
                    firstWithoutHeight = fix->line;
                }
                continue;
            }
            pose.elevation = *height;
            added = collector.add(fix->line, fix->time, pose);
        }
        // Flags are pushed just for fixes the collector took, so that index i means the same fix
        // here as in the recording's poses.
        if (added) {
            hasTrack.push_back(fix->track.has_value());
            hasRoll.push_back(fix->roll.has_value());
        }
        if (result.tooManyErrors()) {
            result.stoppedAtLimit();
            return;
        }
    }
    if (withoutHeight > 0) {
        result.warning(firstWithoutHeight,
                       "skipped " + std::to_string(withoutHeight) +
                           (withoutHeight == 1 ? " airborne position" : " airborne positions") +
                           " without a " + (useGeometric ? "geometric" : "barometric") +
                           " altitude (the first here), as the track's heights are " +
                           (useGeometric ? "geometric" : "barometric"));
    }
    if (result.recording.poses.empty()) {
        result.error(0, "no positions with a height for aircraft " + aircraft.address);
        return;
    }
    // An offset of 0 marks the times as already counted from 1970; nullopt leaves them without a
    // date.
    collector.finish(epoch ? std::optional<double>(0) : std::nullopt);
    Recording& recording = result.recording;
    recording.hasHeading = std::find(hasTrack.begin(), hasTrack.end(), true) != hasTrack.end();
    recording.hasRoll = std::find(hasRoll.begin(), hasRoll.end(), true) != hasRoll.end();
    // Heading and roll are filled separately, so a fix may take them from two different
    // neighbours.
    if (recording.hasHeading) {
        FromNearest(recording.poses, recording.times, hasTrack, &Pose::heading);
    }
    if (recording.hasRoll) {
        FromNearest(recording.poses, recording.times, hasRoll, &Pose::roll);
    }
}

}  // namespace posesend
