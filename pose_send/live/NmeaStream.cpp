/*
 * Joins NMEA sentences of the same time of day into one fix and stamps it in seconds, from a day
 * count and the time of day. read() gathers them in pending_ until the fix is complete or another
 * time begins, and flush() hands out what is left when the stream ends. Both go through finish(),
 * which carries the day from one fix to the next, so fixes must be finished in the order they
 * came.
 */
#include "NmeaStream.h"

#include <cmath>

#include "NmeaSentence.h"

namespace posesend {

namespace {

constexpr double kDay = 86400;

}  // namespace

void NmeaStream::restart() {
    // day_ and lastSecond_ are kept: undated times after a reconnect go on from the day already
    // reached.
    pending_.reset();
    done_.clear();
    seenRmc_ = false;
    seenGga_ = false;
    learnt_ = false;
}

std::optional<StreamFix> NmeaStream::flush() {
    if (!pending_) {
        return std::nullopt;
    }
    StreamFix fix = finish(*pending_);
    done_ = pending_->time;
    pending_.reset();
    return fix;
}

StreamFix NmeaStream::finish(NmeaPendingFix& pending) {
    // Times of day follow the last date; without one, a step back of more than 12 hours is
    // the next day, as in a log.
    if (pending.days) {
        day_ = pending.days;
    } else if (!day_) {
        day_ = 0;
    } else if (pending.secondOfDay < lastSecond_ - kDay / 2) {
        // After 86399 on day 0, an undated 1 is below 86399 - 43200, so the day becomes 1 and the
        // stamp 86401. A smaller step back keeps the day.
        ++*day_;
    }
    lastSecond_ = pending.secondOfDay;
    pending.fix.stamp = static_cast<double>(*day_) * kDay + pending.secondOfDay;
    return pending.fix;
}

NmeaStreamLine NmeaStream::read(std::string_view line) {
    NmeaStreamLine result;
    NmeaSentence sentence = ParseNmeaSentence(line);
    switch (sentence.kind) {
        case NmeaSentence::Kind::rmc:
        case NmeaSentence::Kind::gga:
            break;
        case NmeaSentence::Kind::badChecksum:
            result.skipped = "a sentence with a wrong checksum";
            return result;
        case NmeaSentence::Kind::voidStatus:
            result.skipped = "an RMC sentence with a void status (V): no fix";
            return result;
        case NmeaSentence::Kind::withoutFix:
            result.skipped = "a GGA sentence without a fix (quality 0)";
            return result;
        case NmeaSentence::Kind::error:
            result.skipped = sentence.error;
            return result;
        case NmeaSentence::Kind::other:
            return result;
    }
    bool rmc = sentence.kind == NmeaSentence::Kind::rmc;
    if (sentence.time == done_) {
        return result;  // a repeat for the fix that went out
    }
    // Until a second time begins, the types the stream sends are unknown, so the first fix waits
    // for it. In a stream of RMC alone, the second sentence therefore gives two fixes: the one
    // that waited, and its own.
    if (pending_ && pending_->time != sentence.time) {
        learnt_ = true;
        result.fixes.push_back(finish(*pending_));
        done_ = pending_->time;
        pending_.reset();
    }
    if (!pending_) {
        pending_.emplace();
        pending_->time = std::string(sentence.time);
        pending_->secondOfDay = sentence.secondOfDay;
    }
    NmeaPendingFix& pending = *pending_;
    pending.fix.latitude = sentence.latitude;
    pending.fix.longitude = sentence.longitude;
    pending.fix.datum = HeightDatum::seaLevel;
    talker_ = std::string(line.substr(1, 2));
    if (rmc) {
        seenRmc_ = true;
        pending.rmc = true;
        pending.days = sentence.days;
        // Without a usable course the heading stays unset.
        if (!std::isnan(sentence.course) && !SaysNoCourse(sentence)) {
            pending.fix.heading = sentence.course;
        }
    } else {
        seenGga_ = true;
        pending.gga = true;
        pending.fix.height = sentence.altitude;
    }
    // A type that has not come since the last restart is not waited for.
    if (learnt_ && (pending.rmc || !seenRmc_) && (pending.gga || !seenGga_)) {
        result.fixes.push_back(finish(pending));
        done_ = pending.time;
        pending_.reset();
    }
    return result;
}

}  // namespace posesend
