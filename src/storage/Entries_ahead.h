// Entries of an archive inflated up front on a few threads at once, before
// the reader's own thread reads the archive in its order. Each thread has its
// own handle on the archive. An entry inflated here is handed over by the
// reader as if it had read it itself at that point (charged against the same
// budget, counted as read); whatever could not be read whole here (too large,
// damaged, out of memory, past the budget) is left to the reader, which reads
// it as it always does and meets the same failure. The reader's results
// therefore do not depend on how the work was shared.
#pragma once

#include "storage/Zip.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class FileVLFReader;

class EntriesAhead {
public:
    // One entry to inflate; `group` rises along the order in which the
    // reader asks for the entries (one group per topic folder).
    struct Planned {
        Zip_File::Position position;
        size_t group = 0;
    };

    // No entry larger than this is inflated ahead.
    static constexpr uint64_t largestEntry = 8u * 1024 * 1024;
    // Threads at work at once, the calling one included.
    static constexpr unsigned mostThreads = 4;

    // Inflates the planned entries on up to `mostThreads` threads (never
    // more than the processors), all of them ended before it returns, and
    // attaches itself to `reader`, whose reads of whole entries then take
    // what was inflated. In all it inflates at most `mostBytes`, and never
    // more than the reader's archive may still give; the entries past that
    // are left to the reader. With one processor nothing is read ahead.
    EntriesAhead(FileVLFReader& reader, std::vector<Planned> plan, uint64_t mostBytes);
    // Detaches from the reader.
    ~EntriesAhead();

    EntriesAhead(const EntriesAhead&) = delete;
    EntriesAhead& operator=(const EntriesAhead&) = delete;

    // The reader is at `group`: what was inflated for earlier groups and not
    // taken is freed.
    void reach(size_t group);
    // The bytes of the entry numbered `number` in the archive's directory
    // when they were inflated whole; false when the reader is to read it.
    bool take(uint64_t number, std::vector<uint8_t>& bytes);

private:
    struct Item {
        Planned planned;
        bool whole = false;
        std::vector<uint8_t> bytes;
    };

    static DWORD WINAPI run(void* self);
    // Inflates items until none is left; never throws.
    void work() noexcept;

    FileVLFReader* m_reader = nullptr;
    std::wstring m_path;
    std::vector<Item> m_items;
    std::unordered_map<uint64_t, size_t> m_byNumber;
    size_t m_nextDrop = 0;
    // Shared by the threads while they run.
    SRWLOCK m_lock = SRWLOCK_INIT;
    size_t m_nextItem = 0;
};
