// FIT files (Flexible and Interoperable Data Transfer), as Garmin watches, bike computers and
// flight wearables write them: the fixes of the record messages.
#pragma once

#include <string_view>

#include "FitMessages.h"  // LooksLikeFit, which tells a FIT file
#include "Recording.h"

namespace posesend {

// Every record message (global number 20) with a position, in file order: position_lat and
// position_long, enhanced_altitude or else altitude (above sea level), the timestamp or the
// time of a compressed-timestamp header. Definitions of either byte order, developer fields,
// other messages and files chained one after another are read; the header's CRC, when given,
// and each file's CRC are checked first, so that a damaged file plays nothing. Records without
// a position are skipped, with one warning; so are records without an altitude or a time in a
// file whose other records have them. A file whose records have no time at all (a course drawn
// in a planner) is a path. The record message has no heading field: a record's heading is
// that of the first gps_metadata message of its second, when the file has them.
// Problems say where they are as a byte offset from the file's start, as a hex editor counts.
ReadResult ReadFit(std::string_view bytes);

}  // namespace posesend
