// Link-time hooks on the calls a receive cycle makes. The end-to-end benchmark is linked with
// --wrap for bind, recvfrom and the XPLM write calls, so that the plug-in code's calls come here
// first and then go on to the real ones unchanged: the benchmark sees inside a cycle without any
// change to the code it measures. The program also counts every heap allocation, through
// operator new or straight from malloc, made on a thread while that thread is inside a cycle
// (with the counting allocator of the tests, which it links).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace hooks {

// Monotonic clock, nanoseconds.
std::int64_t NowNs();

// The calling thread's allocations are counted while it is inside a cycle: as the host's while
// inside an XPLM call, as the plug-in's otherwise.
void EnterCycle();
void LeaveCycle();

struct Probe {
    // --- Set by the benchmark ----------------------------------------------------------------
    // When set, each successful bind is followed at once by one datagram sent to the bound
    // port from `injector`, and by a wait until it is queued: the receive that follows finds
    // it there. The time this takes is added to injectNs, for the caller to subtract.
    bool injectOnBind = false;
    int injector = -1;
    const char* injectPayload = nullptr;
    std::size_t injectLength = 0;
    std::uint16_t injectPort = 0;
    // When set, the XPLM write calls and the world-to-local conversion return at once without
    // reaching the stand-in, as near-free stubs: what remains of a cycle is its own work.
    bool stubHost = false;

    // --- Gathered ------------------------------------------------------------------------------
    long pluginAllocations = 0;
    long hostAllocations = 0;
    long operatorNewCalls = 0;  // of the plug-in's allocations, those through operator new
    std::int64_t injectNs = 0;
    long injections = 0;
    long lateInjections = 0;         // not yet queued when sendto returned
    long failedInjections = 0;       // still not queued after the bounded wait
    std::int64_t lastReceiveNs = 0;  // time the last recvfrom took, its wait included
    long receives = 0;
    long binds = 0;
    std::int64_t lastWriteNs = 0;  // when the last pose write (local z) returned
    long poseWrites = 0;           // local z writes
    double lastElevation = 0;      // the elevation last written
    long hostCalls = 0;
};

extern Probe probe;

// Sends the injected datagram to `descriptor`'s port and waits, bounded, until it is queued.
// Returns the nanoseconds it took.
std::int64_t Inject(int descriptor);

}  // namespace hooks
