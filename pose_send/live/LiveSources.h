// The kinds of live source --live takes, a row each: how the command line names them, which
// options of a recorded flight each also takes, how its poses are timed, whether it can end,
// and how its input is made. The parsing of --live, the names in the status line, the checks
// and the making of the input all go through this table.
//
// To add a live source:
//   1. its input, in a file of its own: a LiveInput whose receiver reads on the input's thread
//      (LiveInput.h), with the three functions of its row below (its syntax read, its name,
//      its input made), declared in a namespace of its own here;
//   2. its LiveKind (LiveSettings.h) and its row in kLiveSources;
//   3. its file in the live library's sources (CMakeLists.txt).
// The command line, --help, the status line and the sender's loop take it from the row.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Heights.h"
#include "LiveSettings.h"

namespace posesend {

class LiveInput;

// What an input is made from: --live's settings and the options of a file its row admits.
struct LiveInputSettings {
    LiveSettings live;
    std::string aircraft;  // --aircraft
    HeightSettings heights;
};

enum class LiveTiming {
    // Each pose at its arrival, or by its own stamps from the first one (a table's time column).
    arrival,
    // By the stamps of a clock that keeps pace with this machine's (a receiver's): a stamp that
    // jumps ahead restarts their mapping instead of being waited for.
    sourceClock,
};

struct LiveSource {
    LiveKind kind;
    std::string_view prefix;  // what --live's value starts with: "udp:", or the whole "stdin"
    std::string_view syntax;  // as --help shows it: "udp:[ADDR:]PORT"
    std::string_view help;    // one line for --help
    // The options of a recorded flight this source takes too, by their long names.
    std::span<const std::string_view> admits;
    bool canEnd;  // an input that ends (standard input): --exit-at-end applies
    LiveTiming timing;
    bool listens;  // takes a port on this machine: the plug-in's and --to's are refused
    // Reads `text` (--live's value; `rest` is what follows the prefix) into `settings`, whose
    // kind is set. Throws PoseSendError (usage) naming what is wrong.
    void (*parse)(std::string_view text, std::string_view rest, LiveSettings& settings);
    std::string (*name)(const LiveSettings& settings);  // as the status line shows it
    // The input, bound or ready to connect. Throws PoseSendError (failure) when it cannot be.
    std::unique_ptr<LiveInput> (*make)(const LiveInputSettings& settings);

    // True when `option` ("--qnh") is one of those it admits.
    bool takes(std::string_view option) const {
        for (std::string_view admitted : admits) {
            if (admitted == option) {
                return true;
            }
        }
        return false;
    }
};

// Each source's row functions, defined in its input's file.
namespace udp_source {
void Parse(std::string_view text, std::string_view rest, LiveSettings& settings);
std::unique_ptr<LiveInput> Make(const LiveInputSettings& settings);
}  // namespace udp_source
namespace tcp_source {
void Parse(std::string_view text, std::string_view rest, LiveSettings& settings);
std::unique_ptr<LiveInput> Make(const LiveInputSettings& settings);
}  // namespace tcp_source
namespace xplane_source {
void Parse(std::string_view text, std::string_view rest, LiveSettings& settings);
std::unique_ptr<LiveInput> Make(const LiveInputSettings& settings);
}  // namespace xplane_source
namespace gpsd_source {
void Parse(std::string_view text, std::string_view rest, LiveSettings& settings);
std::string Name(const LiveSettings& settings);
std::unique_ptr<LiveInput> Make(const LiveInputSettings& settings);
}  // namespace gpsd_source
namespace stdin_source {
void Parse(std::string_view text, std::string_view rest, LiveSettings& settings);
std::string Name(const LiveSettings& settings);
std::unique_ptr<LiveInput> Make(const LiveInputSettings& settings);
}  // namespace stdin_source

inline constexpr std::string_view kFixStreamOptions[] = {"--heights", "--qnh", "--ground-elevation",
                                                         "--elevation-offset", "--aircraft"};
// gpsd's fixes have heights above sea level or the ellipsoid, and none in two dimensions.
inline constexpr std::string_view kGpsdOptions[] = {"--heights", "--elevation-offset"};
// Datagrams: NMEA's heights, and the MAVLink system to follow.
inline constexpr std::string_view kDatagramOptions[] = {"--heights", "--elevation-offset",
                                                        "--aircraft"};

inline constexpr LiveSource kLiveSources[] = {
    // MAVLink's time_boot_ms and NMEA's times keep pace with the sender's clock.
    {LiveKind::udp, "udp:", "udp:[ADDR:]PORT",
     "datagrams on this machine (unless ADDR says otherwise), each told by its content: the "
     "plug-in's six numbers, FGNetFDM, MAVLink, X-Plane's RPOS or DATA, ForeFlight, NMEA",
     kDatagramOptions, false, LiveTiming::sourceClock, true, udp_source::Parse, LiveAddressName,
     udp_source::Make},
    {LiveKind::tcp, "tcp:", "tcp:HOST:PORT",
     "a stream to connect to: NMEA 0183, SBS-1 (an ADS-B receiver's port 30003) or MAVLink "
     "(ArduPilot's SITL on 5760)",
     kFixStreamOptions, false, LiveTiming::sourceClock, false, tcp_source::Parse, LiveAddressName,
     tcp_source::Make},
    {LiveKind::xplane,
     "xplane:",
     "xplane:HOST[:PORT]",
     "an X-Plane asked for its position 60 times a second (RPOS; port 49000 by default)",
     {},
     false,
     LiveTiming::arrival,
     false,
     xplane_source::Parse,
     LiveAddressName,
     xplane_source::Make},
    {LiveKind::gpsd, "gpsd", "gpsd[:HOST[:PORT]]",
     "gpsd's fixes (127.0.0.1:2947 by default), timed by their time", kGpsdOptions, false,
     LiveTiming::sourceClock, false, gpsd_source::Parse, gpsd_source::Name, gpsd_source::Make},
    {LiveKind::standardInput,
     "stdin",
     "stdin",
     "lines of six numbers, or a headed table's rows timed by its time column",
     {},
     true,
     LiveTiming::arrival,
     false,
     stdin_source::Parse,
     stdin_source::Name,
     stdin_source::Make},
};

// The row of `kind`.
const LiveSource& LiveSourceOf(LiveKind kind);
// The row whose prefix starts --live's value `text`; none when no row's does.
const LiveSource* FindLiveSource(std::string_view text);

// The input `settings` ask for, made by its row. Throws PoseSendError: usage for a port it must
// not take (CheckLivePort), failure when it cannot listen.
std::unique_ptr<LiveInput> MakeLiveInput(const LiveInputSettings& settings,
                                         std::uint16_t destinationPort, bool destinationIsLocal);

// True when `dotted` (an IPv4 address) is one of this machine's own.
bool IsThisMachine(const std::string& dotted);

}  // namespace posesend
