// Replaces every plain form of operator new and delete, so that the sanitizers' own forms never
// see a block from the other family.
#include "CountingAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Shared by the whole program, so only one AllocationCount should live at a time: a second would
// reset the first one's total and stop its counting when it ends.
bool counting = false;
long counted = 0;

// Returns null on failure, as the nothrow forms must. A size of 0 asks for 1 byte, because
// malloc(0) may return null, which would look like a failure.
void* allocate(std::size_t size) noexcept {
    if (counting) {
        ++counted;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    void* block = allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

}  // namespace

// Each form of new ends in malloc, so each delete below can hand its block to free.
void* operator new(std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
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

AllocationCount::AllocationCount() {
    counted = 0;
    counting = true;
}

AllocationCount::~AllocationCount() {
    counting = false;
}

// Keeps the total, so that resume carries on from it; only a new AllocationCount starts again from
// 0.
void AllocationCount::pause() {
    counting = false;
}

void AllocationCount::resume() {
    counting = true;
}

long AllocationCount::allocations() const {
    return counted;
}
