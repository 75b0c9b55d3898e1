#include "storage/Entry_names.h"

std::wstring DocumentEntries::nameFor(const std::wstring& from, const std::wstring& source)
{
    const std::wstring first = entryName(EntryKind::document, std::wstring(), std::wstring(), 0, from);
    if (const auto [at, added] = m_sources.emplace(foldedEntryName(first), source); added || at->second == source)
        return first;
    // Past the first, a name differs from another of its file name only by
    // its folder's number. Each file name remembers the numbers it has
    // handed out, so the n-th document of a name costs one step, not n.
    const std::wstring file = foldedEntryName(safeFileName(from));
    if (const auto same = m_numbered.find({file, source}); same != m_numbered.end())
        return same->second;
    size_t& next = m_nextFolder.emplace(file, 1).first->second;
    for (;; ++next) {
        const std::wstring name = entryName(EntryKind::document, std::wstring(), std::wstring(), next, from);
        const auto [at, added] = m_sources.emplace(foldedEntryName(name), source);
        if (added || at->second == source) {
            ++next;
            m_numbered.emplace(std::make_pair(file, source), name);
            return name;
        }
    }
}
