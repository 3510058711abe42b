// What --live and the options beside it ask for, and the parts of a source's syntax that the
// kinds share (LiveSources.h has a row per kind).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace posesend {

enum class LiveKind {
    udp,            // datagrams in the plug-in's format
    standardInput,  // stdin: lines of six numbers, or a headed table's rows
    tcp,            // a stream to connect to: NMEA 0183, SBS-1, gpsd's JSON or MAVLink
    xplane,         // an X-Plane asked for its RPOS
    gpsd,           // gpsd, asked for its JSON reports
};

struct LiveSettings {
    LiveKind kind = LiveKind::udp;
    // udp: where to listen; tcp, gpsd: the host to connect to; xplane: the host to ask
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;
    std::optional<double> delay;    // seconds; the default follows the source's rate
    std::optional<double> timeout;  // seconds of silence after which the sender exits
};

// "udp:[ADDR:]PORT", "tcp:HOST:PORT" or "stdin": the row of kLiveSources whose prefix starts
// the text reads the rest. Throws PoseSendError (usage) naming what is wrong.
LiveSettings ParseLiveSource(const std::string& text);

// "udp:127.0.0.1:49004", "tcp:192.168.1.30:11123", "stdin".
std::string LiveSourceName(const LiveSettings& settings);

// Refuses, as a usage error, a port the sender would feed itself on (`destinationPort` when
// the destination is on this machine) and the plug-in's own port on this machine, for a source
// that listens on a port here.
void CheckLivePort(const LiveSettings& settings, std::uint16_t destinationPort,
                   bool destinationIsLocal);

// --- For the sources' own syntax ---
// Throws PoseSendError (usage): "--live: " and the message.
[[noreturn]] void LiveUsageError(const std::string& message);
// "udp:[ADDR:]PORT, tcp:HOST:PORT or stdin": every source's syntax, for a message.
std::string LiveSourceForms();
// 1 to 65535, or a usage error naming the text.
std::uint16_t ParseLivePort(std::string_view text);
// The source's prefix, then its address and port: "tcp:192.168.1.30:11123".
std::string LiveAddressName(const LiveSettings& settings);

}  // namespace posesend
