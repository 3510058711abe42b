// One NMEA 0183 sentence as a GPS receiver writes it, read on its own: the checksum, the talker
// and the type, and what an RMC or GGA sentence says of its fix. The log reader and the live
// stream both read sentences this way; joining them into fixes is theirs.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace posesend {

struct NmeaSentence {
    enum class Kind {
        rmc,          // a valid RMC sentence (status A)
        gga,          // a valid GGA sentence with a fix
        other,        // proprietary, encapsulated or another type: no fix of ours
        badChecksum,  // skipped
        voidStatus,   // RMC with status V: skipped
        withoutFix,   // GGA with fix quality 0: skipped
        error,        // malformed: `error` says how
    };
    Kind kind = Kind::other;
    std::string_view time;  // as written: the RMC and GGA of one fix write the same; also of a
                            // void one
    double secondOfDay = 0;
    std::optional<long long> days;  // RMC: days since 1970-01-01
    double latitude = 0;
    double longitude = 0;
    // RMC's true course, GGA's altitude above sea level in metres; NaN when not given.
    double course = std::numeric_limits<double>::quiet_NaN();
    double altitude = std::numeric_limits<double>::quiet_NaN();
    // RMC's speed over ground in knots; NaN when not given.
    double speed = std::numeric_limits<double>::quiet_NaN();
    std::string error;
};

// A course of 0.00 at a speed of 0.00 says nothing: converters such as GPSBabel write it for
// every fix, moving or not.
inline bool SaysNoCourse(const NmeaSentence& rmc) {
    return rmc.course == 0 && rmc.speed == 0;
}

// A line without its line end (trailing CR and blanks are ignored). The views in the result
// point into `line`.
NmeaSentence ParseNmeaSentence(std::string_view line);

}  // namespace posesend
