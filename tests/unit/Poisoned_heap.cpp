// The test executable's operator new and delete: each block keeps its size
// in front of it, so that delete can poison it when asked to; a large one
// can be made to fail.
#include "Poisoned_heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kHeader = 16; // keeps the blocks' alignment
int g_poisoning = 0;
std::size_t g_failingFrom = 0; // 0: none fails

void* allocate(std::size_t size)
{
    if (g_failingFrom != 0 && size >= g_failingFrom)
        throw std::bad_alloc();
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

LargeAllocationsFail::LargeAllocationsFail(std::size_t bytes, bool armed)
    : m_bytes(bytes)
{
    if (armed)
        arm();
}

LargeAllocationsFail::~LargeAllocationsFail() { g_failingFrom = 0; }

void LargeAllocationsFail::arm() { g_failingFrom = m_bytes; }

} // namespace testing_controls
