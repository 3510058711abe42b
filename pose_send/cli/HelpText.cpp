#include "HelpText.h"

#include <string_view>

#include "NumberText.h"

namespace posesend {

namespace {

// A console window is 80 columns wide, Windows' and a terminal's alike.
constexpr std::size_t kWidth = 80;
constexpr std::size_t kHelpColumn = 20;  // where an option's help starts

constexpr std::string_view kUsage[] = {"ROLL PITCH HEADING LAT LON ELEV", "--file FILE|-",
                                       "--orbit LAT LON"};

constexpr std::string_view kIntro = R"HELP(
Sends aircraft poses as UDP datagrams to the X-Plane pose plug-in Corvial. While
Corvial is listening (F5 in the simulator) it puts the user's aircraft where
each pose says; turn the simulator's own flight model off with F9 (plug-in
Halvex) so that the aircraft stays there.

Each datagram is one pose: six numbers as text, separated by single spaces, in
the order roll pitch heading latitude longitude elevation. Angles and positions
are in degrees (roll positive with the right wing down, true heading), elevation
is in metres above mean sea level. The decimal point is always ".", and each
number has all the digits needed to read back exactly. For example:

    0 0 298 37.6188 -122.375 4

No newline is sent after the last number (the plug-in would accept one). Only
the space separates fields for the plug-in: a tab or a newline between numbers
does not.

What to send (give exactly one):
)HELP";

