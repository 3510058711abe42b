/*
 * Turns the command-line arguments into checked Options, and holds the version and help texts.
 * parseCommandLine looks for a request for help or the version first, then walks the arguments
 * once to sort options from positional ones, and only then checks whether they fit together. A
 * mistake leaves through a PoseSendError of kind usage, so the first one found ends the parse and
 * no half-filled result is returned. A flight file is only named here, not opened.
 */
#include "CommandLine.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "PoseSendError.h"

#ifndef POSE_SEND_VERSION
#error "POSE_SEND_VERSION must be defined by the build"
#endif

namespace posesend {

namespace {

// Callers rely on this not returning: they go on as if the check had passed, for instance by using
// the option that findOption has just found.
[[noreturn]] void usageError(const std::string& message) {
    throw PoseSendError(PoseSendError::Kind::usage, message);
}

// The option name is only the start of the message, so a caller can pass a longer label such as
// "--orbit latitude" to say which of two values is wrong.
double parseOptionNumber(const std::string& option, const std::string& text) {
    ParsedNumber number = parseNumber(text);
    if (number.status != NumberStatus::ok) {
        usageError(option + ": " + describeNumberProblem(text, number.status));
    }
    return number.value;
}

// Accepts values above 0 up to and including the limit. The unit carries its own leading space, as
// in " Hz", because it is joined straight onto the numbers: "--rate: must be above 0 Hz, got -5".
double parsePositive(const std::string& option, const std::string& text, const char* unit,
                     double limit) {
    double value = parseOptionNumber(option, text);
    // Written as a negation so that a NaN would be refused too, since it compares false with
    // everything.
    if (!(value > 0)) {
        usageError(option + ": must be above 0" + unit + ", got " + text);
    }
    if (value > limit) {
        // to_chars writes no terminating zero, so one byte is kept back for it. The fixed format
        // shows a limit of 1e9 as 1000000000 and not with an exponent.
        char limitText[32];
        *std::to_chars(limitText, limitText + sizeof limitText - 1, limit, std::chars_format::fixed)
             .ptr = '\0';
        usageError(option + ": " + text + unit + " is above the limit of " + limitText + unit);
    }
    return value;
}

// Reads plain decimal digits only. from_chars takes no sign or leading blank for an unsigned
// value, and "1e3" stops at the "e", so the check of the end pointer refuses it. A number too
// large for 64 bits sets the error and gets the same message.
std::uint64_t parseCount(const std::string& option, const std::string& text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        usageError(option + ": " + quoted(text) + " is not a whole number of datagrams");
    }
    if (value == 0) {
        usageError(option + ": must be at least 1");
    }
    return value;
}

// The values member says how many arguments the option consumes: 0, 1 or 2.
struct KnownOption {
    std::string_view name;
    int values;
};

// A new option needs an entry here and a branch in parseCommandLine; with the entry alone it would
// be accepted and do nothing. The help and version entries matter although those options are
// handled earlier: "--help=x" gets past that first scan and is then refused as taking no value.
constexpr KnownOption kKnownOptions[] = {
    {"--to", 1},    {"--rate", 1},  {"--count", 1},  {"--duration", 1}, {"--file", 1},
    {"--loop", 0},  {"--orbit", 2}, {"--radius", 1}, {"--altitude", 1}, {"--speed", 1},
    {"--quiet", 0}, {"-q", 0},      {"--help", 0},   {"-h", 0},         {"--version", 0},
};

// The result points into the constant table, so it stays valid; it is null for an unknown name.
const KnownOption* findOption(std::string_view name) {
    for (const KnownOption& known : kKnownOptions) {
        if (known.name == name) {
            return &known;
        }
    }
    return nullptr;
}

// A lone "-" is not an option, because it stands for standard input, and neither is a negative
// number, so -2.5 can be the roll of a pose.
bool isOption(std::string_view argument) {
    return argument.size() > 1 && argument.front() == '-' && !looksLikeNumber(argument);
}

}  // namespace

// Splits at the last colon. Without one, substr takes the whole text as the host and the port
// keeps the default of Destination. A colon with nothing after it is an error, not a request for
// the default.
Destination parseDestination(const std::string& text) {
    Destination destination;
    std::size_t colon = text.rfind(':');
    destination.host = text.substr(0, colon);
    if (destination.host.empty()) {
        usageError("--to: " + quoted(text) + " has no host name");
    }
    if (colon != std::string::npos) {
        std::string portText = text.substr(colon + 1);
        // Wider than a port, so that the range can be checked before the cast: 70000 put straight
        // into 16 bits would become 4464.
        unsigned port = 0;
        auto [end, error] =
            std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() ||
            port == 0 || port > 65535) {
            usageError("--to: " + quoted(portText) + " is not a port (1 to 65535)");
        }
        destination.port = static_cast<std::uint16_t>(port);
    }
    return destination;
}

