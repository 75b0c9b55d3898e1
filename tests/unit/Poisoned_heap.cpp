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

// Small blocks freed while the heap is poisoned are held back poisoned for
// a while before they go back to the system: a write through a pointer to
// a freed object then shows as a changed byte when the block leaves (a
// write goes unnoticed by the poison alone, and may land in the next
// object made there). Only a ring of them, up to a bound of bytes.
constexpr std::size_t kHeldBackMost = 16 << 10;
constexpr std::size_t kHeldBackBlocks = 1 << 16;
constexpr std::size_t kHeldBackBytes = 64 << 20;

class HeldBack {
public:
    void add(char* block, std::size_t size)
    {
        Lock lock(m_busy);
        if (m_count == kHeldBackBlocks || m_bytes + size > kHeldBackBytes)
            letGoOldest();
        m_blocks[(m_first + m_count) % kHeldBackBlocks] = block;
        ++m_count;
        m_bytes += size;
    }
    void letGoAll()
    {
        Lock lock(m_busy);
        while (m_count > 0)
            letGoOldest();
    }
    long writesAfterFree() const { return m_written.load(); }

private:
    struct Lock {
        explicit Lock(std::atomic_flag& flag) : flag(flag)
        {
            while (flag.test_and_set(std::memory_order_acquire)) {
            }
        }
        ~Lock() { flag.clear(std::memory_order_release); }
        std::atomic_flag& flag;
    };

    void letGoOldest()
    {
        char* block = m_blocks[m_first];
        m_first = (m_first + 1) % kHeldBackBlocks;
        --m_count;
        const std::size_t size = *reinterpret_cast<std::size_t*>(block);
        m_bytes -= size;
        const unsigned char* data = reinterpret_cast<unsigned char*>(block + kHeader);
        for (std::size_t i = 0; i < size; ++i)
            if (data[i] != 0xDD) {
                ++m_written;
                break;
            }
        std::free(block);
    }

    std::atomic_flag m_busy = ATOMIC_FLAG_INIT;
    char* m_blocks[kHeldBackBlocks] = {};
    std::size_t m_first = 0, m_count = 0, m_bytes = 0;
    std::atomic<long> m_written{0};
};

HeldBack& heldBack()
{
    static HeldBack* held = new (std::malloc(sizeof(HeldBack))) HeldBack;
    return *held;
}

void release(void* data) noexcept
{
    if (!data)
        return;
    char* block = static_cast<char*>(data) - kHeader;
    const std::size_t size = *reinterpret_cast<std::size_t*>(block);
    g_live.fetch_sub(size, std::memory_order_relaxed);
    if (g_poisoning > 0) {
        std::memset(data, 0xDD, size);
        if (size <= kHeldBackMost)
            return heldBack().add(block, size);
    }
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

PoisonedHeap::PoisonedHeap(bool watchWrites)
    : m_plainDeletes(vcl::componentsDeletedPlainly()), m_writesAfterFree(heldBack().writesAfterFree()),
      m_watchWrites(watchWrites)
{
    ++g_poisoning;
}

PoisonedHeap::~PoisonedHeap()
{
    if (--g_poisoning == 0)
        heldBack().letGoAll();
    if (m_watchWrites)
        EXPECT_EQ(heldBack().writesAfterFree(), m_writesAfterFree) << "memory was written after it was freed";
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
