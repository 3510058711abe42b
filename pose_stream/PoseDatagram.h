// The pose datagram: six numbers as text, separated by spaces, in the order roll, pitch,
// heading, latitude, longitude, elevation.
#pragma once

#include <optional>

// At most this many bytes of a datagram are read.
inline constexpr int kReceiveBufferSize = 4096;

struct PoseValues {
    float roll = 0;
    float pitch = 0;
    float heading = 0;
    double latitude = 0;
    double longitude = 0;
    double elevation = 0;
};

// Reads the pose from the first `receivedLength` bytes of `buffer`, which has room for
// kReceiveBufferSize + 1 bytes; the text ends at the first zero byte. Only the space separates
// fields. Each of the first six fields must hold exactly one number as the C library's strtod
// reads it in the "C" locale, whatever locale the host process has set: white space, a sign,
// then a decimal or hexadecimal number. White space alone may follow the number in the first
// five fields; the sixth ends at the first white space after its number, and whatever follows
// that is ignored, as is everything after the sixth field. The values are exactly those the C
// library's strtok and atof give in the "C" locale. A zero byte is written at `receivedLength`.
//
// Gives no pose when the text has fewer than six such fields, any value is not finite, roll,
// pitch or heading is too large for a float, or the latitude lies outside -90 to 90: such a
// pose would corrupt the aircraft state. The parse ends at the sixth number: beyond a look-ahead
// of at most 20 bytes the text after it is never read, so its length costs nothing.
std::optional<PoseValues> ParsePoseText(char* buffer, int receivedLength);
