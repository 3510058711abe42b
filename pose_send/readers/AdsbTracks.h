// What the ADS-B readers (readsb traces, OpenSky state vectors, SBS-1 logs) have in common:
// positions kept per aircraft, one aircraft chosen (--aircraft), and its positions made a
// recording with one kind of height for the whole track.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Recording.h"

namespace posesend {

inline constexpr double kMetresPerFoot = 0.3048;

// One position report, heights in metres.
struct AdsbFix {
    int line = 0;
    double time = 0;  // seconds, on the file's own clock
    double latitude = 0;
    double longitude = 0;
    std::optional<double> pressureAltitude;   // barometric, on the standard atmosphere
    std::optional<double> geometricAltitude;  // above the WGS84 ellipsoid
    bool onGround = false;
    std::optional<double> track;  // degrees true, the course over ground
    std::optional<double> roll;   // degrees, positive with the right wing down
};

struct AdsbAircraft {
    std::string address;   // the ICAO address, six lower-case hex digits
    std::string callsign;  // as last sent, without padding; may be empty
    std::vector<AdsbFix> fixes;
};

// The aircraft of a file as its reports come, interleaved, each found by its address.
class AdsbFleet {
  public:
    explicit AdsbFleet(ReadResult& result) : result_(result) {}

    // The aircraft with this address (lower case), new if it has not been seen.
    AdsbAircraft& aircraft(const std::string& address);
    // Keeps a position of `aircraft`. False, after an error that stops the reading, when the
    // file holds more positions than the input limits allow.
    bool add(AdsbAircraft& aircraft, const AdsbFix& fix);

    const std::vector<AdsbAircraft>& all() const { return aircraft_; }

  private:
    ReadResult& result_;
    std::vector<AdsbAircraft> aircraft_;
    std::unordered_map<std::string, std::size_t> byAddress_;
    std::uint64_t fixes_ = 0;
};

// "4CA2D1" -> "4ca2d1"; none unless `text` is six hex digits.
std::optional<std::string> IcaoAddress(std::string_view text);

// The aircraft that `wanted` names: an ICAO address when it is six hex digits and one has it,
// else a callsign, in any case. Without `wanted` the only aircraft with positions. None, with
// an error in `result` (the aircraft with most positions listed), when there is no such
// aircraft or, without `wanted`, several.
const AdsbAircraft* ChooseAircraft(const std::vector<AdsbAircraft>& aircraft,
                                   const std::string& wanted, ReadResult& result);

// ChooseAircraft once a reader has read the whole file into `fleet`; none when it failed (and,
// when it gave up at the error limit, the error that says so).
const AdsbAircraft* ChooseReadAircraft(const AdsbFleet& fleet, const std::string& wanted,
                                       ReadResult& result);

// Makes the chosen aircraft's fixes the recording, in time order (fixes at the same time as
// the one before dropped as repeats). The heights are one kind for the whole track, so that
// they never jump: geometric when every airborne fix has it, else barometric; an airborne fix
// without the chosen kind is dropped, counted in one warning. Fixes on the ground are ground
// fixes for the heights stage. The track is the heading; a fix without one, or without a roll
// when others have it, takes the nearest fix's in time. `epoch`: the times are seconds since
// 1970 UTC.
void RecordAircraft(const AdsbAircraft& aircraft, bool epoch, ReadResult& result);

}  // namespace posesend
