#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include <CLI/CLI.hpp>

#include "NumberText.h"
#include "PoseSendError.h"

#ifndef POSE_SEND_VERSION
#error "POSE_SEND_VERSION must be defined by the build"
#endif

namespace posesend {

namespace {

[[noreturn]] void UsageError(const std::string& message) {
    throw PoseSendError(PoseSendError::Kind::usage, message);
}

double ParseOptionNumber(const std::string& option, const std::string& text) {
    ParsedNumber number = ParseNumber(text);
    if (number.status != NumberStatus::ok) {
        UsageError(option + ": " + DescribeNumberProblem(text, number.status));
    }
    return number.value;
}

std::string LimitText(double limit) {
    return FormatFixed(limit);
}

// A number above 0, from `low` to `high`.
double ParsePositive(const std::string& option, const std::string& text, const char* unit,
                     double low, double high) {
    double value = ParseOptionNumber(option, text);
    if (!(value > 0)) {
        UsageError(option + ": must be above 0" + unit + ", got " + text);
    }
    if (value < low) {
        UsageError(option + ": " + text + unit + " is below the limit of " + LimitText(low) + unit);
    }
    if (value > high) {
        UsageError(option + ": " + text + unit + " is above the limit of " + LimitText(high) +
                   unit);
    }
    return value;
}

std::uint64_t ParseCount(const std::string& option, const std::string& text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        UsageError(option + ": " + posesend::Quoted(text) + " is not a whole number of datagrams");
    }
    if (value == 0) {
        UsageError(option + ": must be at least 1");
    }
    return value;
}

// CLI11 takes "-.5" or "-nan" for short options; an argument written as a number is marked
// so that it reaches the positional list or its option as a value, and unmarked after.
constexpr char kNumberMark = '\x01';

bool LooksLikeValue(const std::string& argument) {
    return argument.size() > 1 && argument.front() == '-' &&
           (LooksLikeNumber(argument) || HasDecimalComma(argument));
}

std::string Unmarked(std::string text) {
    if (!text.empty() && text.front() == kNumberMark) {
        text.erase(0, 1);
    }
    return text;
}

constexpr std::string_view kFlags[] = {"--loop", "--exit-at-end", "--quiet", "-q"};
constexpr std::string_view kValueOptions[] = {"--to",
                                              "--rate",
                                              "--count",
                                              "--duration",
                                              "--file",
                                              "--time-scale",
                                              "--start",
                                              "--sample-rate",
                                              "--orbit",
                                              "--radius",
                                              "--altitude",
                                              "--speed",
                                              "--format",
                                              "--ground-speed",
                                              "--heights",
                                              "--qnh",
                                              "--ground-elevation",
                                              "--elevation-offset",
                                              "--live",
                                              "--delay",
                                              "--live-timeout",
                                              "--aircraft"};

// The option a CLI11 message is about: the longest of ours it names.
std::string OptionNamedIn(const std::string& message) {
    std::string found;
    for (std::string_view option : kValueOptions) {
        if (message.find(option) != std::string::npos && option.size() > found.size()) {
            found = option;
        }
    }
    return found;
}

HeightDatum ParseHeights(const std::string& text) {
    if (text == "sea") {
        return HeightDatum::seaLevel;
    }
    if (text == "ellipsoid") {
        return HeightDatum::ellipsoid;
    }
    UsageError("--heights: " + posesend::Quoted(text) + " is neither sea nor ellipsoid");
}

// An ICAO address or a callsign, as ADS-B sends them: at most 8 letters and digits ("~" starts
// an address that is not an ICAO one).
std::string ParseAircraft(const std::string& text) {
    bool plain = !text.empty() && text.size() <= 8;
    for (std::size_t i = 0; i < text.size() && plain; ++i) {
        char c = text[i];
        plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                (c == '~' && i == 0);
    }
    if (!plain) {
        UsageError("--aircraft: " + posesend::Quoted(text) +
                   " is neither an ICAO address (six hex digits) nor a callsign (at most 8 "
                   "letters and digits)");
    }
    return text;
}

double ParseQnh(const std::string& text) {
    double qnh = ParseOptionNumber("--qnh", text);
    if (!(qnh >= kMinQnh && qnh <= kMaxQnh)) {
        // 29.92 is in inches of mercury, which are 33.8639 hPa each.
        UsageError("--qnh: " + text + " hPa is outside 850 to 1100 hPa (inHg x 33.8639 = hPa)");
    }
    return qnh;
}

double ParseGroundElevation(const std::string& text) {
    double elevation = ParseOptionNumber("--ground-elevation", text);
    if (!(elevation >= kMinGroundElevation && elevation <= kMaxGroundElevation)) {
        UsageError("--ground-elevation: " + text +
                   " m is outside -500 to 9000 m, the ground's elevations on Earth");
    }
    return elevation;
}

// What --live cannot be given with: the modes and the options of a file. Called once the
// options are parsed, before their own rules, so that the message says what is wrong.
void RefuseBesideLive(const std::vector<std::pair<const char*, bool>>& given) {
    for (const auto& [name, present] : given) {
        if (present) {
            UsageError(std::string(name) + " cannot be given with --live, which relays poses " +
                       "as they come");
        }
    }
}

}  // namespace

