#include "PhysicsOverride.h"

#include "XplmApi.h"

namespace {

bool physicsDisabled = false;
DataRefHandle overrideDataRef = nullptr;
HotKeyId physicsHotKey = nullptr;

}  // namespace

void StartPhysicsOverride() {
    physicsDisabled = false;
    overrideDataRef = XPLMFindDataRef(kOverrideDataRefName);
    physicsHotKey = XPLMRegisterHotKey(kVirtualKeyF9, kKeyDownFlag, kPhysicsHotKeyDescription,
                                       TogglePhysics, nullptr);
}

void StopPhysicsOverride() {
    XPLMUnregisterHotKey(physicsHotKey);
}

void TogglePhysics(void* /*reference*/) {
    int slots[kOverrideSlotCount] = {};
    if (physicsDisabled) {
        physicsDisabled = false;
    } else {
        slots[0] = 1;
        physicsDisabled = true;
    }
    XPLMSetDatavi(overrideDataRef, slots, 0, kOverrideSlotCount);
}
