// NMEA 0183 sentences as they come from a phone or a GPS receiver over TCP, joined into fixes:
// the RMC and GGA of one time are one fix, dated by RMC (GGA alone has times of day that wrap
// at midnight). A fix goes out as soon as it has every type of sentence the stream sends, or
// when a sentence of a later time begins the next.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "StreamFix.h"

namespace posesend {

struct NmeaStreamLine {
    std::vector<StreamFix> fixes;  // the fixes this sentence completed, oldest first
    std::string skipped;           // why the sentence was skipped, when it was
};

// The fix of one time while its sentences come.
struct NmeaPendingFix {
    std::string time;  // as written
    double secondOfDay = 0;
    std::optional<long long> days;
    StreamFix fix;
    bool rmc = false;
    bool gga = false;
};

class NmeaStream {
  public:
    NmeaStreamLine read(std::string_view line);

    // A new connection: the fix being joined is dropped, and what the stream sends is learnt
    // again.
    void restart();
    // The stream has ended (its connection closed): the fix being joined, if one is.
    std::optional<StreamFix> flush();

    // "GN": the talker of the last fix.
    const std::string& talker() const { return talker_; }
    // True once a GGA sentence has come: a fix without one has no height.
    bool givesHeights() const { return seenGga_; }

  private:
    StreamFix finish(NmeaPendingFix& pending);

    std::optional<NmeaPendingFix> pending_;
    std::string done_;  // the time of the fix that went out last
    bool seenRmc_ = false;
    bool seenGga_ = false;
    bool learnt_ = false;  // a second time has begun: the sentences of one fix are known
    std::optional<long long> day_;
    double lastSecond_ = 0;
    std::string talker_;
};

}  // namespace posesend
