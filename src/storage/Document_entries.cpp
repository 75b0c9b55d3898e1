// The documents of one archive or container by their entries.
#include "storage/Entry_names.h"

#include "model/Documentreference.h"

bool DocumentEntries::share(DocumentReference& reference, const std::wstring& entryName) const
{
    const Held* known = find(entryName);
    if (!known)
        return false;
    reference.LocalPath = known->localPath;
    reference.KeptBytes = known->keptBytes;
    reference.KeptStored = known->keptStored;
    return true;
}

void DocumentEntries::remember(const DocumentReference& reference, const std::wstring& entryName)
{
    m_held.emplace(foldedEntryName(entryName), Held{reference.LocalPath, reference.KeptBytes, reference.KeptStored});
}

const DocumentEntries::Held* DocumentEntries::find(const std::wstring& entryName) const
{
    const auto known = m_held.find(foldedEntryName(entryName));
    return known == m_held.end() ? nullptr : &known->second;
}

std::wstring DocumentEntries::nameFor(const std::wstring& from, const std::wstring& source)
{
    // An entry holds the first source that names it.
    const auto claims = [&](const std::wstring& name) {
        Taken& entry = m_taken[foldedEntryName(name)];
        if (entry.source.empty())
            entry.source = source;
        return entry.source == source;
    };
    const std::wstring first = entryName(EntryKind::document, std::wstring(), std::wstring(), 0, from);
    if (claims(first))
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
        if (claims(name)) {
            ++next;
            m_numbered.emplace(std::make_pair(file, source), name);
            return name;
        }
    }
}

std::wstring DocumentEntries::unwrittenName(const std::wstring& name)
{
    return nameFor(name, L"cut short " + foldedEntryName(name));
}
