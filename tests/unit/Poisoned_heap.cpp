// The test executable's operator new and delete: each block keeps its size
// in front of it, so that delete can poison it when asked to.
#include "Poisoned_heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kHeader = 16; // keeps the blocks' alignment
int g_poisoning = 0;

void* allocate(std::size_t size)
{
    void* block = std::malloc(size + kHeader);
    if (!block)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    return static_cast<char*>(block) + kHeader;
}

void release(void* data) noexcept
{
    if (!data)
        return;
    char* block = static_cast<char*>(data) - kHeader;
    if (g_poisoning > 0)
        std::memset(data, 0xDD, *reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* data) noexcept { release(data); }
void operator delete[](void* data) noexcept { release(data); }
void operator delete(void* data, std::size_t) noexcept { release(data); }
void operator delete[](void* data, std::size_t) noexcept { release(data); }

namespace testing_controls {

PoisonedHeap::PoisonedHeap() { ++g_poisoning; }
PoisonedHeap::~PoisonedHeap() { --g_poisoning; }

} // namespace testing_controls
