// gpsd's JSON reports, one object a line (TCP port 2947 after ?WATCH, or gpspipe -w). A TPV
// report is a fix: mode 0 or 1 none, 2 a position, 3 a position and a height (altMSL, else the
// older alt, both above sea level; else altHAE, above the ellipsoid); track the course; time
// its ISO 8601 UTC time. Other classes (VERSION, DEVICES, WATCH, SKY...) are skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "StreamFix.h"

namespace posesend {

// gpsd's lines are a few hundred bytes (a SKY report of many satellites a few thousand); a
// longer one, or one nested deeper, is refused unread.
inline constexpr std::size_t kMaxGpsdReport = 65536;
inline constexpr int kMaxGpsdDepth = 8;

// The JSON command that makes gpsd report in JSON, with its line end.
inline constexpr std::string_view kGpsdWatch = "?WATCH={\"enable\":true,\"json\":true}\n";

struct GpsdReport {
    enum class Kind {
        fix,    // a TPV report with a position
        noFix,  // a TPV report without one (mode 0 or 1, or no latitude)
        other,  // a report of another class, skipped
        bad,    // not a JSON object, too long or deep, or a TPV with values out of range
    };
    Kind kind = Kind::bad;
    StreamFix fix;        // for a fix; its stamp is the report's time in seconds since 1970
    bool timed = false;   // the fix had a time
    std::string name;     // the report's class: "TPV", "SKY"
    std::string problem;  // for a bad report or no fix
};

GpsdReport ReadGpsdReport(std::string_view line);

}  // namespace posesend
