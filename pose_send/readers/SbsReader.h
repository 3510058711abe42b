// SBS-1 (BaseStation) messages, as ADS-B decoders serve them on port 30003 and logs keep them:
// "MSG,type,session,aircraft,hex,flight,date,time,date,time,callsign,altitude,groundspeed,
// track,lat,lon,vertical_rate,squawk,alert,emergency,spi,onground". Type 1 gives the callsign,
// 2 a surface position (no altitude), 3 an airborne position with its barometric altitude in
// feet, 4 the speed and track; the time is the first date and time, the receiver's clock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Recording.h"

namespace posesend {

struct SbsMessage {
    int type = 0;         // the transmission type, 1 to 8
    std::string address;  // the hex field in lower case
    double time = 0;      // seconds since 1970 on the receiver's clock (no zone)
    std::string callsign;
    std::optional<double> altitude;  // feet, barometric
    std::optional<double> track;     // degrees true
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool onGround = false;
};

struct SbsLine {
    std::optional<SbsMessage> message;  // none for a line that holds no MSG message
    std::string error;                  // why the line is bad; empty when it is not
};

// One line, without its line break. Other SBS-1 messages (SEL, ID, AIR, STA, CLK) and blank
// lines are no message and no error.
SbsLine ParseSbsLine(std::string_view line);

// True when the first line that is not blank starts as an SBS-1 message does.
bool LooksLikeSbs(std::string_view text);

// A whole log: the positions of the aircraft that `aircraft` names (AdsbTracks.h), each
// airborne position with the track of the type 4 message nearest to it in time.
ReadResult ReadSbs(std::string_view text, const std::string& aircraft);

}  // namespace posesend
