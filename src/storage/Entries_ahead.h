// Entries of an archive inflated ahead on a few worker threads while the
// reader's own thread reads the archive in its order. Each worker has its own
// handle on the archive. An entry inflated ahead is handed over by the reader
// as if it had read it itself at that point (charged against the same budget,
// counted as read); whatever was not read whole ahead (too large, damaged,
// out of memory, past the budget, or not reached yet when the reader got
// there) is left to the reader, which reads it as it always does and meets
// the same failure. The reader's results therefore do not depend on how the
// work was shared, nor on its timing.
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
    // Threads at work at once, the reader's included.
    static constexpr unsigned mostThreads = 4;

    // Starts up to `mostThreads` - 1 workers (never more threads than
    // processors this process may use) on the planned entries, in the plan's
    // order, and attaches itself to `reader`, whose reads of whole entries
    // then take what the workers inflated. In all they read and inflate at
    // most `mostBytes` (each entry counted by the larger of its stored and
    // inflated sizes), and never more than the reader's archive may still
    // give; the entries past that are left to the reader. With one processor
    // nothing is read ahead.
    EntriesAhead(FileVLFReader& reader, std::vector<Planned> plan, uint64_t mostBytes);
    // Detaches from the reader, stops the workers and waits for each.
    ~EntriesAhead();

    EntriesAhead(const EntriesAhead&) = delete;
    EntriesAhead& operator=(const EntriesAhead&) = delete;

    // The reader is at `group`: what was inflated for earlier groups and not
    // taken is freed.
    void reach(size_t group);
    // The bytes of the entry numbered `number` in the archive's directory
    // when a worker inflated it whole (waiting for a worker that is at it);
    // false when the reader is to read it itself.
    bool take(uint64_t number, std::vector<uint8_t>& bytes);

private:
    enum class State { queued, inflating, done, gone };
    struct Item {
        Planned planned;
        State state = State::queued;
        bool whole = false;
        std::vector<uint8_t> bytes;
    };

    static DWORD WINAPI run(void* self);
    // A worker: inflates queued items until none is left or it is stopped.
    void work() noexcept;

    FileVLFReader* m_reader = nullptr;
    std::wstring m_path;
    std::vector<Item> m_items;
    std::unordered_map<uint64_t, size_t> m_byNumber;
    size_t m_nextDrop = 0;
    // Guards the items' states, and their bytes once a worker is done.
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
    size_t m_nextItem = 0;
    bool m_stopping = false;
    std::vector<HANDLE> m_threads;
};
