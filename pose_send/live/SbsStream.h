// SBS-1 messages as an ADS-B decoder serves them (port 30003), following the one aircraft that
// --aircraft names among all that the receiver hears: six hex digits are its ICAO address, and
// else (or until that address is heard) a callsign, in any case, learnt from its messages.
// Types 2 (surface) and 3 (airborne, barometric altitude) are its positions, each with the
// track of its latest type 4 message.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "StreamFix.h"

namespace posesend {

struct SbsStreamLine {
    std::optional<StreamFix> fix;  // a position of the followed aircraft
    std::string error;             // why the line is not an SBS-1 message
};

class SbsStream {
  public:
    // `wanted` is --aircraft as given.
    explicit SbsStream(std::string wanted);

    SbsStreamLine read(std::string_view line);

    // "4CA2D1 RYR1AB", or before it is heard "4CA2D1 (not heard yet; 3 other aircraft)".
    std::string following() const;

  private:
    std::string wanted_;
    std::string wantedLowered_;
    std::optional<std::string> wantedAddress_;
    // Callsigns as the aircraft send them, by address; bounded, as a receiver hears thousands.
    std::unordered_map<std::string, std::string> callsigns_;
    std::string followed_;  // its address, once heard
    std::string followedCallsign_;
    bool byAddress_ = false;
    std::optional<double> track_;
    double trackTime_ = 0;
};

}  // namespace posesend
