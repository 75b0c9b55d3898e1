// The test executable's operator new and delete: each block keeps its size
// in front of it, so that delete can poison it when asked to; a large one
// can be made to fail.
#include "Poisoned_heap.h"

#include "platform/vcl/Classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kHeader = 16; // keeps the blocks' alignment
int g_poisoning = 0;
std::size_t g_failingFrom = 0; // 0: none fails
// Bytes handed out and not taken back, and the most of them since an
// AllocationPeak began (while one lives).
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<int> g_peaks{0};
// Bytes handed out in all.
std::atomic<std::size_t> g_total{0};

void count(std::size_t size)
{
    g_total.fetch_add(size, std::memory_order_relaxed);
    const std::size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
    if (g_peaks.load(std::memory_order_relaxed) == 0)
        return;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void* allocate(std::size_t size)
{
    if (g_failingFrom != 0 && size >= g_failingFrom)
        throw std::bad_alloc();
    void* block = std::malloc(size + kHeader);
    if (!block)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    count(size);
    return static_cast<char*>(block) + kHeader;
}

void release(void* data) noexcept
{
    if (!data)
        return;
    char* block = static_cast<char*>(data) - kHeader;
    const std::size_t size = *reinterpret_cast<std::size_t*>(block);
    g_live.fetch_sub(size, std::memory_order_relaxed);
    if (g_poisoning > 0)
        std::memset(data, 0xDD, size);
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

PoisonedHeap::PoisonedHeap() : m_plainDeletes(vcl::componentsDeletedPlainly()) { ++g_poisoning; }

PoisonedHeap::~PoisonedHeap()
{
    --g_poisoning;
    EXPECT_EQ(vcl::componentsDeletedPlainly(), m_plainDeletes)
        << "components made with new were deleted without vcl::destroy";
}

LargeAllocationsFail::LargeAllocationsFail(std::size_t bytes, bool armed)
    : m_bytes(bytes)
{
    if (armed)
        arm();
}

LargeAllocationsFail::~LargeAllocationsFail() { g_failingFrom = 0; }

void LargeAllocationsFail::arm() { g_failingFrom = m_bytes; }

AllocationPeak::AllocationPeak() : m_start(g_live.load())
{
    g_peak.store(m_start);
    ++g_peaks;
}

AllocationPeak::~AllocationPeak() { --g_peaks; }

std::size_t AllocationPeak::bytes() const
{
    const std::size_t peak = g_peak.load();
    return peak > m_start ? peak - m_start : 0;
}

AllocationTotal::AllocationTotal() : m_start(g_total.load()) {}

std::size_t AllocationTotal::bytes() const { return g_total.load() - m_start; }

} // namespace testing_controls
