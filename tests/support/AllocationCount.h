// Counts the heap allocations a thread makes. A program that links the counting allocator
// (target counting_allocator) has every operator new counted; one that also links
// counting_malloc has the C library's allocation calls counted too.
#pragma once

class AllocationCount {
  public:
    // Counts the calling thread's allocations from now on, in place of any count already
    // counting there, until pause() or destruction.
    AllocationCount();
    ~AllocationCount();  // the count it took over counts again
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    void pause();
    void resume();

    // Every allocation: each operator new once, and each C allocation call not made by an
    // operator new where those are counted.
    long allocations() const { return allocations_; }
    long operatorNewCalls() const { return operatorNewCalls_; }

    // Called by the allocation functions of the counting allocator, for the calling thread.
    static void NoteOperatorNew();
    static void NoteCAllocation();

  private:
    AllocationCount* previous_ = nullptr;
    long allocations_ = 0;
    long operatorNewCalls_ = 0;
};
