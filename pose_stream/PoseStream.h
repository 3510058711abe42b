// Set-up and tear-down of the pose plug-in's registrations with the host.
#pragma once

inline constexpr const char* kListenHotKeyDescription =
    "Toggle listening/stop listening for UDP packets";

// Listening off, datarefs looked up, F5 and the receive cycle registered.
void StartPoseStream();
// Unregisters the receive cycle and F5. F5 must go too: once the plug-in is unloaded, a press
// would call into code that is no longer there.
void StopPoseStream();
