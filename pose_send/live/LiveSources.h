// The kinds of live source --live takes, a row each: how the command line names them and which
// options of a recorded flight each also takes. To add a kind: its LiveKind, its row here, and
// the input that reads it.
#pragma once

#include <span>
#include <string_view>

#include "LiveSettings.h"

namespace posesend {

struct LiveSource {
    LiveKind kind;
    std::string_view prefix;  // what --live's value starts with: "udp:", or the whole "stdin"
    std::string_view syntax;  // as --help shows it: "udp:[ADDR:]PORT"
    std::string_view help;    // one line for --help
    // The options of a recorded flight this source takes too, by their long names.
    std::span<const std::string_view> admits;
    bool canEnd;  // an input that ends (standard input): --exit-at-end applies
};

inline constexpr std::string_view kFixStreamOptions[] = {
    "--heights", "--qnh", "--ground-elevation", "--elevation-offset", "--aircraft"};

inline constexpr LiveSource kLiveSources[] = {
    {LiveKind::udp, "udp:", "udp:[ADDR:]PORT",
     "datagrams in the plug-in's format, on this machine unless ADDR says otherwise", {}, false},
    {LiveKind::standardInput, "stdin", "stdin",
     "lines of six numbers, or a headed table's rows timed by its time column", {}, true},
    {LiveKind::tcp, "tcp:", "tcp:HOST:PORT",
     "a text stream to connect to: NMEA 0183 or SBS-1 (an ADS-B receiver's port 30003)",
     kFixStreamOptions, false},
};

}  // namespace posesend
