// F9 switches the simulator's own flight model for the user aircraft off and on, through the
// plane-path override array.
#pragma once

inline constexpr const char* kOverrideDataRefName = "sim/operation/override/override_planepath";
// Aircraft slots written on every switch; slot 0 is the user's aircraft.
inline constexpr int kOverrideSlotCount = 20;
inline constexpr const char* kPhysicsHotKeyDescription = "Disable Physics Engine";

// Looks up the override dataref and registers F9. Writes nothing: the simulator's override
// stays as it was until the first key press. False, with nothing registered, when a host call
// threw.
bool StartPhysicsOverride() noexcept;
// Unregisters F9. The override array is left as it is, so an override stays in place.
void StopPhysicsOverride() noexcept;
// The F9 callback: flips the state and writes all slots, the user's to the new state and
// every other slot to 0. When the write throws, the state stays as it was last written, so
// the next press asks for the same switch again.
void TogglePhysics(void* reference) noexcept;
