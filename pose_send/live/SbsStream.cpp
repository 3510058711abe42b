/*
 * Follows one aircraft through lines about many and turns its position messages into fixes. read()
 * decides for each message whether its address is the followed one, by the wanted address first
 * and by callsign otherwise; only then does the message touch the stored track or give a fix.
 * Track and position come in separate messages, so the track is kept between calls and lent to the
 * positions near it in time.
 */
#include "SbsStream.h"

#include <cmath>
#include <utility>

#include "AdsbTracks.h"
#include "AsciiText.h"
#include "SbsReader.h"

namespace posesend {

namespace {

// Addresses whose callsigns are kept; more than a receiver hears at once.
constexpr std::size_t kMaxCallsigns = 10000;
// A track older than this is not the aircraft's course any more: it is derived instead.
constexpr double kTrackLife = 10;  // seconds

// ASCII letters only, whatever the locale; other bytes pass unchanged. Used for display, while
// matching uses the lowered form.
std::string Uppered(std::string_view text) {
    std::string upper;
    for (char c : text) {
        upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return upper;
}

}  // namespace

// The later members are made from wanted_, not from the parameter, which has been moved from:
// wanted_ must stay declared before them.
SbsStream::SbsStream(std::string wanted)
    : wanted_(std::move(wanted)),
      wantedLowered_(Lowered(wanted_)),
      wantedAddress_(IcaoAddress(wanted_)) {}

std::string SbsStream::following() const {
    if (followed_.empty()) {
        // read() makes an entry for an address even when no callsign came with it, so this counts
        // aircraft, not callsigns.
        std::size_t others = callsigns_.size();
        return Uppered(wanted_) + " (not heard yet; " + std::to_string(others) + " other aircraft)";
    }
    std::string text = Uppered(followed_);
    if (!followedCallsign_.empty()) {
        text += " " + followedCallsign_;
    }
    return text;
}

SbsStreamLine SbsStream::read(std::string_view line) {
    SbsStreamLine result;
    SbsLine parsed = ParseSbsLine(line);
    if (!parsed.error.empty()) {
        result.error = std::move(parsed.error);
        return result;
    }
    if (!parsed.message) {
        return result;
    }
    const SbsMessage& message = *parsed.message;
    std::string& callsign = callsigns_[message.address];
    if (!message.callsign.empty()) {
        callsign = message.callsign;
    }
    if (callsigns_.size() > kMaxCallsigns) {
        callsigns_.clear();
    }
    // The address first: once it is heard, a callsign that matches another aircraft no longer
    // counts.
    if (wantedAddress_ && message.address == *wantedAddress_) {
        // A track stored so far came from an aircraft matched by callsign, so it must not be lent
        // to this one.
        if (!byAddress_) {
            track_.reset();
            followedCallsign_ = callsign;
        }
        byAddress_ = true;
        followed_ = message.address;
    } else if (!byAddress_ && message.address != followed_ && !message.callsign.empty() &&
               Lowered(message.callsign) == wantedLowered_) {
        track_.reset();
        followed_ = message.address;
        followedCallsign_ = callsign;
    }
    if (message.address != followed_) {
        return result;
    }
    // Following goes by address, so an aircraft found by its callsign stays followed when it sends
    // a new one.
    if (!message.callsign.empty()) {
        followedCallsign_ = message.callsign;
    }
    if (message.type == 4 && message.track) {
        track_ = *message.track;
        trackTime_ = message.time;
    }
    bool position = message.type == 2 || message.type == 3;
    if (!position || !message.latitude || !message.longitude) {
        return result;
    }
    StreamFix fix;
    fix.stamp = message.time;
    fix.latitude = *message.latitude;
    fix.longitude = *message.longitude;
    fix.onGround = message.type == 2;
    fix.datum = HeightDatum::pressure;
    if (message.type == 3 && message.altitude) {
        fix.height = *message.altitude * kMetresPerFoot;
    }
    // A track of time 100 serves a position of 108, but not one of 111. The difference is absolute
    // because message times may step back.
    if (track_ && std::abs(message.time - trackTime_) <= kTrackLife) {
        fix.heading = track_;
    }
    result.fix = fix;
    return result;
}

}  // namespace posesend
