// While a PoisonedHeap lives, memory freed through operator delete is filled
// with 0xDD first: a call through a freed object's virtual table then faults
// at once instead of seeming to work. Tests of handlers that free their
// window hold one. A component made with new and deleted without
// vcl::destroy while it lives fails the test at its end: its owned forms
// heard of the end late, after the derived destructors. Small blocks freed
// meanwhile are held back a while: one written after it was freed fails
// the test at its end too.
#pragma once

#include <cstddef>

namespace testing_controls {

class PoisonedHeap {
public:
    // `watchWrites`: a write into a held-back block fails the test.
    explicit PoisonedHeap(bool watchWrites = true);
    ~PoisonedHeap();
    PoisonedHeap(const PoisonedHeap&) = delete;
    PoisonedHeap& operator=(const PoisonedHeap&) = delete;

private:
    long m_plainDeletes;
    long m_writesAfterFree;
    bool m_watchWrites;
};

// While a LargeAllocationsFail is armed, every allocation of at least its
// size raises std::bad_alloc, as in a 32-bit process whose address space has
// no room left for a large block. Armed from its construction, or from arm()
// (a host call, say), until it ends.
class LargeAllocationsFail {
public:
    explicit LargeAllocationsFail(std::size_t bytes, bool armed = true);
    ~LargeAllocationsFail();
    LargeAllocationsFail(const LargeAllocationsFail&) = delete;
    LargeAllocationsFail& operator=(const LargeAllocationsFail&) = delete;
    void arm();

private:
    std::size_t m_bytes;
};

// While an AllocationPeak lives, the most bytes that operator new had handed
// out and not yet taken back at any one time, above those held when it
// began: what a step took at its worst, on every thread, whatever it freed
// before its end. Memory taken past operator new (malloc, the system's
// heaps) is not counted.
class AllocationPeak {
public:
    AllocationPeak();
    ~AllocationPeak();
    AllocationPeak(const AllocationPeak&) = delete;
    AllocationPeak& operator=(const AllocationPeak&) = delete;
    std::size_t bytes() const;

private:
    std::size_t m_start;
};

// While an AllocationTotal lives, the bytes that operator new handed out in
// all, on every thread, whatever was taken back since: what a step made the
// process take, as each entry it inflates into memory is taken once.
class AllocationTotal {
public:
    AllocationTotal();
    AllocationTotal(const AllocationTotal&) = delete;
    AllocationTotal& operator=(const AllocationTotal&) = delete;
    std::size_t bytes() const;

private:
    std::size_t m_start;
};

} // namespace testing_controls