Destination ParseDestination(const std::string& text) {
    Destination destination;
    if (text.starts_with("[") || std::count(text.begin(), text.end(), ':') > 1) {
        UsageError("--to: " + posesend::Quoted(text) +
                   " is an IPv6 address; the simulator side listens on IPv4 only (such as "
                   "127.0.0.1:49003)");
    }
    std::size_t colon = text.rfind(':');
    destination.host = text.substr(0, colon);
    if (destination.host.empty()) {
        UsageError("--to: " + posesend::Quoted(text) + " has no host name");
    }
    if (colon != std::string::npos) {
        std::string portText = text.substr(colon + 1);
        unsigned port = 0;
        auto [end, error] =
            std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() ||
            port == 0 || port > 65535) {
            UsageError("--to: " + posesend::Quoted(portText) + " is not a port (1 to 65535)");
        }
        destination.port = static_cast<std::uint16_t>(port);
    }
    return destination;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    Options& options = result.options;

    // --help and --version win over everything else, even over mistakes around them.
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            break;
        }
        if (argument == "--help" || argument == "-h") {
            result.action = Action::help;
            return result;
        }
        if (argument == "--version") {
            result.action = Action::version;
            return result;
        }
    }

    std::vector<std::string> marked;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        optionsEnded = optionsEnded || argument == "--";
        // A value may start with "-" (a negative number, or "-" for standard input), but not
        // with "--": that is the next option, and this one was left without its value.
        for (std::string_view option : kValueOptions) {
            if (optionsEnded || argument != option) {
                continue;
            }
            std::size_t values = option == "--orbit" ? 2 : 1;
            for (std::size_t k = 1; k <= values; ++k) {
                if (i + k >= arguments.size() || arguments[i + k].starts_with("--")) {
                    UsageError("option " + argument + " needs " +
                               (values == 1 ? std::string("a value") : "two values"));
                }
                // An unset shell variable, say: no value is not the default.
                if (arguments[i + k].empty()) {
                    UsageError("option " + argument + " needs " +
                               (values == 1 ? std::string("a value") : "two values") +
                               ", not an empty one");
                }
            }
        }
        if (!optionsEnded && argument.starts_with("--") &&
            argument.find('=') != std::string::npos) {
            std::string name = argument.substr(0, argument.find('='));
            bool takesValue = std::find(std::begin(kValueOptions), std::end(kValueOptions), name) !=
                              std::end(kValueOptions);
            if (takesValue && argument.size() == name.size() + 1 && name != "--orbit") {
                UsageError("option " + name + " needs a value, not an empty one");
            }
            for (std::string_view flag : kFlags) {
                if (name == flag) {
                    UsageError("option " + name + " takes no value");
                }
            }
            if (name == "--orbit") {
                UsageError("option --orbit takes two values, written apart: --orbit LAT LON");
            }
        }
        marked.push_back(LooksLikeValue(argument) ? kNumberMark + argument : argument);
    }

    CLI::App app("pose-send");
    app.set_help_flag();
    app.allow_extras();
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::string to;
    std::string rate;
    std::string count;
    std::string duration;
    std::string filePath;
    std::string timeScale;
    std::string start;
    std::string sampleRate;
    std::string groundSpeed;
    std::string format;
    std::vector<std::string> orbitCentre;
    std::string radius;
    std::string altitude;
    std::string speed;
    std::string heights;
    std::string qnh;
    std::string groundElevation;
    std::string elevationOffset;
    std::string liveSource;
    std::string delay;
    std::string liveTimeout;
    std::string aircraft;
    std::vector<std::string> positional;
    app.add_option("--to", to);
    app.add_option("--rate", rate);
    app.add_option("--count", count);
    app.add_option("--duration", duration);
    CLI::Option* file = app.add_option("--file", filePath);
    CLI::Option* scale = app.add_option("--time-scale", timeScale);
    CLI::Option* startOption = app.add_option("--start", start);
    CLI::Option* sampleRateOption = app.add_option("--sample-rate", sampleRate);
    CLI::Option* groundSpeedOption = app.add_option("--ground-speed", groundSpeed);
    CLI::Option* formatOption = app.add_option("--format", format);
    CLI::Option* loop = app.add_flag("--loop", options.loop);
    app.add_flag("--exit-at-end", options.exitAtEnd);
    CLI::Option* heightsOption = app.add_option("--heights", heights);
    CLI::Option* qnhOption = app.add_option("--qnh", qnh);
    CLI::Option* groundOption = app.add_option("--ground-elevation", groundElevation);
    CLI::Option* offsetOption = app.add_option("--elevation-offset", elevationOffset);
    CLI::Option* aircraftOption = app.add_option("--aircraft", aircraft);
    CLI::Option* orbit =
        app.add_option("--orbit", orbitCentre)->expected(2)->allow_extra_args(false);
    CLI::Option* radiusOption = app.add_option("--radius", radius);
    CLI::Option* altitudeOption = app.add_option("--altitude", altitude);
    CLI::Option* speedOption = app.add_option("--speed", speed);
    CLI::Option* live = app.add_option("--live", liveSource);
    CLI::Option* delayOption = app.add_option("--delay", delay);
    CLI::Option* liveTimeoutOption = app.add_option("--live-timeout", liveTimeout);
    app.add_flag("-q,--quiet", options.quiet);
    app.add_option("pose", positional);
    file->excludes(orbit);
    for (CLI::Option* fileOnly :
         {loop, scale, startOption, sampleRateOption, groundSpeedOption, formatOption}) {
        fileOnly->needs(file);
    }
    // What a recorded flight and a live stream both have: heights and aircraft.
    auto refuseWithoutTrack = [&](bool track) {
        if (track) {
            return;
        }
        for (CLI::Option* trackOnly :
             {heightsOption, qnhOption, groundOption, offsetOption, aircraftOption}) {
            if (trackOnly->count() > 0) {
                UsageError(trackOnly->get_name() + " needs --file or --live tcp:HOST:PORT");
            }
        }
    };
    for (CLI::Option* liveOnly : {delayOption, liveTimeoutOption}) {
        liveOnly->needs(live);
    }
    auto refuseBesideLive = [&] {
        // A stream has heights and aircraft of its own, as a file has; relayed poses have not.
        bool stream = Unmarked(liveSource).starts_with("tcp:");
        auto track = [&](CLI::Option* option) { return !stream && option->count() > 0; };
        if (live->count() > 0) {
            RefuseBesideLive({{"--file", file->count() > 0},
                              {"--orbit", orbit->count() > 0},
                              {"--loop", loop->count() > 0},
                              {"--start", startOption->count() > 0},
                              {"--time-scale", scale->count() > 0},
                              {"--sample-rate", sampleRateOption->count() > 0},
                              {"--heights", track(heightsOption)},
                              {"--qnh", track(qnhOption)},
                              {"--ground-elevation", track(groundOption)},
                              {"--elevation-offset", track(offsetOption)},
                              {"--aircraft", track(aircraftOption)},
                              {"--ground-speed", groundSpeedOption->count() > 0},
                              {"--format", formatOption->count() > 0}});
        }
    };
    for (CLI::Option* orbitOnly : {radiusOption, altitudeOption, speedOption}) {
        orbitOnly->needs(orbit);
    }

    // CLI11 takes its arguments last to first.
    std::vector<std::string> reversed(marked.rbegin(), marked.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ExcludesError&) {
        refuseBesideLive();
        UsageError("give only one of --file and --orbit");
    } catch (const CLI::RequiresError& error) {
        refuseBesideLive();
        std::string message = error.what();
        std::size_t verb = message.find(" requires ");
        UsageError(message.substr(0, verb) + " needs" + message.substr(verb + 9));
    } catch (const CLI::ArgumentMismatch& error) {
        std::string name = OptionNamedIn(error.what());
        if (name == "--orbit") {
            UsageError("option --orbit needs two values");
        }
        if (!name.empty()) {
            UsageError("option " + name + " needs a value");
        }
        UsageError(error.what());
    } catch (const CLI::ParseError& error) {
        UsageError(error.what());
    }
    for (std::string& value : positional) {
        value = Unmarked(value);
    }
    for (const std::string& extra : app.remaining()) {
        std::string argument = Unmarked(extra);
        if (argument == "--") {
            continue;
        }
        if (argument.starts_with("-") && argument.size() > 1) {
            std::string name = argument.substr(0, argument.find('='));
            UsageError("unknown option " + posesend::Quoted(name));
        }
        positional.push_back(argument);
    }

    refuseBesideLive();
    if (!to.empty()) {
        options.destination = ParseDestination(Unmarked(to));
    }
    if (!rate.empty()) {
        options.rate = ParsePositive("--rate", Unmarked(rate), " Hz", kMinRate, kMaxRate);
    }
    if (!count.empty()) {
        options.count = ParseCount("--count", Unmarked(count));
    }
    if (!duration.empty()) {
        options.duration = ParsePositive("--duration", Unmarked(duration), " s", 0, 1e9);
    }
    if (!timeScale.empty()) {
        options.timeScale =
            ParsePositive("--time-scale", Unmarked(timeScale), "", kMinTimeScale, kMaxTimeScale);
    }
    if (!start.empty()) {
        options.start = ParseOptionNumber("--start", Unmarked(start));
        if (options.start < 0) {
            UsageError("--start: must be 0 or more seconds, got " + Unmarked(start));
        }
        if (options.start > kMaxStart) {
            UsageError("--start: " + Unmarked(start) + " s is above the limit of " +
                       LimitText(kMaxStart) + " s");
        }
    }
    if (!sampleRate.empty()) {
        options.sampleRate =
            ParsePositive("--sample-rate", Unmarked(sampleRate), " Hz", kMinRate, kMaxRate);
    }
    if (!heights.empty()) {
        options.heights = ParseHeights(Unmarked(heights));
    }
    if (!qnh.empty()) {
        options.qnh = ParseQnh(Unmarked(qnh));
    }
    if (!groundElevation.empty()) {
        options.groundElevation = ParseGroundElevation(Unmarked(groundElevation));
    }
    if (aircraftOption->count() > 0) {
        options.aircraft = ParseAircraft(Unmarked(aircraft));
    }
    if (!groundSpeed.empty()) {
        if (!sampleRate.empty()) {
            UsageError("give only one of --ground-speed and --sample-rate");
        }
        options.groundSpeedKnots =
            ParsePositive("--ground-speed", Unmarked(groundSpeed), " kt", 0, kMaxGroundSpeed);
    }
    if (!elevationOffset.empty()) {
        std::string text = Unmarked(elevationOffset);
        options.elevationOffset = ParseOptionNumber("--elevation-offset", text);
        if (std::abs(*options.elevationOffset) > kMaxElevation) {
            UsageError("--elevation-offset: " + text + " m is beyond 1000 km either way");
        }
    }
    if (!format.empty()) {
        std::string name = Unmarked(format);
        options.format = FlightFormatNamed(name);
        if (!options.format) {
            std::string names;
            for (const NamedFlightFormat& named : kFlightFormatNames) {
                names += (names.empty() ? "" : ", ") + std::string(named.name);
            }
            UsageError("--format: " + posesend::Quoted(name) + " is none of " + names);
        }
    }
    if (!radius.empty()) {
        options.orbit.radius =
            ParsePositive("--radius", Unmarked(radius), " m", 0, kMaxOrbitRadius);
    }
    if (!altitude.empty()) {
        options.orbit.altitude = ParseOptionNumber("--altitude", Unmarked(altitude));
        if (std::abs(options.orbit.altitude) > kMaxElevation) {
            UsageError("--altitude: " + Unmarked(altitude) + " m is outside -" +
                       LimitText(kMaxElevation) + " to " + LimitText(kMaxElevation) + " m");
        }
    }
    if (!speed.empty()) {
        options.orbit.speed = ParsePositive("--speed", Unmarked(speed), " m/s", 0, kMaxOrbitSpeed);
    }

    if (live->count() > 0) {
        if (!positional.empty()) {
            UsageError("unexpected argument " + posesend::Quoted(positional.front()) +
                       ": a pose cannot be given with --live, which relays poses as they come");
        }
        options.mode = Mode::live;
        options.live = ParseLiveSource(Unmarked(liveSource));
        refuseWithoutTrack(options.live.kind == LiveKind::tcp);
        if (options.exitAtEnd && options.live.kind != LiveKind::standardInput) {
            UsageError("--exit-at-end needs --file or --live stdin: datagrams have no end");
        }
        if (!delay.empty()) {
            double seconds = ParseOptionNumber("--delay", Unmarked(delay));
            if (seconds < 0 || seconds > kMaxLiveDelay) {
                UsageError("--delay: " + Unmarked(delay) + " is outside 0 to 10 s");
            }
            options.live.delay = seconds;
        }
        if (!liveTimeout.empty()) {
            options.live.timeout =
                ParsePositive("--live-timeout", Unmarked(liveTimeout), " s", 0, 1e9);
        }
        return result;
    }
    if (options.exitAtEnd && file->count() == 0) {
        UsageError("--exit-at-end needs --file or --live stdin");
    }
    refuseWithoutTrack(file->count() > 0);

    bool haveFile = file->count() > 0;
    bool haveOrbit = orbit->count() > 0 && orbitCentre.size() == 2;
    int modes = (positional.empty() ? 0 : 1) + (haveFile ? 1 : 0) + (haveOrbit ? 1 : 0);
    if (modes == 0) {
        UsageError("nothing to send: give six pose numbers, --file FILE or --orbit LAT LON");
    }
    if (modes > 1) {
        UsageError("unexpected argument " + posesend::Quoted(positional.front()) +
                   ": give six pose numbers, --file or --orbit, only one of them");
    }

    if (haveFile) {
        options.mode = Mode::file;
        options.filePath = Unmarked(filePath);
    } else if (haveOrbit) {
        options.mode = Mode::orbit;
        std::string latitude = Unmarked(orbitCentre[0]);
        std::string longitude = Unmarked(orbitCentre[1]);
        options.orbit.centreLatitude = ParseOptionNumber("--orbit latitude", latitude);
        options.orbit.centreLongitude = ParseOptionNumber("--orbit longitude", longitude);
        if (std::abs(options.orbit.centreLatitude) > kMaxOrbitLatitude) {
            UsageError("--orbit latitude: " + latitude +
                       " is outside -89 to 89 (the circle must stay clear of the poles)");
        }
        if (std::abs(options.orbit.centreLongitude) > 180) {
            UsageError("--orbit longitude: " + longitude + " is outside -180 to 180");
        }
    } else {
        options.mode = Mode::pose;
        if (positional.size() != kPoseFieldCount) {
            UsageError("expected 6 pose numbers (ROLL PITCH HEADING LAT LON ELEV), got " +
                       std::to_string(positional.size()));
        }
        for (int i = 0; i < kPoseFieldCount; ++i) {
            PoseField(options.pose, i) = ParsePoseField(positional[static_cast<std::size_t>(i)], i,
                                                        "", PoseSendError::Kind::usage);
        }
    }
    return result;
}

