/*
 * Stands between the calls of a receive cycle and the real ones, and gathers counts, times and
 * allocations in the one global probe. EnterCycle opens an allocation count for the calling
 * thread, HostCall opens a second one for the length of one XPLM call, and LeaveCycle adds the
 * outer count to the probe. The bind wrapper can have Inject queue a datagram before it returns.
 * With stubHost set, the XPLM wrappers still count but leave out the real calls.
 */
#include "HookedCalls.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <optional>

#include "AllocationCount.h"
#include "PoseDataRefs.h"
#include "XplmApi.h"

namespace hooks {

Probe probe;

namespace {

// While the calling thread is inside a cycle, its allocations are counted: as the plug-in's,
// or as the host's while inside an XPLM call.
thread_local std::optional<AllocationCount> cycleCount;

class HostCall {
  public:
    HostCall() {
        ++probe.hostCalls;
        if (cycleCount) {
            count_.emplace();
        }
    }
    ~HostCall() {
        if (count_) {
            probe.hostAllocations += count_->allocations();
        }
    }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

  private:
    std::optional<AllocationCount> count_;
};

}  // namespace

std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void EnterCycle() {
    // Entering again before LeaveCycle starts afresh, and what the earlier count held is not added
    // to the probe.
    cycleCount.emplace();
}
void LeaveCycle() {
    if (cycleCount) {
        probe.pluginAllocations += cycleCount->allocations();
        probe.operatorNewCalls += cycleCount->operatorNewCalls();
        cycleCount.reset();
    }
}

std::int64_t Inject(int descriptor) {
    const std::int64_t start = NowNs();
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(probe.injectPort);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(probe.injector, probe.injectPayload, probe.injectLength, 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target);
    // The zero timeout only looks. A late datagram gets up to 1000 ms more; one that still fails
    // counts in lateInjections, failedInjections and injections alike.
    pollfd readable{descriptor, POLLIN, 0};
    if (::poll(&readable, 1, 0) != 1) {
        // Loopback delivers within the send as a rule; the rare late one is waited for here,
        // still inside the time that is subtracted.
        ++probe.lateInjections;
        if (::poll(&readable, 1, 1000) != 1) {
            ++probe.failedInjections;
        }
    }
    ++probe.injections;
    return NowNs() - start;
}

}  // namespace hooks

using hooks::probe;

extern "C" {

// With --wrap the linker sends calls of bind to __wrap_bind and resolves __real_bind to the
// original; C linkage keeps the names unmangled so that they match.
int __real_bind(int descriptor, const sockaddr* address, socklen_t length);
ssize_t __real_recvfrom(int descriptor, void* buffer, size_t length, int flags, sockaddr* source,
                        socklen_t* sourceLength);
void __real_XPLMSetDataf(DataRefHandle dataRef, float value);
void __real_XPLMSetDatad(DataRefHandle dataRef, double value);
void __real_XPLMWorldToLocal(double latitude, double longitude, double altitude, double* x,
                             double* y, double* z);

int __wrap_bind(int descriptor, const sockaddr* address, socklen_t length) {
    const int result = __real_bind(descriptor, address, length);
    ++probe.binds;
    if (result == 0 && probe.injectOnBind) {
        // Inject's own socket calls may change errno, so the value bind left is put back.
        const int savedErrno = errno;
        probe.injectNs += hooks::Inject(descriptor);
        errno = savedErrno;
    }
    return result;
}

ssize_t __wrap_recvfrom(int descriptor, void* buffer, size_t length, int flags, sockaddr* source,
                        socklen_t* sourceLength) {
    const std::int64_t start = hooks::NowNs();
    const ssize_t result = __real_recvfrom(descriptor, buffer, length, flags, source, sourceLength);
    // A caller reads errno after -1 to learn why, so it is kept across the clock call.
    const int savedErrno = errno;
    probe.lastReceiveNs = hooks::NowNs() - start;
    ++probe.receives;
    errno = savedErrno;
    return result;
}

void __wrap_XPLMSetDataf(DataRefHandle dataRef, float value) {
    hooks::HostCall host;
    if (!probe.stubHost) {
        __real_XPLMSetDataf(dataRef, value);
    }
}

void __wrap_XPLMSetDatad(DataRefHandle dataRef, double value) {
    {
        // The inner block ends HostCall before the bookkeeping below, so only the XPLM call falls
        // into the host's count.
        hooks::HostCall host;
        if (!probe.stubHost) {
            __real_XPLMSetDatad(dataRef, value);
        }
    }
    if (dataRef == poseDataRefs[kElevationRow].handle) {
        probe.lastElevation = value;
    } else if (dataRef == poseDataRefs[kLocalZRow].handle) {
        if (!probe.stubHost) {
            probe.lastWriteNs = hooks::NowNs();
        }
        ++probe.poseWrites;
    }
}

void __wrap_XPLMWorldToLocal(double latitude, double longitude, double altitude, double* x,
                             double* y, double* z) {
    hooks::HostCall host;
    // The outputs are filled here too, so the caller reads no unset values: latitude 37.6,
    // longitude -122.4, altitude 10 give x -122.4, y 10, z 37.6.
    if (probe.stubHost) {
        *x = longitude;
        *y = altitude;
        *z = latitude;
        return;
    }
    __real_XPLMWorldToLocal(latitude, longitude, altitude, x, y, z);
}

}  // extern "C"
