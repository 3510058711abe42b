// The C library's allocation calls counted as well (glibc): its allocator is reached under its
// own names, so that every allocation in the process, whoever makes it, is seen here first.
#include <cerrno>
#include <cstddef>

#include "AllocationCount.h"

extern "C" {

void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
void __libc_free(void* block) noexcept;

void* malloc(size_t size) noexcept {
    AllocationCount::NoteCAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    AllocationCount::NoteCAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept {
    AllocationCount::NoteCAllocation();
    return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
    AllocationCount::NoteCAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    AllocationCount::NoteCAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    AllocationCount::NoteCAllocation();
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
