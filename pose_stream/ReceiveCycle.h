// The flight-loop callback that takes one pose datagram per cycle while listening.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kPosePort = 49003;
inline constexpr float kCycleInterval = 0.05f;

// Listening is off at start; F5 flips it. A change takes effect at the next cycle.
void ResetListening();
void ToggleListening(void* reference) noexcept;
bool IsListening();

// While listening: binds a fresh socket to kPosePort, waits for one datagram, closes the
// socket, then writes the pose it carries. A socket failure or a datagram without a valid
// pose writes nothing. Always asks to be called again kCycleInterval later, also when a host
// call threw: nothing thrown leaves the cycle.
float ReceiveCycle(float sinceLastCall, float sinceLastLoop, int counter, void* reference) noexcept;
