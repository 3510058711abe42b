// The command line of pose-send.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FlightReader.h"
#include "LiveSettings.h"
#include "Orbit.h"
#include "PoseText.h"
#include "Recording.h"
#include "RecordingFile.h"
#include "ReplayClock.h"

namespace posesend {

// The plug-in opens a fresh socket each 0.05 s cycle and takes the first datagram after it is
// bound; datagrams sent while no socket is bound are lost, and the simulator waits until the
// next one arrives. The faster the sender, the shorter that wait (bench/RESULTS.md has the
// figures).
inline constexpr double kDefaultRate = 1000;  // datagrams per second
inline constexpr double kMaxRate = 100000;
// One datagram or row each 100 s. The send deadlines and the replay's times grow as 1 / rate:
// a rate near 0 would put them beyond any clock.
inline constexpr double kMinRate = 0.01;

inline constexpr double kMinTimeScale = kMinReplaySpeed;
inline constexpr double kMaxTimeScale = kMaxReplaySpeed;
inline constexpr std::size_t kMaxDestinations = 16;  // --to given again and again
inline constexpr double kMaxRecordRate = 1000;       // rows a second
inline constexpr double kMaxStart = 1e10;            // seconds, past any recording's end
inline constexpr double kMaxDuration = 1e9;  // seconds, three decades: --duration, --live-timeout

inline constexpr double kMaxGroundSpeed = 2000;  // knots

inline constexpr double kMaxOrbitRadius = 50000;
inline constexpr double kMaxOrbitLatitude = 89;  // the circle must stay clear of the poles
inline constexpr double kMaxOrbitSpeed = 2000;

// QNH on Earth: the lowest and highest sea-level pressures ever measured lie inside.
inline constexpr double kMinQnh = 850;  // hPa
inline constexpr double kMaxQnh = 1100;
// The ground on Earth, from the Dead Sea's shore to the highest summit.
inline constexpr double kMinGroundElevation = -500;  // metres
inline constexpr double kMaxGroundElevation = 9000;
inline constexpr double kMaxLiveDelay = 10;  // seconds

enum class Mode {
    pose,   // one pose from the command line, again and again
    file,   // the replay of a recorded flight
    orbit,  // a generated circle
    live,   // another program's poses, relayed as they come
};

struct Destination {
    std::string host = kDefaultHost;
    std::uint16_t port = kDefaultPort;
};

struct Options {
    Mode mode = Mode::pose;
    Pose pose;
    std::string filePath;           // "-" for standard input
    bool info = false;              // --info: tell what the file holds, send nothing
    std::optional<std::string> ui;  // --ui: serve the page, at this [[ADDR:]PORT] ("" default)
    std::string recordPath;         // --record: the poses sent, kept as a timed table
    double recordRate = kDefaultRecordRate;
    std::string writePath;  // --write: the flight written out, nothing sent
    bool force = false;     // write over a file that exists
    bool loop = false;
    double timeScale = 1;                    // recording seconds per second
    double start = 0;                        // seconds into the recording
    std::optional<double> sampleRate;        // rows a second of a file without times
    std::optional<double> groundSpeedKnots;  // the speed a file without times is flown at
    std::optional<FlightFormat> format;      // the reader to use, whatever the file looks like
    bool exitAtEnd = false;                  // exit after the last pose instead of holding it
    bool noKeys = false;                     // read no keys while a replay plays
    std::optional<HeightDatum> heights;      // the file's heights are on this datum
    std::optional<double> qnh;               // hPa, for pressure altitudes
    std::optional<double> groundElevation;   // metres, for ground fixes without a height
    std::optional<double> elevationOffset;   // metres added to every elevation, last
    std::string aircraft;                    // of an ADS-B file: an ICAO address or a callsign
    OrbitParameters orbit;
    LiveSettings live;
    std::vector<Destination> destinations = {Destination{}};  // in the order given
    double rate = kDefaultRate;
    std::optional<std::uint64_t> count;
    std::optional<double> duration;  // seconds
    bool quiet = false;
};

enum class Action { send, help, version };

struct CommandLine {
    Action action = Action::send;
    std::string helpTopic;  // --help TOPIC: the word after --help, when there is one
    Options options;
};

// Parses the arguments after the program name. Throws PoseSendError (usage) naming the bad
// argument.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// "HOST[:PORT]", with the default port when none is given. The plug-in listens on IPv4 only.
Destination ParseDestination(const std::string& text);

// The short help: the forms, the common options, and where to read more.
std::string HelpText();
std::string VersionText();

}  // namespace posesend