constexpr std::string_view kFlightsAndLive = R"HELP(
Recorded flights:
  Tables            a first line of names is a header, and the columns are read
                    by name in any order: time (time, t, timestamp, utc,
                    seconds), latitude (lat, latitude), longitude (lon, lng,
                    long, longitude), elevation (elev, elevation, alt, altitude,
                    msl), heading (heading, hdg, true_heading, psi, yaw), pitch
                    (pitch, theta) and roll (roll, bank, phi); case does not
                    matter and other columns are ignored. Cells are separated by
                    what the header uses: a tab, ";", "," or blanks. A unit
                    may follow a name: "alt (ft)", "alt[ft]", "alt_ft",
                    "roll (rad)", "time (ms)"; elevation is otherwise in
                    metres, angles in degrees and time in seconds. A time is a
                    number, a date and time such as 2024-05-01T12:00:00.25Z or a
                    time of day such as 12:00:00.5 (past midnight is the next
                    day). Without a header a line is six numbers in datagram
                    order, separated by blanks or commas. "#" starts a comment.
  GPX               every point of every track segment, with its ele and time;
                    in a file without tracks, the points of its routes (rtept),
                    a path without times.
  KML, KMZ          gx:Track (every one, gx:MultiTrack's in order): its when and
                    gx:coord (lon lat alt), gx:angles (heading tilt roll) and
                    ForeFlight's course, bank and pitch arrays; else Placemarks
                    with a TimeStamp and a Point, the heading from IconStyle;
                    else the LineStrings, a path without times. KMZ: the first
                    .kml in the zip. An altitudeMode relative to the ground
                    needs --elevation-offset; with none the heights are taken
                    as above sea level, with a warning.
  TCX               every Trackpoint of every Lap of every Activity: Time,
                    Position and AltitudeMeters; else every Course's Track.
  FIT               the binary activity and course files of Garmin and other
                    watches, bike computers and flight wearables: every record
                    with a position, its time, enhanced_altitude or altitude,
                    and the heading of gps_metadata where the file has it; a
                    course without times is a path. A file whose CRC is wrong
                    or that is cut short is refused, saying at which byte.
  IGC               the fixes of the B records, dated by HFDTE, at the GPS
                    altitude (the pressure altitude when the log has no GPS
                    altitude at all, or HFALGALTGPS:NIL says so).
  NMEA 0183         RMC and GGA sentences of any talker (GP, GN, ...), joined by
                    their time; the date from RMC, the height from GGA (a log of
                    RMC alone needs --elevation-offset). Sentences with a wrong
                    checksum, a void status or no fix are skipped.
  Flightradar24 CSV Timestamp, Position (or Latitude and Longitude), Altitude in
                    feet, Direction as the heading.
  ForeFlight CSV    the track below the two lines of metadata: altitude in feet,
                    Course (true) as the heading, Bank and Pitch.
  Garmin logs       G1000, G3X and G500 TXi data logs: UTC from the local date
                    and time and UTCOfst, AltMSL in feet, Pitch, Roll, and HDG
                    plus MagVar as the true heading. Rows before the GPS fix are
                    skipped.
  X-Plane Data.txt  _totl,_time, __lat,__deg, __lon,__deg, __alt,ftmsl,
                    pitch,__deg, _roll,__deg and hding,_true.
  readsb trace      tar1090's trace_full_<hex>.json or trace_recent_<hex>.json
                    (gzip-compressed even under that name): each point at the
                    file's timestamp plus its seconds; stale points (flag 1) are
                    no fixes; "ground" is on the ground; the roll where given.
  OpenSky           state vectors as CSV (time,icao24,lat,lon,...,lastposupdate,
                    lastcontact): a fix at each new lastposupdate; a row that
                    repeats the one before's is no new fix.
  SBS-1             BaseStation messages (port 30003, often logged): types 3
                    (airborne, barometric altitude) and 2 (surface) are the
                    positions, each with the track of the type 4 nearest in
                    time; type 1 the callsign. Times on the receiver's clock.
  ADS-B tracks take the track as the heading, and their heights one way for the
  whole flight: geometric (above the ellipsoid) when every airborne fix has it,
  else barometric (pressure altitude). A file of several aircraft needs
  --aircraft; without it pose-send lists the ten with most positions.
  A file with times plays at the times it gives: each datagram carries the pose
  interpolated at that instant of the recording (heading and longitude the short
  way round). A file without times plays one row per datagram, or --sample-rate
  rows a second, or at --ground-speed, each row after the one before by their
  distance on the WGS-84 ellipsoid. A path without times (a KML LineString, a
  GPX route) needs one of the two: one vertex a datagram would make the aircraft
  jump. After the last pose pose-send goes on sending it, as the
  simulator stands still whenever no datagram comes; --exit-at-end exits
  instead.
  A row with the same time as the row before is skipped, with a warning.

  Heights go out above mean sea level, whatever the file measured them from:
    sea level       GPX, FIT, tables, and IGC with HFALGALTGPS:GEO (or
                    HFALG:GEO): as written
    the ellipsoid   IGC's GPS altitude otherwise (ELL, NKN or no such header),
                    ADS-B's geometric altitude:
                    minus the height of the geoid there (EGM96, built in)
    pressure        IGC's pressure altitude, Flightradar24's and ADS-B's
                    barometric altitude: as written, or with --qnh HPA
                    h = k*hp + 44330.8 m*(1 - k), k = (1013.25 / QNH)^0.190263
                    (the standard atmosphere)
  A fix logged on the ground without a height takes --ground-elevation, or else
  the height of the nearest fix in time that has one (never 0). Then
  --elevation-offset is added to every elevation. The summary line says what
  was done.

  Attitude a file does not give is derived from the track. Velocities are fitted
  over 4 s or more (longer for noisier positions) centred on each row, on the
  WGS-84 ellipsoid; the turn rate to the file's track or heading where it has
  one, else to the fitted course. With ground speed v, climb rate w and turn
  rate (in radians a second):
    heading = the true course over ground
    pitch   = atan(w / v), the flight-path angle
    roll    = atan(v * turn rate / 9.80665), the bank of a coordinated turn,
              positive with the right wing down
  Below 1 m/s ground speed the heading holds, and pitch and roll are 0. A
  derived bank stays within 60 degrees and rolls at most 30 degrees a second, a
  derived pitch within 30; both ease in over the first seconds.

Live poses (--live):
  A program that sends its own poses a few times a second stalls the simulator
  for about half the time between two of them, every cycle. Let it send to
  pose-send instead (--live udp:49004: a program that sends to 49003 only
  changes its port), or pipe its lines in (my_model | pose-send --live stdin);
  pose-send sends at --rate what they give. Each pose is timed when it arrives
  (a table's rows by its time column) and played --delay seconds behind,
  interpolated between the two around each instant as a replay is; the default
  delay is 1.5 times the median interval of the last 20 arrivals, within 0.02
  to 2 s. Past the newest pose it is held, never extrapolated. When the input
  falls silent the last pose goes on being sent and the status line says so;
  at the end of stdin it is held too (--exit-at-end exits). A datagram the
  plug-in would drop, or a line that is not a pose, is dropped and counted:
  one warning at the first. The port the plug-in binds (49003) and the one
  --to sends to are refused on this machine, as pose-send would feed itself.

Live streams (--live tcp:HOST:PORT):
  pose-send connects to HOST:PORT and reads NMEA 0183 (RMC and GGA joined by
  their time, as in a log) or SBS-1 messages (types 3 and 2 the positions of
  the aircraft --aircraft names, with the track of its latest type 4; SBS-1 is
  refused without --aircraft, as a receiver hears many aircraft). Heights as a
  file's: GGA's above sea level, SBS-1's barometric (with --qnh); a surface
  position takes --ground-elevation, or else the aircraft's last height. Poses
  are timed by the stream's own times, mapped onto the clock at the first one,
  again on each new connection, and again when the stream's time drifts from
  the clock by more than 2 s; then played --delay behind as above. Attitude the
  stream does not give is derived from past fixes only, over the last 4 s (the
  turn from the stream's track or course where it gives one), so derived
  angles lag the position by 2 s; from positions alone, by up to 6 s as their
  noise needs. The status line says how long.
  When the connection drops or cannot be made, pose-send tries again after
  0.5 s, then 1, 2, 4, 8 and every 10 s, holding the last pose and saying so
  in the status line; --live-timeout counts from the last pose received.

Options:
)HELP";

constexpr std::string_view kFooter =
    R"HELP(Options may also be written --rate=HZ; "--" ends the options.

Without --count or --duration, pose-send sends until interrupted (Ctrl-C). On a
terminal, a status line shows the replay's position, the poses sent and the
rate; at the end one summary line is printed.

While a replay plays in a terminal, keys steer it (no Enter needed): Space
pauses and resumes (the paused pose goes on being sent), Right and Left jump 10
s, Up and Down (or Page Up and Page Down) 60 s, Home or 0 goes to the start, End
to the last pose; ] and [ play twice and half as fast, = at 1x; q or Esc quits
with the summary, ? shows the keys. --no-keys reads none.

Why the default rate is high: on each 0.05 s cycle the plug-in opens a new
socket on port 49003, waits for the first datagram that arrives after that, and
closes the socket again. Datagrams sent while no socket is open are lost, and
the simulator stands still while the plug-in waits: about half the time between
two datagrams, every cycle. So the faster pose-send sends, the shorter the
simulator waits, and every cycle has a fresh pose to take.

Examples:
  pose-send -2.5 1 270 47.26 11.35 600
      hold the aircraft over Innsbruck, banked 2.5 degrees left, until Ctrl-C
  pose-send --duration 10 0 0 298 37.6188 -122.375 4
      ten seconds at San Francisco airport, heading 298
  pose-send --file flight.gpx
      replay a GPS track at its own speed, attitude derived from the track
  pose-send --file flight.igc --time-scale 4 --start 600 --loop
      a glider's log four times as fast, from ten minutes in, again and again
  pose-send --file phone.gpx --heights ellipsoid
      a phone's track whose heights are above the ellipsoid, at sea level
  pose-send --file route.kml --ground-speed 120
      a path drawn in an earth viewer, flown at 120 knots
  pose-send --file trace_full_406b3c.json --qnh 1021
      an airliner's trace from a readsb receiver
  pose-send --file adsb.sbs --aircraft 4CA2D1
      one aircraft of an SBS-1 log (--aircraft RYR12AB by its callsign)
  pose-send --to 192.168.1.20:49003 --file poses.csv --sample-rate 50
      a file of six-number rows recorded at 50 a second, to another machine
  pose-send --orbit 47.26 11.35 --radius 2000 --altitude 1200
      circle over Innsbruck
  pose-send --live udp:49004
      relay a program that sends 20 poses a second to port 49004, smoothly
  my_model | pose-send --live stdin --delay 0.1
      send the poses a program prints, a tenth of a second behind
  pose-send --live tcp:192.168.1.30:10110
      follow a phone's GPS, from an app that serves NMEA over TCP
  pose-send --live tcp:127.0.0.1:30003 --aircraft 4CA2D1 --qnh 1021
      fly along with an aircraft a local ADS-B receiver hears

Exit status: 0 when done or interrupted; 1 on a runtime failure (a file that
cannot be read, a port in use, a failed send, --live-timeout); 2 on bad usage
(a host that does not resolve, too) or bad input, and then nothing is sent.
)HELP";

// `text`'s words after what `line` holds, a line each time the next word would pass the width;
// lines after the first start at `column`.
void AppendWrapped(std::string& out, std::string line, std::string_view text, std::size_t column) {
    bool lineStart = true;
    while (!text.empty()) {
        std::size_t end = text.find(' ');
        std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (word.empty()) {
            continue;
        }
        if (!lineStart && line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            line.assign(column, ' ');
            lineStart = true;
        }
        line += lineStart ? "" : " ";
        line += word;
        lineStart = false;
    }
    out += line + "\n";
}

// `label` from column 2 and `text` from `column`, on the next line when the label reaches it.
void AppendEntry(std::string& out, std::string_view indent, std::string_view label,
                 std::string_view text, std::size_t column) {
    std::string line = std::string(indent) + std::string(label);
    if (line.size() < column) {
        line.resize(column, ' ');
    } else {
        out += line + "\n";
        line.assign(column, ' ');
    }
    AppendWrapped(out, line, text, column);
}

// The row's help with its placeholders spelled out.
std::string Expanded(const OptionRow& row) {
    std::string text;
    std::string_view help = row.help;
    while (!help.empty()) {
        std::size_t open = help.find('{');
        std::size_t close = help.find('}', open);
        text += help.substr(0, open);
        if (open == std::string_view::npos || close == std::string_view::npos) {
            break;
        }
        std::string_view name = help.substr(open + 1, close - open - 1);
        if (name == "low") {
            text += FormatFixed(row.bounds.low);
        } else if (name == "high") {
            text += FormatFixed(row.bounds.high);
        } else if (name == "default") {
            text += FormatFixed(row.bounds.shown);
        } else if (name == "formats") {
            text += FormatNamesText();
        }
        help = help.substr(close + 1);
    }
    return text;
}

std::string Label(const OptionRow& row) {
    std::string label;
    for (char c : row.names) {
        label += c == ',' ? ", " : std::string(1, c);
    }
    return row.value.empty() ? label : label + " " + std::string(row.value);
}

// The kinds of --live source under its entry, their syntaxes in a column.
void AppendLiveKinds(std::string& out) {
    std::size_t width = 0;
    for (const LiveSource& kind : kLiveSources) {
        width = std::max(width, kind.syntax.size() + 2);
    }
    for (const LiveSource& kind : kLiveSources) {
        AppendEntry(out, std::string(kHelpColumn, ' '), kind.syntax, kind.help,
                    kHelpColumn + width);
    }
}

std::string WhatToSend() {
    std::string out;
    AppendEntry(out, "  ", kUsage[0],
                "this one pose, again and again. Negative numbers are fine: an argument that "
                "is a number is never taken as an option. LAT is -90 to 90, LON -180 to 180, "
                "ELEV " +
                    BoundsText(-kMaxElevation, kMaxElevation) + ".",
                kHelpColumn);
    for (const OptionRow& row : OptionRows()) {
        if (row.topic == OptionTopic::send) {
            out += OptionEntry(row);
            if (LongName(row) == "--live") {
                AppendLiveKinds(out);
            }
        }
    }
    return out;
}

}  // namespace

