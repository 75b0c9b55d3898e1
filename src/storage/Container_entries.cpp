// The names of the container's entries and their placement.
#include "storage/Container_entries.h"

#include "framework/Helpfunctions.h"
#include "model/Viewpoint.h"
#include "storage/Entry_names.h"
#include "storage/Own_container.h"
#include "storage/Zip.h"

#include <map>

namespace own_container {

const wchar_t kCommentsEntry[] = L"comments.xml";

// The entries of one viewpoint kept whole, in its topic's folder.
std::wstring viewpointEntryName(const Topic& topic, const std::wstring& guid)
{
    return entryName(EntryKind::viewFile, topic.Guid, guid);
}

std::wstring snapshotEntryName(const Topic& topic, const std::wstring& guid)
{
    return entryName(EntryKind::viewSnapshot, topic.Guid, guid);
}

std::wstring originalSnapshotEntryName(const Topic& topic, const std::wstring& guid)
{
    return entryName(EntryKind::viewOriginalSnapshot, topic.Guid, guid);
}

namespace {

// The name containers written before gave an entry: the GUID as the element
// held it, whatever it was. Only looked up, never written.
std::wstring earlierEntryName(EntryKind kind, const std::wstring& guid, const std::wstring& owner = std::wstring())
{
    const std::wstring made = entryName(kind, guid, owner);
    if (isGuid(guid) && (owner.empty() || isGuid(owner)))
        return made;
    switch (kind) {
    case EntryKind::topicSnapshot:
    case EntryKind::commentPicture:
        return guid + L".png";
    case EntryKind::topicViewState:
    case EntryKind::commentViewState:
        return guid + L".vs";
    case EntryKind::commentEditedPicture:
        return guid + L"_edited.png";
    case EntryKind::viewFile:
        return guid + L"\\viewpoint_" + owner + L".bcfv";
    case EntryKind::viewSnapshot:
        return guid + L"\\snapshot_" + owner + L".png";
    case EntryKind::viewOriginalSnapshot:
        return guid + L"\\org_snapshot_" + owner + L".png";
    default:
        return made;
    }
}

// A comment's own entry of the kind in its topic's folder.
std::wstring commentFolderEntryName(EntryKind kind, const Topic& topic, const Comment& comment)
{
    const EntryKind inFolder = kind == EntryKind::commentPicture         ? EntryKind::topicCommentPicture
                               : kind == EntryKind::commentEditedPicture ? EntryKind::topicCommentEditedPicture
                                                                         : EntryKind::topicCommentViewState;
    return entryName(inFolder, topic.Guid, comment.Guid);
}

void nameBitmaps(std::vector<Bitmap>& bitmaps, const std::wstring& topicGuid, const std::wstring& ownerGuid)
{
    for (size_t n = 0; n < bitmaps.size(); ++n)
        bitmaps[n].reference = entryName(EntryKind::bitmap, topicGuid, ownerGuid, n, bitmaps[n].reference);
}

} // namespace

// The name this code writes an entry of ours under, then the one containers
// written before gave it. An earlier name is made of GUID texts as a file
// gave them: it counts only when it stays a plain name inside the container.
std::vector<std::wstring> ourEntryNames(EntryKind kind, const std::wstring& guid, const std::wstring& owner)
{
    std::vector<std::wstring> names = {entryName(kind, guid, owner)};
    std::wstring earlier = earlierEntryName(kind, guid, owner);
    if (earlier != names.front() && safeExtractionPath(std::wstring(), earlier).has_value())
        names.push_back(std::move(earlier));
    return names;
}

bool readOurEntry(EntryReader& entries, EntryKind kind, const std::wstring& guid, const std::wstring& owner,
                  std::vector<uint8_t>& bytes)
{
    for (const std::wstring& name : ourEntryNames(kind, guid, owner))
        if (entries.read(name, bytes))
            return true;
    return false;
}

// The GUIDs that name more than one topic or comment: a topic's, and
// a comment's in a topic of its own each, count once. A comment of such a
// GUID keeps its entries in its topic's folder, as its root names would be
// another's too; every other comment keeps the root names that containers
// written before gave it, so that they still read. Reading and writing
// decide alike from the topics and comments the container holds.
std::set<::Guid> sharedGuids(const CommentFile& file)
{
    std::map<::Guid, int> uses;
    const size_t count = static_cast<size_t>(std::max(file.topicCount(), 0));
    for (size_t i = 0; i < count; ++i) {
        const Topic& topic = *file.topicAt(i);
        ++uses[topic.Guid];
        std::set<::Guid> own;
        for (const auto& comment : topic.comments)
            if (own.insert(comment->Guid).second)
                ++uses[comment->Guid];
    }
    std::set<::Guid> shared;
    for (const auto& [guid, number] : uses)
        if (number > 1)
            shared.insert(guid);
    return shared;
}

// Where a comment's own entry of the kind is written.
std::wstring commentEntryName(EntryKind kind, const Topic& topic, const Comment& comment,
                              const std::set<::Guid>& shared)
{
    return shared.count(comment.Guid) ? commentFolderEntryName(kind, topic, comment)
                                                       : entryName(kind, comment.Guid);
}

// A comment's own entry: in its topic's folder, else, for a GUID that no
// other topic or comment has, under its root names.
bool readCommentEntry(EntryReader& entries, EntryKind kind, const Topic& topic, const Comment& comment,
                      const std::set<::Guid>& shared, std::vector<uint8_t>& bytes)
{
    if (entries.read(commentFolderEntryName(kind, topic, comment), bytes))
        return true;
    return !shared.count(comment.Guid) &&
           readOurEntry(entries, kind, comment.Guid, std::wstring(), bytes);
}

NamesAsTheyWere::NamesAsTheyWere(CommentFile& file)
{
    const size_t count = static_cast<size_t>(std::max(file.topicCount(), 0));
    const auto keepBitmaps = [&](std::vector<Bitmap>& bitmaps) {
        for (Bitmap& bitmap : bitmaps)
            m_bitmaps.emplace_back(&bitmap, bitmap.reference);
    };
    for (size_t i = 0; i < count; ++i) {
        Topic& topic = *file.topicAt(i);
        for (const auto& entry : topic.viewpoints())
            keepBitmaps(entry.second->bitmaps());
        keepBitmaps(topic.bitmaps());
        for (const auto& comment : topic.comments)
            keepBitmaps(comment->bitmaps());
    }
    forEachDocument(file, [&](DocumentReference& reference) {
        m_documents.emplace_back(&reference, reference.InternalName);
    });
}

NamesAsTheyWere::~NamesAsTheyWere()
{
    for (auto& [bitmap, name] : m_bitmaps)
        bitmap->reference.swap(name);
    for (auto& [reference, name] : m_documents)
        reference->InternalName.swap(name);
}

// Every bitmap and internal document of the open topics gets the name the
// container writes it under. Bitmaps are named after their topic, their
// view (or the topic or comment that holds them) and their position, so two
// of them never share an entry whatever names a file gave them. A document
// keeps its name when it is a plain path that takes none of ours and no
// other document's; otherwise it moves into a folder of its own.
void giveEntryNames(CommentFile& file, DocumentEntries& documents)
{
    const size_t count = static_cast<size_t>(std::max(file.topicCount(), 0));
    for (size_t i = 0; i < count; ++i) {
        Topic& topic = *file.topicAt(i);
        for (const auto& entry : topic.viewpoints())
            entry.second->updateBitmapReferences(topic.Guid, true);
        if (!topic.viewpoint())
            nameBitmaps(topic.bitmaps(), topic.Guid, topic.Guid);
        for (const auto& comment : topic.comments)
            if (!comment->viewpoint())
                nameBitmaps(comment->bitmaps(), topic.Guid, comment->Guid);
    }
    forEachDocument(file, [&](DocumentReference& reference) {
        if (reference.hasInternalDocument())
            reference.InternalName =
                documents.nameFor(reference.InternalName, documentSource(reference));
    });
}

// Bytes of an unread topic are written back under the name they were read
// from, as long as it stays inside the container and is not comments.xml.
bool mayKeepEntry(const std::wstring& name)
{
    return safeExtractionPath(std::wstring(), name).has_value() &&
           foldedEntryName(name) != foldedEntryName(kCommentsEntry);
}

// Whether the container holds entries that only we write (pictures, view
// states, views): without its comments.xml it is a container that did not
// read, not an empty one.
bool hasOwnEntries(VLFReader& reader)
{
    std::vector<std::wstring> names;
    if (const auto* project = dynamic_cast<const PluginVLFReader*>(&reader)) {
        project->listEntries(names);
    } else if (Zip_File* archive = archiveOf(reader)) {
        const std::wstring prefix = foldedEntryName(ownContainerFolder);
        for (bool more = archive->first(); more; more = archive->next()) {
            const std::wstring name = utf8ToWide(archive->currentName());
            if (foldedEntryName(name).compare(0, prefix.size(), prefix) == 0)
                names.push_back(name.substr(prefix.size()));
        }
    }
    return std::any_of(names.begin(), names.end(), [](const std::wstring& name) { return isReservedEntryName(name); });
}

} // namespace own_container
