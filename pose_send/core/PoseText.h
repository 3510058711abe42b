// Pose values and their text form, as the pose plug-in reads them from a datagram.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "PoseSendError.h"

namespace posesend {

inline constexpr const char* kDefaultHost = "127.0.0.1";
inline constexpr std::uint16_t kDefaultPort = 49003;  // where the pose plug-in listens

// Degrees for the angles and the position; elevation in metres above mean sea level.
struct Pose {
    double roll = 0;  // positive: right wing down
    double pitch = 0;
    double heading = 0;  // true heading
    double latitude = 0;
    double longitude = 0;
    double elevation = 0;

    bool operator==(const Pose&) const = default;
};

inline constexpr int kPoseFieldCount = 6;

// Metres above or below mean sea level, far beyond any flight: an elevation past it is a
// mistake in the input, not a place to put the aircraft.
inline constexpr double kMaxElevation = 1e6;

// The fields in datagram order, as error messages name them.
inline constexpr std::array<std::string_view, kPoseFieldCount> kPoseFieldNames = {
    "roll", "pitch", "heading", "latitude", "longitude", "elevation"};

double& PoseField(Pose& pose, int index);
double PoseField(const Pose& pose, int index);

// The datagram text: six numbers separated by single spaces, no trailing newline. Each number is
// the shortest text that reads back as the same double, with a "." decimal point in any locale.
std::string FormatPoseText(const Pose& pose);

// FormatPoseText for a pose about to be sent, read back by the pose plug-in's own parser.
// Throws PoseSendError (failure) naming the first field it would refuse: the plug-in would drop
// such a datagram, and no checked input leads to one.
std::string SendablePoseText(const Pose& pose);

// The pose plug-in reads roll, pitch and heading as floats: a larger value it refuses.
inline constexpr const char* kPluginAngleRange =
    "-3.4028234663852886e38 to 3.4028234663852886e38, the float the pose plug-in reads";

// The first field of `pose` that the pose plug-in's parser refuses, by the rules it reads
// FormatPoseText's text with: a value that is not finite, a roll, pitch or heading beyond a
// float, a latitude outside -90 to 90. None when the plug-in takes the pose.
std::optional<int> FieldThePluginRefuses(const Pose& pose);

// Why the plug-in refuses `field` of `pose`: "the roll 1e+39 is outside -3.40...e38 to ...".
std::string DescribePluginRefusal(const Pose& pose, int field);

enum class NumberStatus {
    ok,
    notNumber,  // not numeric text, or text left over after the number
    notFinite,  // nan, inf, or too large for a double
    tooSmall,   // nonzero but below the smallest double
};

struct ParsedNumber {
    NumberStatus status = NumberStatus::notNumber;
    double value = 0;
};

// Reads the whole of `text` as a decimal number with a "." decimal point, whatever the locale.
// An optional leading "+" or "-" is allowed; white space is not.
ParsedNumber ParseNumber(std::string_view text);

// True when `text` is written as a number, even a non-finite one: on the command line such an
// argument is a pose value, never an option, so "-2.5" and "-inf" are positional.
bool LooksLikeNumber(std::string_view text);

// True for a number written with a decimal comma, such as "37,6188".
bool HasDecimalComma(std::string_view text);

// The problem with `text` in words, for example "\"abc\" is not a number" or "\"47,5\" has a
// decimal comma: write 47.5". Empty for ok.
std::string DescribeNumberProblem(std::string_view text, NumberStatus status);

// The text with its control bytes written out ("\n", "\t", "\x1b"), so that a message that
// shows what a file holds is one line and no escape sequence reaches the terminal.
std::string Escaped(std::string_view text);

// The text in double quotes, as error messages show what the user wrote, Escaped; a long text
// is cut after its first characters and its length is said instead.
std::string Quoted(std::string_view text);

// "field 3 (heading)" for index 2.
std::string DescribeField(int index);

// Reads field `index` of a pose: a finite number within its range (a float's for the angles, as
// the pose plug-in reads them). Throws PoseSendError of `kind` whose message is `where` (such as
// "flight.csv:7: "), the field and the problem.
double ParsePoseField(std::string_view text, int index, const std::string& where,
                      PoseSendError::Kind kind);

}  // namespace posesend