std::string OptionEntry(const OptionRow& row) {
    std::string text = Expanded(row);
    if (row.topic != OptionTopic::send && row.modes != kInEveryMode) {
        // "with --file or --live tcp: the heights ...": a prefix's colon ends the modes too.
        std::string modes = ModesText(row, true);
        text = "with " + modes + (modes.ends_with(':') ? " " : ": ") + text;
    }
    std::string out;
    AppendEntry(out, "  ", Label(row), text, kHelpColumn);
    return out;
}

std::string OptionEntries(OptionTopic topic) {
    std::string out;
    for (const OptionRow& row : OptionRows()) {
        if (row.topic == topic) {
            out += OptionEntry(row);
        }
    }
    return out;
}

std::string HelpText() {
    std::string out;
    for (std::string_view usage : kUsage) {
        out += (out.empty() ? "Usage: " : "       ") + std::string("pose-send [options] ") +
               std::string(usage) + "\n";
    }
    for (const LiveSource& kind : kLiveSources) {
        out += "       pose-send [options] --live " + std::string(kind.syntax) + "\n";
    }
    out += kIntro;
    out += WhatToSend();
    out += kFlightsAndLive;
    for (OptionTopic topic : {OptionTopic::sending, OptionTopic::replay, OptionTopic::heights,
                              OptionTopic::orbit, OptionTopic::live, OptionTopic::program}) {
        out += OptionEntries(topic);
    }
    out += kFooter;
    return out;
}

}  // namespace posesend
