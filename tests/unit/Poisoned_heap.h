// While a PoisonedHeap lives, memory freed through operator delete is filled
// with 0xDD first: a call through a freed object's virtual table then faults
// at once instead of seeming to work. Tests of handlers that free their
// window hold one.
#pragma once

namespace testing_controls {

class PoisonedHeap {
public:
    PoisonedHeap();
    ~PoisonedHeap();
    PoisonedHeap(const PoisonedHeap&) = delete;
    PoisonedHeap& operator=(const PoisonedHeap&) = delete;
};

} // namespace testing_controls