std::string VersionText() {
    return "pose-send " POSE_SEND_VERSION "\n";
}

std::string HelpText() {
    return R"HELP(Usage: pose-send [options] ROLL PITCH HEADING LAT LON ELEV
       pose-send [options] --file FILE|-
       pose-send [options] --orbit LAT LON
       pose-send [options] --live udp:[ADDR:]PORT|stdin
       pose-send [options] --live tcp:HOST:PORT [--aircraft ID]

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
  ROLL PITCH HEADING LAT LON ELEV
                    this one pose, again and again. Negative numbers are fine:
                    an argument that is a number is never taken as an option.
                    LAT is -90 to 90, LON -180 to 180, ELEV -1000000 to 1000000.
  --file FILE       replay a recorded flight (FILE "-" is standard input): a
                    table, a GPX track or route, an IGC or NMEA log, KML or KMZ,
                    TCX, a Flightradar24 or ForeFlight CSV, a Garmin avionics
                    log, X-Plane's Data.txt or an ADS-B track (a readsb trace,
                    OpenSky state vectors, an SBS-1 log), told by its contents
                    (--format names it), gzip-compressed or not. The whole file
                    is checked before anything is sent; for a stream that goes
                    on, use --live.
  --orbit LAT LON   a level circle around this centre, flown clockwise seen from
                    above (a right turn): it starts due north of the centre
                    heading east, heading along the circle and banked right as a
                    coordinated turn needs, atan(speed^2 / (9.80665 * radius)).
                    The position follows real time, so the speed is right at any
                    rate. The circle is round on the WGS-84 ellipsoid.
  --live SOURCE     relay another program's poses as they come (see below):
                    udp:[ADDR:]PORT  datagrams in the plug-in's format, on
                                     127.0.0.1 unless ADDR says otherwise
                    stdin            lines of six numbers, or a table's rows
                    tcp:HOST:PORT    a stream of NMEA 0183 (a phone's or a GPS
                                     receiver's) or SBS-1 (an ADS-B decoder's
                                     port 30003), told by its contents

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
                    Position and AltitudeMeters.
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
    sea level       GPX, tables, and IGC with HFALGALTGPS:GEO (or HFALG:GEO):
                    as written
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
  angles lag the position by 2 s.
  When the connection drops or cannot be made, pose-send tries again after
  0.5 s, then 1, 2, 4, 8 and every 10 s, holding the last pose and saying so
  in the status line; --live-timeout counts from the last pose received.