// Makes three passes over the input: help and version, then the options one by one, then the rules
// between them. If an option is given twice the later value wins, but the earlier one must still
// be valid.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    Options& options = result.options;

    // --help and --version win over everything else, even over mistakes around them.
    for (const std::string& argument : arguments) {
        // What follows "--" is positional, so a "--help" there is not a request for help.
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

    // These are kept aside because their checks depend on other options, which may come later:
    // "--radius 2000 --orbit 47 11" is as good as the other order. The names in orbitOptions let
    // the error point at the first option that lacks its --orbit.
    std::vector<std::string> positional;
    std::optional<std::string> filePath;
    std::optional<std::pair<std::string, std::string>> orbitCentre;
    std::vector<std::string> orbitOptions;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || !isOption(argument)) {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        // "--rate=50" becomes the name "--rate" and the attached value "50". Only the long form is
        // split, so "-q=1" stays whole and is reported as unknown.
        std::string name = argument;
        std::optional<std::string> attached;
        if (std::size_t equals = argument.find('=');
            argument.starts_with("--") && equals != std::string::npos) {
            name = argument.substr(0, equals);
            attached = argument.substr(equals + 1);
        }
        const KnownOption* known = findOption(name);
        if (known == nullptr) {
            usageError("unknown option " + quoted(name));
        }
        std::vector<std::string> values;
        if (attached) {
            if (known->values == 0) {
                usageError("option " + name + " takes no value");
            }
            // One attached text cannot carry both a latitude and a longitude.
            if (known->values == 2) {
                usageError("option " + name + " takes two values, written apart: " + name +
                           " LAT LON");
            }
            values.push_back(*attached);
        }
        // An attached value already fills a one-value option, so the loop takes nothing more from
        // the arguments.
        while (static_cast<int>(values.size()) < known->values) {
            // A value may start with "-" (a negative number, or "-" for standard input), but
            // not with "--": that is the next option, and this one was left without its value.
            if (i + 1 >= arguments.size() || arguments[i + 1].starts_with("--")) {
                usageError("option " + name + " needs " +
                           (known->values == 1 ? std::string("a value") : "two values"));
            }
            // Moving i on here keeps the outer loop from seeing the value again as a positional
            // argument.
            values.push_back(arguments[++i]);
        }

        if (name == "--to") {
            options.destination = parseDestination(values[0]);
        } else if (name == "--rate") {
            options.rate = parsePositive(name, values[0], " Hz", kMaxRate);
        } else if (name == "--count") {
            options.count = parseCount(name, values[0]);
        } else if (name == "--duration") {
            options.duration = parsePositive(name, values[0], " s", 1e9);
        } else if (name == "--file") {
            filePath = values[0];
        } else if (name == "--loop") {
            options.loop = true;
        } else if (name == "--orbit") {
            orbitCentre = {values[0], values[1]};
        } else if (name == "--radius") {
            options.orbit.radius = parsePositive(name, values[0], " m", kMaxOrbitRadius);
            orbitOptions.push_back(name);
        } else if (name == "--altitude") {
            options.orbit.altitude = parseOptionNumber(name, values[0]);
            orbitOptions.push_back(name);
        } else if (name == "--speed") {
            options.orbit.speed = parsePositive(name, values[0], " m/s", kMaxOrbitSpeed);
            orbitOptions.push_back(name);
        } else if (name == "--quiet" || name == "-q") {
            options.quiet = true;
        }
    }

    // Exactly one way of choosing what to send must be used; the sum is 0 to 3.
    int modes = (positional.empty() ? 0 : 1) + (filePath ? 1 : 0) + (orbitCentre ? 1 : 0);
    if (modes == 0) {
        usageError("nothing to send: give six pose numbers, --file FILE or --orbit LAT LON");
    }
    if (modes > 1) {
        // The positional argument is named first as the likely slip: "--file a.csv b.csv"
        // complains about "b.csv".
        if (!positional.empty()) {
            usageError("unexpected argument " + quoted(positional.front()) +
                       ": give six pose numbers, --file or --orbit, only one of them");
        }
        usageError("give only one of --file and --orbit");
    }
    if (options.loop && !filePath) {
        usageError("--loop needs --file");
    }
    if (!orbitOptions.empty() && !orbitCentre) {
        usageError(orbitOptions.front() + " needs --orbit");
    }

    // From here exactly one of the three modes is set, so the last branch can count on positional
    // arguments being present.
    if (filePath) {
        options.mode = Mode::file;
        options.filePath = *filePath;
    } else if (orbitCentre) {
        options.mode = Mode::orbit;
        // The centre was kept as text until now, so the messages below can quote it just as it was
        // typed.
        options.orbit.centreLatitude = parseOptionNumber("--orbit latitude", orbitCentre->first);
        options.orbit.centreLongitude = parseOptionNumber("--orbit longitude", orbitCentre->second);
        if (std::abs(options.orbit.centreLatitude) > kMaxOrbitLatitude) {
            usageError("--orbit latitude: " + orbitCentre->first +
                       " is outside -89 to 89 (the circle must stay clear of the poles)");
        }
        if (std::abs(options.orbit.centreLongitude) > 180) {
            usageError("--orbit longitude: " + orbitCentre->second + " is outside -180 to 180");
        }
    } else {
        options.mode = Mode::pose;
        // Must come before the loop, which indexes positional by field number without checking its
        // size.
        if (positional.size() != kPoseFieldCount) {
            usageError("expected 6 pose numbers (ROLL PITCH HEADING LAT LON ELEV), got " +
                       std::to_string(positional.size()));
        }
        for (int i = 0; i < kPoseFieldCount; ++i) {
            // The arguments are in datagram order, so the position alone selects the field: the
            // fourth, i = 3, is the latitude.
            poseField(options.pose, i) =
                parsePoseField(positional[i], i, "", PoseSendError::Kind::usage);
        }
    }
    return result;
}

