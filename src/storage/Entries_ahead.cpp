#include "storage/Entries_ahead.h"

#include "storage/Vlf.h"

#include <algorithm>
#include <memory>

namespace {

unsigned processorCount()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

// Waits for every thread it holds when it ends, whatever ends the scope.
class Threads {
public:
    explicit Threads(size_t most) { m_handles.reserve(most); }
    ~Threads()
    {
        for (const HANDLE thread : m_handles) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
    }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

    // Room was reserved: adding never allocates, so a started thread is
    // always waited for.
    bool start(LPTHREAD_START_ROUTINE routine, void* argument)
    {
        if (m_handles.size() == m_handles.capacity())
            return false;
        const HANDLE thread = CreateThread(nullptr, 0, routine, argument, 0, nullptr);
        if (!thread)
            return false;
        m_handles.push_back(thread);
        return true;
    }
    size_t count() const { return m_handles.size(); }

private:
    std::vector<HANDLE> m_handles;
};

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
        // Empty and large entries, and those past what may be inflated, are
        // the reader's own.
        if (size == 0 || size > largestEntry || size > left)
            continue;
        // The first plan of an entry stands; a repeat would be inflated twice.
        if (!m_byNumber.emplace(planned.position.number, m_items.size()).second)
            continue;
        left -= size;
        m_items.push_back(Item{planned, false, {}});
    }
    if (m_items.size() < 2)
        return;
    {
        const size_t helpers = std::min<size_t>({mostThreads, processors, m_items.size()}) - 1;
        Threads threads(helpers);
        for (size_t index = 0; index < helpers && threads.start(&EntriesAhead::run, this); ++index) {
        }
        work();
    }
    m_reader = &reader;
    reader.setAhead(this);
}

EntriesAhead::~EntriesAhead()
{
    if (m_reader)
        m_reader->setAhead(nullptr);
}

DWORD WINAPI EntriesAhead::run(void* self)
{
    static_cast<EntriesAhead*>(self)->work();
    return 0;
}

void EntriesAhead::work() noexcept
{
    // A thread that cannot open the archive leaves its share to the others,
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
        AcquireSRWLockExclusive(&m_lock);
        const size_t index = m_nextItem < m_items.size() ? m_nextItem++ : m_items.size();
        ReleaseSRWLockExclusive(&m_lock);
        if (index >= m_items.size())
            return;
        // Each item is touched by the one thread that took it.
        Item& item = m_items[index];
        try {
            item.whole = inflater->inflate(*archive, item.planned.position, item.bytes) &&
                         item.bytes.size() == item.planned.position.size;
        } catch (...) {
            item.whole = false;
        }
        if (!item.whole)
            std::vector<uint8_t>().swap(item.bytes);
    }
}

void EntriesAhead::reach(size_t group)
{
    for (; m_nextDrop < m_items.size() && m_items[m_nextDrop].planned.group < group; ++m_nextDrop) {
        Item& item = m_items[m_nextDrop];
        item.whole = false;
        std::vector<uint8_t>().swap(item.bytes);
    }
}

bool EntriesAhead::take(uint64_t number, std::vector<uint8_t>& bytes)
{
    const auto found = m_byNumber.find(number);
    if (found == m_byNumber.end())
        return false;
    Item& item = m_items[found->second];
    if (!item.whole)
        return false;
    // Read by the reader from here on.
    item.whole = false;
    bytes = std::move(item.bytes);
    std::vector<uint8_t>().swap(item.bytes);
    return true;
}
