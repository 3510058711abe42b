// Replaces every plain form of operator new and delete over malloc and free, so that the
// sanitizers' own forms never see a block from the other family.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "AllocationCount.h"

namespace {

thread_local AllocationCount* counting = nullptr;
// Its malloc is the same allocation. Volatile: the compiler takes malloc for a call that reads
// no variable of ours, and would otherwise drop the store made before it.
thread_local volatile bool insideOperatorNew = false;

void* allocate(std::size_t size) noexcept {
    AllocationCount::NoteOperatorNew();
    insideOperatorNew = true;
    void* block = std::malloc(size == 0 ? 1 : size);
    insideOperatorNew = false;
    return block;
}

void* allocateOrThrow(std::size_t size) {
    void* block = allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

}  // namespace

AllocationCount::AllocationCount() : previous_(counting) {
    counting = this;
}

AllocationCount::~AllocationCount() {
    pause();
}

void AllocationCount::pause() {
    if (counting == this) {
        counting = previous_;
    }
}

void AllocationCount::resume() {
    if (counting != this) {
        previous_ = counting;
        counting = this;
    }
}

void AllocationCount::NoteOperatorNew() {
    if (counting != nullptr) {
        ++counting->allocations_;
        ++counting->operatorNewCalls_;
    }
}

void AllocationCount::NoteCAllocation() {
    if (counting != nullptr && !insideOperatorNew) {
        ++counting->allocations_;
    }
}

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
