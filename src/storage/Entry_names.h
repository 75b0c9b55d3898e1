// The documents of one archive or container by their entries, and the entry
// names of documents in one being written; every other name of ours is made
// by the model's entry-name maker.
#pragma once

#include "model/Entry_names.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DocumentReference;
struct Zip_Raw_Entry;

// The documents of one archive or container, each by its entry: a document
// is its entry. One record serves a whole read, whatever reads it (an
// import, a reopen, an open, the model an archive offers): what each entry
// gave the references that name it, so that it is extracted, kept, charged
// and told once however many name it, and every later reference shares the
// first one's file or bytes. Another serves a whole write (a container, an
// export): the entry each document takes, written once, and the name the
// references give it.
class DocumentEntries {
public:
    DocumentEntries() = default;
    DocumentEntries(DocumentEntries&&) = default;
    DocumentEntries& operator=(DocumentEntries&&) = default;
    DocumentEntries(const DocumentEntries&) = delete;
    DocumentEntries& operator=(const DocumentEntries&) = delete;

    // --- reading ---------------------------------------------------------------
    // What a reference got from an entry: a file, bytes, or nothing (the
    // entry was missing, refused or did not read, and was told so).
    struct Held {
        std::wstring localPath;
        std::shared_ptr<const std::vector<uint8_t>> keptBytes;
        std::shared_ptr<const Zip_Raw_Entry> keptStored;
    };
    // Gives the reference what an earlier one got from the entry; false when
    // none has been there yet.
    bool share(DocumentReference& reference, const std::wstring& entryName) const;
    // What the reference got from the entry, for every later one.
    void remember(const DocumentReference& reference, const std::wstring& entryName);
    // What the read got from the entry, null when nothing read it.
    const Held* find(const std::wstring& entryName) const;

    // --- writing ---------------------------------------------------------------
    // The entry of a document read under `from`: the one entryName gives it,
    // moved into a numbered folder when another document holds that entry
    // already; `source` tells one document's bytes from another's (its
    // file, or the bytes kept for it).
    std::wstring nameFor(const std::wstring& from, const std::wstring& source);

    // How a document's entry was written: whole, not at all (no entry), or
    // opened and cut short (a part of it stands in the archive).
    enum class Written { whole, none, cutShort };
    // The name the references give a document, and whether its entry holds it.
    struct Named {
        std::wstring name;
        bool written = false;
    };
    // The entry `name` written at its first call (`write` writes it and says
    // how that went), the same answer at every later one. One cut short goes
    // by a name no document takes, so that no reference names the part
    // written; one not written keeps its name.
    template <class Write>
    const Named& writeOnce(const std::wstring& name, Write write)
    {
        Taken& entry = m_taken[foldedEntryName(name)];
        if (entry.named)
            return *entry.named;
        const Written how = write();
        entry.named = Named{how == Written::cutShort ? unwrittenName(name) : name, how == Written::whole};
        return *entry.named;
    }

private:
    // A name no document takes, for the part of one cut short under `name`.
    std::wstring unwrittenName(const std::wstring& name);

    // What a write made of an entry.
    struct Taken {
        std::wstring source;        // what it holds, once a write named it
        std::optional<Named> named; // how a write wrote it
    };
    // By folded entry name: what a read got from each entry, and what a
    // write made of it. A record serves one or the other.
    std::map<std::wstring, Held> m_held;
    std::map<std::wstring, Taken> m_taken;
    // By folded file name: the next folder number to try, and the numbered
    // entry each document took.
    std::map<std::wstring, size_t> m_nextFolder;
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> m_numbered;
};
