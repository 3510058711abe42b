#include "PoseStream.h"

#include "PoseDataRefs.h"
#include "ReceiveCycle.h"
#include "XplmApi.h"

namespace {

HotKeyId listenHotKey = nullptr;

}  // namespace

void StartPoseStream() {
    ResetListening();
    LookUpPoseDataRefs();
    listenHotKey = XPLMRegisterHotKey(kVirtualKeyF5, kKeyDownFlag, kListenHotKeyDescription,
                                      ToggleListening, nullptr);
    XPLMRegisterFlightLoopCallback(ReceiveCycle, kCycleInterval, nullptr);
}

void StopPoseStream() {
    XPLMUnregisterFlightLoopCallback(ReceiveCycle, nullptr);
    XPLMUnregisterHotKey(listenHotKey);
}
