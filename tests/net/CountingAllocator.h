// Counts the program's operator new calls while an AllocationCount is counting.
#pragma once

class AllocationCount {
  public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    void pause();
    void resume();
    long allocations() const;
};