Options:
  --to HOST[:PORT]  where to send (default 127.0.0.1:49003); IPv4 only
  --rate HZ         datagrams a second (default 1000; 0.01 to 100000)
  --count N         stop after N datagrams
  --duration S      stop after S seconds
  --time-scale X    with --file: play X times as fast (default 1; 0.001 to 1000)
  --start S         with --file: begin S seconds into the recording
  --loop            with --file: play again and again, from --start
  --exit-at-end     with --file or --live stdin: exit after the last pose
                    instead of holding it
  --sample-rate HZ  with --file: the rows a second of a file without times
                    (0.01 to 100000)
  --ground-speed KT with --file: fly a file without times at KT knots over the
                    ground (at most 2000)
  --format NAME     with --file: read it as NAME (table, GPX, IGC, KML, KMZ,
                    TCX, NMEA, Flightradar24, ForeFlight, Garmin, X-Plane-Data,
                    readsb, OpenSky, SBS-1; any case), whatever its contents or
                    name suggest
  --heights sea|ellipsoid
                    with --file or --live tcp: the heights are above sea level
                    or above the WGS84 ellipsoid, whatever the format says
                    (many phone apps write ellipsoidal heights into GPX)
  --qnh HPA         with --file or --live tcp: the day's sea-level pressure in
                    hPa (850 to 1100), for pressure altitudes
  --ground-elevation M
                    with --file or --live tcp: metres above sea level (-500 to
                    9000) for fixes on the ground without a height
  --elevation-offset M
                    with --file or --live tcp: add M metres to every
                    elevation, last (the ground's elevation for heights above
                    the ground)
  --aircraft ID     with --file or --live tcp: the aircraft to play of an ADS-B
                    file or stream: six hex digits are an ICAO address first,
                    else a callsign (any case)
  --radius M        with --orbit: radius in metres (default 1500; at most 50000)
  --altitude M      with --orbit: metres above mean sea level (default 300;
                    -1000000 to 1000000)
  --speed M/S       with --orbit: speed in metres a second (default 60; at most
                    2000)
  --delay S         with --live: play S seconds behind the input (0 to 10; 0
                    sends the newest pose as it is, without interpolation)
  --live-timeout S  with --live: exit with status 1 after S seconds without
                    input, instead of holding the last pose
  -q, --quiet       no status line and no summary (warnings still go to stderr)
  -h, --help        show this help and exit
  --version         show the version and exit
Options may also be written --rate=HZ; "--" ends the options.

Without --count or --duration, pose-send sends until interrupted (Ctrl-C). On a
terminal, a status line shows the replay's position, the poses sent and the
rate; at the end one summary line is printed.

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
cannot be read, a host that does not resolve, a failed send, --live-timeout); 2
on bad usage or bad input, and then nothing is sent.)HELP";
}

}  // namespace posesend
