// The names of the container's entries and where each one is placed: the
// names this code writes, those containers written before gave, the comments
// whose GUIDs another topic or comment shares (their entries go into their
// topic's folder), and the names bitmaps and documents take for a save. Also
// the reader and writer wrappers the container's units share.
#pragma once

#include "base/Guid.h"
#include "framework/Import_report.h"
#include "model/Comments.h"
#include "model/Entry_names.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Bitmap;
class DocumentReference;

namespace own_container {

extern const wchar_t kCommentsEntry[];

// Reads entries of a container one by one; an entry that opens but does not
// arrive whole is reported and read as absent. What the read meets goes to
// the report it was given.
class EntryReader {
public:
    EntryReader(VLFReader& reader, ImportReport& report) : m_reader(reader), m_report(report) {}

    // False for an entry that is not there, and for one that does not
    // arrive whole (reported).
    bool read(const std::wstring& name, std::string& bytes);
    // An entry that did not arrive whole, or arrived but could not be read:
    // reported, and read as absent.
    void markBroken(const std::wstring& name);

    ImportReport& report() const { return m_report; }
    const std::wstring& last() const { return m_last; }

private:
    VLFReader& m_reader;
    ImportReport& m_report;
    std::wstring m_last;
};

// Passes everything on and remembers the names of the entries written.
class NamingWriter final : public VLFWriter {
public:
    explicit NamingWriter(VLFWriter& writer) : m_writer(writer) {}

    bool open(const wchar_t* name) override
    {
        if (name)
            m_names.insert(foldedEntryName(name));
        return m_writer.open(name);
    }
    bool write(const void* buffer, int32_t size) override { return m_writer.write(buffer, size); }
    bool writeStored(const wchar_t* name, const Zip_Raw_Entry& entry) override
    {
        if (!m_writer.writeStored(name, entry))
            return false;
        m_names.insert(foldedEntryName(name));
        return true;
    }
    bool written(const std::wstring& name) const { return m_names.count(foldedEntryName(name)) != 0; }

private:
    VLFWriter& m_writer;
    std::set<std::wstring> m_names;
};

template <class Visit>
void forEachDocument(CommentFile& file, Visit visit)
{
    const size_t count = static_cast<size_t>(std::max(file.topicCount(), 0));
    for (size_t i = 0; i < count; ++i)
        for (const auto& comment : file.topicAt(i)->comments)
            for (DocumentReference& reference : comment->DocumentReferences)
                visit(reference);
    for (size_t i = 0; i < count; ++i)
        for (DocumentReference& reference : file.topicAt(i)->DocumentReferences)
            visit(reference);
}

// The entries of one viewpoint kept whole, in its topic's folder.
std::wstring viewpointEntryName(const Topic& topic, const std::wstring& guid);
std::wstring snapshotEntryName(const Topic& topic, const std::wstring& guid);
std::wstring originalSnapshotEntryName(const Topic& topic, const std::wstring& guid);

// The names an entry of ours may have: the one this code writes, then the
// one containers written before gave it, when that differs. Everything that
// reads or keeps our entries by name asks here.
std::vector<std::wstring> ourEntryNames(EntryKind kind, const std::wstring& guid,
                                        const std::wstring& owner = std::wstring());

// An entry of ours, under the name this code writes or, failing that, under
// the one containers written before gave it.
bool readOurEntry(EntryReader& entries, EntryKind kind, const std::wstring& guid, const std::wstring& owner,
                  std::string& bytes);

// The GUIDs that name more than one topic or comment (see the unit).
std::set<::Guid> sharedGuids(const CommentFile& file);
// Where a comment's own entry of the kind is written.
std::wstring commentEntryName(EntryKind kind, const Topic& topic, const Comment& comment,
                              const std::set<::Guid>& shared);
// A comment's own entry: in its topic's folder, else, for a GUID that no
// other topic or comment has, under its root names.
bool readCommentEntry(EntryReader& entries, EntryKind kind, const Topic& topic, const Comment& comment,
                      const std::set<::Guid>& shared, std::string& bytes);

// The names giveEntryNames changes, given back once the container is
// written: the entries carry the names of the save, the open topics keep
// theirs.
class NamesAsTheyWere {
public:
    explicit NamesAsTheyWere(CommentFile& file);
    ~NamesAsTheyWere();
    NamesAsTheyWere(const NamesAsTheyWere&) = delete;
    NamesAsTheyWere& operator=(const NamesAsTheyWere&) = delete;

private:
    std::vector<std::pair<Bitmap*, std::wstring>> m_bitmaps;
    std::vector<std::pair<DocumentReference*, std::wstring>> m_documents;
};

// Every bitmap and internal document of the open topics gets the name the
// container writes it under.
void giveEntryNames(CommentFile& file);

// Bytes of an unread topic are written back under the name they were read
// from, as long as it stays inside the container and is not comments.xml.
bool mayKeepEntry(const std::wstring& name);

// Whether the container holds entries that only we write (pictures, view
// states, views): without its comments.xml it is a container that did not
// read, not an empty one.
bool hasOwnEntries(VLFReader& reader);

} // namespace own_container
