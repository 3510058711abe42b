/*
 * Holds the table that defines the command line's options and the functions that look things up in
 * it. Each row gives an option's names, its values, the modes it goes with, its help topic and
 * text, and the bounds of its number; most rows also have a function that stores the value in
 * Options. OptionRows and OptionNamed give access to the rows, and the help text is made from the
 * same rows, so an option and its help change together. LiveKindTakes decides which --live sources
 * accept an option, and ModesText puts a row's modes into words.
 */
#include "OptionTable.h"

#include <algorithm>
#include <vector>

#include "FlightWriter.h"

namespace posesend {

namespace {

// Two numbers could not be checked by one row's bounds: the centre's latitude and longitude.
void ApplyOrbitCentre(const OptionValue& value, Options& options) {
    // Both texts exist only because the --orbit row asks for two values. The bounds are given in
    // the same order as in the rows: the rule, the low and high limits, the unit, the default to
    // show, and words to add. Each number is checked under a name of its own, so latitude and
    // longitude can be told apart.
    options.orbit.centreLatitude =
        CheckedNumber("--orbit latitude", value.texts[0],
                      {NumberRule::within, -kMaxOrbitLatitude, kMaxOrbitLatitude, "", 0,
                       " (the circle must stay clear of the poles)"});
    options.orbit.centreLongitude = CheckedNumber("--orbit longitude", value.texts[1],
                                                  {NumberRule::within, -180, 180, "", 0, ""});
}

// A row an option, in the order --help lists them. Laid out by hand, a row a few lines:
// names, value, how many values, modes, topic; the help line; the bounds; what it sets.
// clang-format off
constexpr OptionRow kRows[] = {
    {"--file", "FILE", 1, kInFile, OptionTopic::send,
     "replay a recorded flight (FILE \"-\" is standard input): a table, a GPX track or route, an "
     "IGC or NMEA log, KML or KMZ, TCX or FIT, a Flightradar24 or ForeFlight CSV, a Garmin "
     "avionics log, X-Plane's Data.txt or an ADS-B track (a readsb trace, OpenSky state vectors, "
     "an SBS-1 log), told by its contents (--format names it), gzip-compressed or not. The whole "
     "file is checked before anything is sent; for a stream that goes on, use --live.",
     {}, [](const OptionValue& value, Options& options) { options.filePath = value.text(); },
     "--orbit"},
    {"--info", "FILE", 1, kInFile, OptionTopic::send,
     "tell what FILE holds and how it would play (the format, the fixes, the times, the "
     "bounds, the heights), and send nothing",
     {}, [](const OptionValue& value, Options& options) {
         // --info takes the same path as --file and differs only in the flag set after it, so both
         // name the flight in one place.
         options.filePath = value.text();
         options.info = true; },
     "--file"},
    {"--ui", "", 0, kInFile, OptionTopic::send,
     "serve pose-send's own page at http://127.0.0.1:8049/ (the next free port if it is "
     "taken; [[ADDR:]PORT] after --ui puts it elsewhere): choose or drop a flight there, see it "
     "drawn, and play, pause, seek and speed it up as it is sent",
     {}, [](const OptionValue&, Options& options) { options.ui = ""; },
     "--info"},
    {"--orbit", "LAT LON", 2, kInOrbit, OptionTopic::send,
     "a level circle around this centre, flown clockwise seen from above (a right turn; --left "
     "for a left one): it starts due north of the centre heading east, heading along the circle "
     "and banked right as a coordinated turn needs, atan(speed^2 / (9.80665 * radius)). The "
     "position follows real time, so the speed is right at any rate. The circle is round on the "
     "WGS-84 ellipsoid.",
     {}, ApplyOrbitCentre},
    {"--live", "SOURCE", 1, kInLive, OptionTopic::send,
     "relay another program's poses as they come (see below):",
     {}, [](const OptionValue& value, Options& options) {
         // Replaces the whole of options.live, while --delay and --live-timeout each set one
         // member of it. This row therefore has to be applied before those two, or the values they
         // stored are lost; the table lists it ahead of both.
         options.live = ParseLiveSource(value.text()); }},

    {"--to", "HOST[:PORT]", 1, kInEveryMode, OptionTopic::sending,
     "where to send (default 127.0.0.1:49003); IPv4 only; again for more destinations (at most "
     "{repeats}), each sent every datagram in the order given",
     {}, [](const OptionValue& value, Options& options) {
         // The destinations given replace what the list held, so a default is not sent to
         // alongside them. This also means that all repeats of --to must arrive in one call: a
         // second call would drop those of the first.
         options.destinations.clear();
         // One text for each time --to was given, kept in that order because the datagrams are
         // sent to the destinations in the order given.
         for (const std::string& text : value.texts) {
             options.destinations.push_back(ParseDestination(text));
         } },
     {}, Action::send, static_cast<int>(kMaxDestinations)},
    {"--rate", "HZ", 1, kInEveryMode, OptionTopic::sending,
     "datagrams a second (default {default}; {low} to {high})",
     {NumberRule::positive, kMinRate, kMaxRate, " Hz", kDefaultRate},
     [](const OptionValue& value, Options& options) { options.rate = value.number; }},
    {"--count", "N", 1, kInEveryMode, OptionTopic::sending,
     "stop after N datagrams sent (with --live, none is before the first pose)",
     {}, [](const OptionValue& value, Options& options) {
         // The row has no bounds, so the count is read from the text by ParseCount, which is given
         // the option's name as well, and not from value.number as for --rate or --duration.
         options.count = ParseCount("--count", value.text()); }},
    {"--duration", "S", 1, kInEveryMode, OptionTopic::sending,
     "stop S seconds after the start, with --live too",
     {NumberRule::positive, 0, kMaxDuration, " s"},
     [](const OptionValue& value, Options& options) { options.duration = value.number; }},

    {"--time-scale", "X", 1, kInFile, OptionTopic::replay,
     "play X times as fast (default {default}; {low} to {high})",
     {NumberRule::positive, kMinTimeScale, kMaxTimeScale, "", 1},
     [](const OptionValue& value, Options& options) { options.timeScale = value.number; }},
    {"--start", "S", 1, kInFile, OptionTopic::replay,
     "begin S seconds into the recording",
     {NumberRule::fromZero, 0, kMaxStart, " s"},
     [](const OptionValue& value, Options& options) { options.start = value.number; }},
    {"--loop", "", 0, kInFile, OptionTopic::replay,
     "play again and again, from --start",
     {}, [](const OptionValue&, Options& options) { options.loop = true; },
     "--exit-at-end"},
    {"--exit-at-end", "", 0, kInFile | kInLiveEnding, OptionTopic::replay,
     "exit after the last pose instead of holding it",
     {}, [](const OptionValue&, Options& options) { options.exitAtEnd = true; }},
    {"--no-keys", "", 0, kInFile, OptionTopic::replay,
     "read no keys while a replay plays in a terminal",
     {}, [](const OptionValue&, Options& options) { options.noKeys = true; }},
    {"--sample-rate", "HZ", 1, kInFile, OptionTopic::replay,
     "the rows a second of a file without times ({low} to {high})",
     {NumberRule::positive, kMinRate, kMaxRate, " Hz"},
     [](const OptionValue& value, Options& options) { options.sampleRate = value.number; }},
    {"--ground-speed", "KT", 1, kInFile, OptionTopic::replay,
     "fly a file without times at KT knots over the ground (at most {high})",
     {NumberRule::positive, 0, kMaxGroundSpeed, " kt"},
     [](const OptionValue& value, Options& options) { options.groundSpeedKnots = value.number; },
     "--sample-rate"},
    {"--format", "NAME", 1, kInFile, OptionTopic::replay,
     "read it as NAME ({formats}; any case), whatever its contents or name suggest",
     {}, [](const OptionValue& value, Options& options) {
         // Stores the parsed format, not the name. The names that the help lists come from
         // FormatNamesText through the {formats} placeholder, so they are not repeated in the row.
         options.format = ParseFormat(value.text()); }},

    {"--heights", "sea|ellipsoid", 1, kInFile | kInLiveAdmitting, OptionTopic::heights,
     "the heights are above sea level or above the WGS84 ellipsoid, whatever the format says "
     "(many phone apps write ellipsoidal heights into GPX)",
     {}, [](const OptionValue& value, Options& options) {
         // The text is turned into its parsed form here, once, so later code need not compare the
         // words "sea" and "ellipsoid".
         options.heights = ParseHeights(value.text()); }},
    {"--qnh", "HPA", 1, kInFile | kInLiveAdmitting, OptionTopic::heights,
     "the day's sea-level pressure in hPa ({low} to {high}), for pressure altitudes",
     // 29.92 is in inches of mercury, which are 33.8639 hPa each.
     {NumberRule::within, kMinQnh, kMaxQnh, " hPa", 0, " (inHg x 33.8639 = hPa)"},
     [](const OptionValue& value, Options& options) { options.qnh = value.number; }},
    {"--ground-elevation", "M", 1, kInFile | kInLiveAdmitting, OptionTopic::heights,
     "metres above sea level ({low} to {high}) for fixes on the ground without a height",
     {NumberRule::within, kMinGroundElevation, kMaxGroundElevation, " m", 0,
      ", the ground's elevations on Earth"},
     [](const OptionValue& value, Options& options) { options.groundElevation = value.number; }},
    {"--elevation-offset", "M", 1, kInFile | kInLiveAdmitting, OptionTopic::heights,
     "add M metres to every elevation, last (the ground's elevation for heights above the "
     "ground)",
     {NumberRule::within, -kMaxElevation, kMaxElevation, " m"},
     [](const OptionValue& value, Options& options) { options.elevationOffset = value.number; }},
    {"--aircraft", "ID", 1, kInFile | kInLiveAdmitting, OptionTopic::heights,
     "the aircraft to play of an ADS-B file or stream: six hex digits are an ICAO address "
     "first, else a callsign (any case); of MAVLink, the system N (else the first heard)",
     {}, [](const OptionValue& value, Options& options) {
         // Kept in parsed form, since the same text may stand for an ICAO address, a callsign or a
         // MAVLink system.
         options.aircraft = ParseAircraft(value.text()); }},

    {"--radius", "M", 1, kInOrbit, OptionTopic::orbit,
     "radius in metres (default {default}; at most {high})",
     {NumberRule::positive, 0, kMaxOrbitRadius, " m", kDefaultOrbitRadius},
     [](const OptionValue& value, Options& options) { options.orbit.radius = value.number; }},
    {"--altitude", "M", 1, kInOrbit, OptionTopic::orbit,
     "metres above mean sea level (default {default}; {low} to {high})",
     {NumberRule::within, -kMaxElevation, kMaxElevation, " m", kDefaultOrbitAltitude},
     [](const OptionValue& value, Options& options) { options.orbit.altitude = value.number; }},
    {"--speed", "M/S", 1, kInOrbit, OptionTopic::orbit,
     "speed in metres a second (default {default}; at most {high})",
     {NumberRule::positive, 0, kMaxOrbitSpeed, " m/s", kDefaultOrbitSpeed},
     [](const OptionValue& value, Options& options) { options.orbit.speed = value.number; }},
    {"--left", "", 0, kInOrbit, OptionTopic::orbit,
     "fly it anticlockwise seen from above, a left turn banked left, heading west at the start",
     {}, [](const OptionValue&, Options& options) { options.orbit.leftTurn = true; }},

    {"--delay", "S", 1, kInLive, OptionTopic::live,
     "play S seconds behind the input ({low} to {high}; 0 sends the newest pose as it is, "
     "without interpolation)",
     {NumberRule::within, 0, kMaxLiveDelay, " s"},
     [](const OptionValue& value, Options& options) { options.live.delay = value.number; }},
    {"--live-timeout", "S", 1, kInLive, OptionTopic::live,
     "exit with status 1 after S seconds without input, instead of holding the last pose",
     {NumberRule::positive, 0, kMaxDuration, " s"},
     [](const OptionValue& value, Options& options) { options.live.timeout = value.number; }},

    {"--record", "FILE", 1, kInEveryMode, OptionTopic::sending,
     "keep the poses sent as a timed table (time,lat,lon,elev,heading,pitch,roll) that "
     "--file replays; written as FILE.part, flushed each second, FILE at the end",
     {}, [](const OptionValue& value, Options& options) { options.recordPath = value.text(); },
     "--write"},
    {"--record-rate", "HZ", 1, kInEveryMode, OptionTopic::sending,
     "with --record: at most HZ rows a second (default {default}; {low} to {high})",
     {NumberRule::positive, kMinRate, kMaxRecordRate, " Hz", kDefaultRecordRate},
     [](const OptionValue& value, Options& options) { options.recordRate = value.number; }},
    {"--write", "FILE", 1, kInFile, OptionTopic::replay,
     "write the flight as pose-send would play it (the heights at sea level, the attitude "
     "derived) to FILE, by its ending: .csv, .gpx or .kml (- for CSV on standard output); "
     "send nothing",
     {}, [](const OptionValue& value, Options& options) {
         // Only asks whether the ending gives a format; the format itself is not kept, just the
         // path. Testing it here reports a wrong ending while the options are still being applied,
         // before a flight is written.
         if (!WrittenFormatFor(value.text())) {
             // Thrown as a usage error, since the fault lies in the command line and not in the
             // flight. The file name is quoted in the message so that the user sees which argument
             // is meant.
             throw PoseSendError(PoseSendError::Kind::usage,
                                 "--write: " + Quoted(value.text()) +
                                     " ends in none of .csv, .gpx and .kml (- writes CSV to "
                                     "standard output)");
         }
         // Reached only when the ending is known, so a path stored by this row is one that
         // WrittenFormatFor accepted.
         options.writePath = value.text(); }},
    {"--force", "", 0, kInEveryMode, OptionTopic::sending,
     "with --record or --write: write over a file that exists",
     {}, [](const OptionValue&, Options& options) { options.force = true; }},
    {"-q,--quiet", "", 0, kInEveryMode, OptionTopic::program,
     "no status line and no summary (warnings still go to stderr)",
     {}, [](const OptionValue&, Options& options) { options.quiet = true; }},
    {"-h,--help", "", 0, kInEveryMode, OptionTopic::program,
     "show this help and exit",
     {}, nullptr, {}, Action::help},
    {"--version", "", 0, kInEveryMode, OptionTopic::program,
     "show the version and exit",
     {}, nullptr, {}, Action::version},
};
// clang-format on

// "--file or --live tcp:HOST:PORT", "--orbit": the places joined as a sentence says them.
std::string JoinedWithOr(const std::vector<std::string>& places) {
    // An empty list gives an empty text, and a single place stands alone without "or".
    std::string text;
    for (std::size_t i = 0; i < places.size(); ++i) {
        // The separator goes in front of each place: nothing before the first, " or " before the
        // last, and a comma between the others. Three places read "a, b or c", two read "a or b".
        // The test for the first comes before the test for the last, so that a single place, which
        // is both, gets no " or ".
        text += (i == 0 ? "" : i + 1 == places.size() ? " or " : ", ") + places[i];
    }
    return text;
}

}  // namespace

// The span and the string views in its rows refer to constants that last as long as the program,
// so callers may keep them.
std::span<const OptionRow> OptionRows() {
    return kRows;
}

// The name after the last comma, so a row with a short form must write the long one last:
// "-q,--quiet" gives "--quiet", and "--rate", without a comma, is returned whole. LiveKindTakes
// passes this name to a source's takes(), and WhatToSend compares it with "--live".
std::string_view LongName(const OptionRow& row) {
    std::size_t comma = row.names.rfind(',');
    return comma == std::string_view::npos ? row.names : row.names.substr(comma + 1);
}

// Finds a row by any of its names, so "-q" and "--quiet" give the same row. The pointer is to the
// table itself and needs no freeing; callers must be ready for null when no row has the name.
const OptionRow* OptionNamed(std::string_view name) {
    for (const OptionRow& row : kRows) {
        std::string_view names = row.names;
        while (!names.empty()) {
            std::size_t comma = names.find(',');
            // Whole names are compared, so a shortened "--rat" does not find --rate. Without a
            // comma, substr(0, npos) is all that is left, which handles the last or only name.
            if (names.substr(0, comma) == name) {
                return &row;
            }
            // Drops the name just tried together with its comma; after the last name the view
            // becomes empty, which ends the inner loop and moves on to the next row.
            names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
        }
    }
    return nullptr;
}

// A row can reach a live source in three ways. With kInLive, as for --delay, each source takes it.
// With kInLiveEnding, as for --exit-at-end, only sources whose input can end do. With
// kInLiveAdmitting, as for --qnh, the source is asked about the option by its long name, so
// renaming such an option also affects what takes() has to know.
bool LiveKindTakes(const LiveSource& kind, const OptionRow& row) {
    return (row.modes & kInLive) != 0 || ((row.modes & kInLiveEnding) != 0 && kind.canEnd) ||
           ((row.modes & kInLiveAdmitting) != 0 && kind.takes(LongName(row)));
}

// Names the modes in a fixed order: pose, file, orbit, live. `brief` picks the short prefix of a
// live source for the help's entries; otherwise its full syntax is given. A row for files alone
// gives "--file", and one that a single live source admits as well gives "--file or --live " and
// that source.
std::string ModesText(const OptionRow& row, bool brief) {
    std::vector<std::string> places;
    if ((row.modes & kInPose) != 0) {
        places.emplace_back("six pose numbers");
    }
    if ((row.modes & kInFile) != 0) {
        places.emplace_back("--file");
    }
    if ((row.modes & kInOrbit) != 0) {
        places.emplace_back("--orbit");
    }
    // A row that holds for live input in general is named once as "--live". Listing the sources
    // would only repeat it, as LiveKindTakes is true for each of them then.
    if ((row.modes & kInLive) != 0) {
        places.emplace_back("--live");
    } else {
        // Otherwise just the sources that take the option are named, by the same test that
        // LiveKindTakes offers to other callers, so the words agree with it. A row without any
        // live flag adds nothing here.
        for (const LiveSource& kind : kLiveSources) {
            if (LiveKindTakes(kind, row)) {
                places.push_back("--live " + std::string(brief ? kind.prefix : kind.syntax));
            }
        }
    }
    return JoinedWithOr(places);
}

}  // namespace posesend
