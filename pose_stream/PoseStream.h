// Set-up and tear-down of the pose plug-in's registrations with the host.
#pragma once

inline constexpr const char* kListenHotKeyDescription =
    "Toggle listening/stop listening for UDP packets";

// Listening off, datarefs looked up, F5 and the receive cycle registered. False, with nothing
// left registered, when a host call threw.
bool StartPoseStream() noexcept;
// Unregisters the receive cycle and F5, each even when the other's call throws. F5 must go too:
// once the plug-in is unloaded, a press would call into code that is no longer there.
void StopPoseStream() noexcept;
