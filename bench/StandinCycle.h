// The plug-in's receive cycle in the stand-in simulator, registered as the plug-in registers it
// but wrapped, so that each cycle leaves a record of what it took and did.
#pragma once

#include <cstdint>

#include "NumberedSender.h"
#include "Simulator.h"
#include "Watchdog.h"
#include "XplmApi.h"

namespace posepath {

constexpr double kCycleSeconds = 0.05;
constexpr std::int64_t kCycleNs = 50'000'000;

struct CycleRecord {
    std::int64_t startNs = 0;
    std::int64_t costNs = 0;      // time in the cycle, injected sends taken out
    std::int64_t receiveNs = -1;  // time in recvfrom, its wait included; -1 for none
    bool applied = false;
    double elevation = 0;  // of the applied pose
    std::int64_t writtenNs = 0;
};

extern CycleRecord lastCycle;
extern long cyclesRun;
extern long countedSince;  // allocations are counted from this cycle on, after a warm-up
// Frees a cycle that no datagram comes to (a fault in the benchmark), so that the run goes on
// and the fault shows in the table.
extern Watchdog* watchdog;

// The pose plug-in as its start and stop register it, with the cycle wrapped for timing.
class StandinPlugin {
  public:
    StandinPlugin();
    ~StandinPlugin();
    StandinPlugin(const StandinPlugin&) = delete;
    StandinPlugin& operator=(const StandinPlugin&) = delete;

    void listen();
    // One frame of kCycleSeconds; true when the cycle ran in it.
    bool frame();
    standin::Simulator& sim() { return sim_; }

  private:
    standin::Simulator& sim_;
    HotKeyId hotKey_ = nullptr;
};

}  // namespace posepath
