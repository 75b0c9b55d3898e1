// The names of the container's entries and where each one is placed: the
// names this code writes, those containers written before gave, the comments
// whose GUIDs another topic or comment shares (their entries go into their
// topic's folder), and the names bitmaps and documents take for a save.
#pragma once

#include "base/Guid.h"
#include "framework/Import_report.h"
#include "model/Comments.h"
#include "model/Entry_names.h"
#include "storage/Entry_names.h"
#include "storage/Entry_writer.h"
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
                  std::vector<uint8_t>& bytes);

// The GUIDs that name more than one topic or comment (see the unit).
std::set<::Guid> sharedGuids(const CommentFile& file);
// Where a comment's own entry of the kind is written.
std::wstring commentEntryName(EntryKind kind, const Topic& topic, const Comment& comment,
                              const std::set<::Guid>& shared);
// A comment's own entry: in its topic's folder, else, for a GUID that no
// other topic or comment has, under its root names.
bool readCommentEntry(EntryReader& entries, EntryKind kind, const Topic& topic, const Comment& comment,
                      const std::set<::Guid>& shared, std::vector<uint8_t>& bytes);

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
// container writes it under; the documents' names are taken in `documents`,
// the save's record.
void giveEntryNames(CommentFile& file, DocumentEntries& documents);

// Bytes of an unread topic are written back under the name they were read
// from, as long as it stays inside the container and is not comments.xml.
bool mayKeepEntry(const std::wstring& name);

// Whether the container holds entries that only we write (pictures, view
// states, views): without its comments.xml it is a container that did not
// read, not an empty one.
bool hasOwnEntries(VLFReader& reader);

} // namespace own_container
