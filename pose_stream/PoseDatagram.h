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
// fields, and each field reads as the C library's atof reads it in the "C" locale, whatever
// locale the host process has set. The buffer is used as scratch space.
//
// Gives no pose when the text has fewer than six fields or any value is not finite (or roll,
// pitch or heading is too large for a float): such a pose would corrupt the aircraft state.
std::optional<PoseValues> ParsePoseText(char* buffer, int receivedLength);
