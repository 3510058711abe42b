// IGC flight logs, as glider and paraglider loggers write them: the fixes of the B records.
#pragma once

#include <string_view>

#include "Recording.h"

namespace posesend {

// The date comes from HFDTE (old "HFDTE010524" or "HFDTEDATE:010524,01"); LAD and LOD
// extensions named by the I record add digits to the minutes. Fixes are at the logger's UTC
// time of day; a time more than 12 hours earlier than the one before is the next day. The
// elevation is the GPS altitude, or the pressure altitude when every GPS altitude of the file
// is zero or missing: one choice for the whole file, so a track never jumps between the two.
ReadResult ReadIgc(std::string_view text);

// True when the records have IGC's shapes, whatever the file is called: an A record first (A,
// a three-character manufacturer code in capitals and digits, no field separators) and an H
// record; or a B record shaped as a fix after an A or H record or with an HFDTE line; or such
// a fix first. A table whose first word starts with "A" and whose rows start with "B" or "H"
// is not IGC.
bool LooksLikeIgc(std::string_view text);

}  // namespace posesend
