#include "storage/Entry_names.h"

#include "storage/Zip.h"

std::wstring DocumentEntries::nameFor(const std::wstring& from, const std::wstring& source)
{
    for (size_t index = 0;; ++index) {
        const std::wstring name = entryName(EntryKind::document, std::wstring(), std::wstring(), index, from);
        const auto [at, added] = m_sources.emplace(foldedEntryName(name), source);
        if (added || at->second == source)
            return name;
    }
}
