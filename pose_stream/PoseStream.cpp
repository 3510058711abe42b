/*
 * Registers the listen key and the receive cycle with the host, and removes both at stop. A start
 * that fails halfway undoes its own registration.
 */
#include "PoseStream.h"

#include "HostBoundary.h"
#include "PoseDataRefs.h"
#include "ReceiveCycle.h"
#include "XplmApi.h"

namespace {

HotKeyId listenHotKey = nullptr;

}  // namespace

bool StartPoseStream() noexcept {
    ResetListening();
    // Tells the two kinds of failure apart: a throw before the key is registered leaves nothing to
    // undo, a later one leaves the key.
    bool keyRegistered = false;
    const bool started = GuardHostCall([&] {
        LookUpPoseDataRefs();
        listenHotKey = XPLMRegisterHotKey(kVirtualKeyF5, kKeyDownFlag, kListenHotKeyDescription,
                                          ToggleListening, nullptr);
        keyRegistered = true;
        // Comes last, so the rollback below never has to unregister the cycle.
        XPLMRegisterFlightLoopCallback(ReceiveCycle, kCycleInterval, nullptr);
    });
    if (!started && keyRegistered) {
        // The host unloads a plug-in that fails to start without stopping it.
        GuardHostCall([] { XPLMUnregisterHotKey(listenHotKey); });
    }
    return started;
}

void StopPoseStream() noexcept {
    GuardHostCall([] { XPLMUnregisterFlightLoopCallback(ReceiveCycle, nullptr); });
    GuardHostCall([] { XPLMUnregisterHotKey(listenHotKey); });
}
