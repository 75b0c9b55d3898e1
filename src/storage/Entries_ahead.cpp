#include "storage/Entries_ahead.h"

#include "storage/Vlf.h"

#include <algorithm>
#include <memory>

namespace {

// The processors this process may run on: a host started on one processor
// (or held to fewer than the machine has) gains nothing from more threads.
unsigned processorCount()
{
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

// A worker needs little stack: the address space of a 32-bit host is scarce.
constexpr SIZE_T kWorkerStack = 256 * 1024;

} // namespace

EntriesAhead::EntriesAhead(FileVLFReader& reader, std::vector<Planned> plan, uint64_t mostBytes) : m_path(reader.path)
{
    Zip_File* archive = reader.archive();
    const unsigned processors = processorCount();
    if (!archive || !archive->isOpen() || plan.empty() || processors < 2)
        return;
    // The threads inflate no more than the archive may give the reader.
    uint64_t left = std::min(mostBytes, archive->inflateBudget());
    m_items.reserve(plan.size());
    m_byNumber.reserve(plan.size());
    for (const Planned& planned : plan) {
        const uint64_t size = planned.position.size;
        const uint64_t stored = planned.position.compressedSize;
        // A worker reads the stored bytes and holds the inflated ones: an
        // entry costs the larger of the two.
        const uint64_t cost = std::max(size, stored);
        // Empty and large entries, those whose record declares more stored
        // bytes than the entry can take (a worker would read them all), and
        // those past what may be inflated, are the reader's own.
        if (size == 0 || size > largestEntry || !Zip_File::plausiblyPacked(size, stored) || cost > left)
            continue;
        // The first plan of an entry stands; a repeat would be inflated twice.
        if (!m_byNumber.emplace(planned.position.number, m_items.size()).second)
            continue;
        left -= cost;
        m_items.push_back(Item{planned, State::queued, false, {}});
    }
    if (m_items.size() < 2)
        return;
    const size_t helpers = std::min<size_t>({mostThreads, processors, m_items.size()}) - 1;
    // Room for every handle first: a thread that runs is always waited for.
    m_threads.reserve(helpers);
    for (size_t index = 0; index < helpers; ++index) {
        const HANDLE thread = CreateThread(nullptr, kWorkerStack, &EntriesAhead::run, this,
                                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!thread)
            break;
        m_threads.push_back(thread);
    }
    if (m_threads.empty())
        return;
    m_reader = &reader;
    reader.setAhead(this);
}

EntriesAhead::~EntriesAhead()
{
    if (m_reader)
        m_reader->setAhead(nullptr);
    AcquireSRWLockExclusive(&m_lock);
    m_stopping = true;
    ReleaseSRWLockExclusive(&m_lock);
    for (const HANDLE thread : m_threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

DWORD WINAPI EntriesAhead::run(void* self)
{
    static_cast<EntriesAhead*>(self)->work();
    return 0;
}

void EntriesAhead::work() noexcept
{
    // A worker that cannot open the archive leaves its share to the others,
    // and in the end to the reader.
    std::unique_ptr<Zip_File> archive;
    std::unique_ptr<Zip_Entry_Inflater> inflater;
    try {
        archive = std::make_unique<Zip_File>(m_path);
        inflater = std::make_unique<Zip_Entry_Inflater>(m_path);
    } catch (...) {
        return;
    }
    if (!archive->isOpen())
        return;
    for (;;) {
        Item* item = nullptr;
        AcquireSRWLockExclusive(&m_lock);
        while (!m_stopping && m_nextItem < m_items.size() && m_items[m_nextItem].state != State::queued)
            ++m_nextItem;
        if (!m_stopping && m_nextItem < m_items.size()) {
            item = &m_items[m_nextItem++];
            item->state = State::inflating;
        }
        ReleaseSRWLockExclusive(&m_lock);
        if (!item)
            return;
        // The item's bytes are this worker's until it is done.
        bool whole = false;
        try {
            whole = inflater->inflate(*archive, item->planned.position, item->bytes) &&
                    item->bytes.size() == item->planned.position.size;
        } catch (...) {
            whole = false;
        }
        if (!whole)
            std::vector<uint8_t>().swap(item->bytes);
        AcquireSRWLockExclusive(&m_lock);
        item->whole = whole;
        item->state = State::done;
        ReleaseSRWLockExclusive(&m_lock);
        WakeAllConditionVariable(&m_changed);
    }
}

void EntriesAhead::reach(size_t group)
{
    if (!m_reader)
        return;
    std::vector<std::vector<uint8_t>> released;
    AcquireSRWLockExclusive(&m_lock);
    for (; m_nextDrop < m_items.size() && m_items[m_nextDrop].planned.group < group; ++m_nextDrop) {
        Item& item = m_items[m_nextDrop];
        // One a worker is at stays its own; its bytes go at the end.
        if (item.state == State::queued) {
            item.state = State::gone;
        } else if (item.state == State::done && item.whole) {
            item.whole = false;
            try {
                released.push_back(std::move(item.bytes));
            } catch (...) {
                std::vector<uint8_t>().swap(item.bytes);
            }
        }
    }
    ReleaseSRWLockExclusive(&m_lock);
    // Freed here, outside the lock.
}

bool EntriesAhead::take(uint64_t number, std::vector<uint8_t>& bytes)
{
    const auto found = m_byNumber.find(number);
    if (found == m_byNumber.end())
        return false;
    Item& item = m_items[found->second];
    AcquireSRWLockExclusive(&m_lock);
    while (item.state == State::inflating)
        SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
    const bool whole = item.state == State::done && item.whole;
    // One no worker has started is the reader's from here on.
    if (item.state == State::queued)
        item.state = State::gone;
    item.whole = false;
    std::vector<uint8_t> taken = std::move(item.bytes);
    ReleaseSRWLockExclusive(&m_lock);
    if (!whole)
        return false;
    bytes = std::move(taken);
    return true;
}
