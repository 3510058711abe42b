// A recorded flight: a text file with one pose per line.
//
// Each line holds six numbers in datagram order (roll pitch heading latitude longitude
// elevation), separated by spaces, tabs or a comma with optional spaces around it. A "#" starts
// a comment that runs to the end of the line; blank lines are skipped. The first line that is
// not blank or a comment may be a header such as "roll,pitch,heading,lat,lon,elev": it is
// skipped when none of its fields is a number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "PoseText.h"

namespace posesend {

// Parses the whole text. `sourceName` starts every error message, as in
// "flight.csv:7: field 3 (heading): \"abc\" is not a number". Throws PoseSendError (input) at
// the first bad line, or when there is no pose at all.
std::vector<Pose> parseFlightText(std::string_view text, const std::string& sourceName);

// Reads and parses the file at `path`, or standard input for "-". Throws PoseSendError:
// failure when the file cannot be read, input when its contents are bad.
std::vector<Pose> readFlightFile(const std::string& path);

}  // namespace posesend
