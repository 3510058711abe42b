/*
 * Remembers the last override state written and flips it on each key press. Start has to run
 * first, because it stores the dataref handle and the key id that the toggle and stop use. The
 * result of the guarded write decides whether the new state is kept.
 */
#include "PhysicsOverride.h"

#include "HostBoundary.h"
#include "XplmApi.h"

namespace {

bool physicsDisabled = false;
DataRefHandle overrideDataRef = nullptr;
HotKeyId physicsHotKey = nullptr;

}  // namespace

bool StartPhysicsOverride() noexcept {
    physicsDisabled = false;
    // The key is the last step, so a throw leaves nothing registered.
    return GuardHostCall([] {
        overrideDataRef = XPLMFindDataRef(kOverrideDataRefName);
        physicsHotKey = XPLMRegisterHotKey(kVirtualKeyF9, kKeyDownFlag, kPhysicsHotKeyDescription,
                                           TogglePhysics, nullptr);
    });
}

void StopPhysicsOverride() noexcept {
    GuardHostCall([] { XPLMUnregisterHotKey(physicsHotKey); });
}

void TogglePhysics(void* /*reference*/) noexcept {
    const bool disable = !physicsDisabled;
    int slots[kOverrideSlotCount] = {};
    // The first press after a start writes 1 followed by nineteen zeros, the next one twenty
    // zeros.
    slots[0] = disable ? 1 : 0;
    if (GuardHostCall([&] { XPLMSetDatavi(overrideDataRef, slots, 0, kOverrideSlotCount); })) {
        physicsDisabled = disable;
    }
}