std::string versionText() {
    // The pieces are joined at compile time, so the build has to define POSE_SEND_VERSION as a
    // quoted string literal.
    return "pose-send " POSE_SEND_VERSION "\n";
}

std::string helpText() {
    // A raw string, printed just as it is laid out here. Its defaults and limits are typed by hand
    // and not taken from constants such as kMaxRate, so a change there has to be repeated here.
    // With the orbit defaults of 60 m/s and 1500 m, the bank formula gives about 13.8 degrees.
    return R"(Usage: pose-send [options] ROLL PITCH HEADING LAT LON ELEV
       pose-send [options] --file FILE|-
       pose-send [options] --orbit LAT LON

Sends aircraft poses as UDP datagrams to the X-Plane pose plug-in Corvial. While
Corvial is listening (F5 in the simulator) it puts the user's aircraft where each
pose says; turn the simulator's own flight model off with F9 (plug-in Halvex) so
that the aircraft stays there.

Each datagram is one pose: six numbers as text, separated by single spaces, in the
order roll pitch heading latitude longitude elevation. Angles and positions are in
degrees (roll positive with the right wing down, true heading), elevation is in
metres above mean sea level. The decimal point is always ".", and each number has
all the digits needed to read back exactly. For example:

    0 0 298 37.6188 -122.375 4

No newline is sent after the last number (the plug-in would accept one). Only the
space separates fields for the plug-in: a tab or a newline between numbers does not.

What to send (give exactly one):
  ROLL PITCH HEADING LAT LON ELEV
                    this one pose, again and again. Negative numbers are fine:
                    an argument that is a number is never taken as an option.
  --file FILE       a recorded flight, one pose per line: six numbers separated
                    by spaces or commas. "#" starts a comment, blank lines are
                    skipped, and a first line without numbers (such as
                    "roll,pitch,heading,lat,lon,elev") is a header. FILE "-" is
                    standard input. The whole file is checked before anything
                    is sent. Each line is one datagram, so the rate (default
                    1000) is also the playback speed in lines a second. The file
                    is played once, or again and again with --loop.
  --orbit LAT LON   a level circle around this centre, flown clockwise seen from
                    above (a right turn): it starts due north of the centre
                    heading east, heading along the circle and banked right as a
                    coordinated turn needs, atan(speed^2 / (9.80665 * radius)).
                    The position follows real time, so the speed is right at any
                    rate. The circle is round on the WGS-84 ellipsoid.

Options:
  --to HOST[:PORT]  where to send (default 127.0.0.1:49003)
  --rate HZ         datagrams a second (default 1000, at most 100000)
  --count N         stop after N datagrams
  --duration S      stop after S seconds
  --loop            with --file: play the file again and again
  --radius M        with --orbit: radius in metres (default 1500)
  --altitude M      with --orbit: metres above mean sea level (default 300)
  --speed M/S       with --orbit: speed in metres a second (default 60)
  -q, --quiet       no status line and no summary
  -h, --help        show this help and exit
  --version         show the version and exit
Options may also be written --rate=HZ; "--" ends the options.

Without --count or --duration, pose-send sends until interrupted (Ctrl-C), except
that a file without --loop ends after its last line. On a terminal, a status line
shows the poses sent, the rate and the time; at the end one summary line is printed.

Why the default rate is high: on each 0.05 s cycle the plug-in opens a new socket on
port 49003, waits for the first datagram that arrives after that, and closes the
socket again. Datagrams sent while no socket is open are lost, and the simulator
stands still while the plug-in waits: about half the time between two datagrams,
every cycle. Measured on loopback: at 20 Hz a cycle holds the simulator 29 ms on
average and up to 49 ms; at 200 Hz 2.7 ms and up to 5 ms; at 1000 Hz 0.5 ms and
under 1 ms. A fast sender also makes sure every cycle has a fresh pose to take.

Examples:
  pose-send -2.5 1 270 47.26 11.35 600
      hold the aircraft over Innsbruck, banked 2.5 degrees left, until Ctrl-C
  pose-send --duration 10 0 0 298 37.6188 -122.375 4
      ten seconds at San Francisco airport, heading 298
  pose-send --to 192.168.1.20:49003 --file flight.csv --rate 50
      a flight recorded at 50 poses a second, at its real speed, to another machine
  pose-send --orbit 47.26 11.35 --radius 2000 --altitude 1200
      circle over Innsbruck

Exit status: 0 when done or interrupted; 1 on a runtime failure (a file that cannot
be read, a host that does not resolve, a failed send); 2 on bad usage or bad input,
and then nothing is sent.
)";
}

}  // namespace posesend
