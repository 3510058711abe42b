#include "HookedCalls.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "PoseDataRefs.h"
#include "XplmApi.h"

namespace hooks {

Probe probe;

namespace {

thread_local bool insideCycle = false;
thread_local int hostDepth = 0;

void NoteAllocation() {
    if (!insideCycle) {
        return;
    }
    if (hostDepth > 0) {
        ++probe.hostAllocations;
    } else {
        ++probe.pluginAllocations;
    }
}

class HostCall {
  public:
    HostCall() {
        ++hostDepth;
        ++probe.hostCalls;
    }
    ~HostCall() { --hostDepth; }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;
};

}  // namespace

std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void EnterCycle() {
    insideCycle = true;
}
void LeaveCycle() {
    insideCycle = false;
}

std::int64_t Inject(int descriptor) {
    const std::int64_t start = NowNs();
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(probe.injectPort);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(probe.injector, probe.injectPayload, probe.injectLength, 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target);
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
    if (probe.stubHost) {
        *x = longitude;
        *y = altitude;
        *z = latitude;
        return;
    }
    __real_XPLMWorldToLocal(latitude, longitude, altitude, x, y, z);
}

// The C library's allocator under its own names, so that every allocation in the process,
// whoever makes it, passes through the counting definitions below first.
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
void __libc_free(void* block) noexcept;

void* malloc(size_t size) noexcept {
    hooks::NoteAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    hooks::NoteAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept {
    hooks::NoteAllocation();
    return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
    hooks::NoteAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    hooks::NoteAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    hooks::NoteAllocation();
    void* result = __libc_memalign(alignment, size);
    if (result == nullptr) {
        return ENOMEM;
    }
    *block = result;
    return 0;
}

void free(void* block) noexcept {
    __libc_free(block);
}

}  // extern "C"

// operator new and delete over the counting malloc; those made by the plug-in code are also
// counted on their own.
namespace {

void* Allocate(std::size_t size) {
    if (hooks::insideCycle && hooks::hostDepth == 0) {
        ++probe.operatorNewCalls;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
