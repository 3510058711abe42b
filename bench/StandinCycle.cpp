#include "StandinCycle.h"

#include "PoseDataRefs.h"
#include "PoseStream.h"
#include "ReceiveCycle.h"

namespace posepath {

using hooks::probe;

CycleRecord lastCycle;
long cyclesRun = 0;
long countedSince = 0;
Watchdog* watchdog = nullptr;

namespace {

// Registered with the stand-in in place of ReceiveCycle, which it calls unchanged.
float TimedCycle(float sinceLastCall, float sinceLastLoop, int counter, void* reference) {
    CycleRecord record;
    const std::int64_t injectedBefore = probe.injectNs;
    const long writesBefore = probe.poseWrites;
    probe.lastReceiveNs = -1;
    record.startNs = NowNs();
    watchdog->beat();
    hooks::EnterCycle();
    const float next = ReceiveCycle(sinceLastCall, sinceLastLoop, counter, reference);
    hooks::LeaveCycle();
    const std::int64_t end = NowNs();
    watchdog->rest();
    record.costNs = end - record.startNs - (probe.injectNs - injectedBefore);
    record.receiveNs = probe.lastReceiveNs;
    record.applied = probe.poseWrites != writesBefore;
    record.elevation = probe.lastElevation;
    record.writtenNs = probe.lastWriteNs;
    lastCycle = record;
    ++cyclesRun;
    return next;
}

}  // namespace

StandinPlugin::StandinPlugin() : sim_(standin::Simulator::instance()) {
    sim_.reset();
    // What StartPoseStream does, with the cycle wrapped for timing.
    ResetListening();
    LookUpPoseDataRefs();
    hotKey_ = XPLMRegisterHotKey(kVirtualKeyF5, kKeyDownFlag, kListenHotKeyDescription,
                                 ToggleListening, nullptr);
    XPLMRegisterFlightLoopCallback(TimedCycle, kCycleInterval, nullptr);
}

StandinPlugin::~StandinPlugin() {
    if (IsListening()) {
        sim_.pressKey(kVirtualKeyF5);
    }
    XPLMUnregisterFlightLoopCallback(TimedCycle, nullptr);
    XPLMUnregisterHotKey(hotKey_);
}

void StandinPlugin::listen() {
    if (!IsListening()) {
        sim_.pressKey(kVirtualKeyF5);
    }
}

bool StandinPlugin::frame() {
    const long before = cyclesRun;
    sim_.runFrame(kCycleSeconds);
    // The journal keeps every call; it is emptied outside the cycle so that it stays small.
    sim_.clearJournal();
    return cyclesRun != before;
}

}  // namespace posepath
