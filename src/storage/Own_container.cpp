// Our own container: comments.xml with the value lists and the topics, and
// beside it every topic's and comment's pictures and view states, the bitmap
// pictures of the views and the internal documents. The same code writes into
// the host's project and into a zip file; only the writer's prefix differs.
//
// Every viewpoint of a topic is kept whole as well, so that its GUID and all
// its data survive a save and a load: in the topic's folder its visualization
// as a BCF 2.1 file ("<topic>\viewpoint_<guid>.bcfv") and its current and
// unedited pictures ("snapshot_<guid>.png", "org_snapshot_<guid>.png"). The
// Topic element lists the viewpoints ("Viewpoints") and names its main one,
// and each Comment element its own, by a "Guid" on their "Viewpoint" child.
// Version stays 2: a reader that knows none of this skips it and rebuilds the
// views from the view states, and a container without it reads as before.
#include "storage/Own_container.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "platform/File_handle.h"
#include "platform/xml/Xml_document.h"
#include "storage/Document_extraction.h"
#include "storage/Entry_names.h"
#include "storage/Raw_inflate.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>

const wchar_t ownContainerFolder[] = L"remarkon\\";

namespace {

const wchar_t kCommentsEntry[] = L"comments.xml";
const wchar_t* const kOwnFolder = ownContainerFolder;

// A document whose bytes cannot all be had (a file cut short or locked on the
// way, stored bytes that do not check, no room for a buffer): that document
// alone is left out. A writer's failed step raises something else and ends
// the save.
class DocumentNotCopied : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document is copied through one buffer of at most this size.
const size_t kDocumentBuffer = 64u * 1024 * 1024;
// One write of an entry carries at most this many bytes.
const size_t kWriteStep = static_cast<size_t>(1) << 30;

// Opens the entry and writes the bytes; at least one write, so that an empty
// entry is written as one too. Any failed step raises.
void writeWholeEntry(VLFWriter& writer, const std::wstring& name, const uint8_t* data, size_t size)
{
    throwIfFalse(writer.open(name.c_str()));
    size_t done = 0;
    do {
        const size_t step = std::min(size - done, kWriteStep);
        throwIfFalse(writer.write(data + done, static_cast<int32_t>(step)));
        done += step;
    } while (done < size);
}

void writeWholeEntry(VLFWriter& writer, const std::wstring& name, const vcl::MemoryStream& stream)
{
    writeWholeEntry(writer, name, stream.data(), stream.bytes().size());
}

// The integer of a Version text; raises for anything else.
int32_t versionNumber(const std::wstring& text)
{
    size_t first = text.find_first_not_of(L' ');
    size_t last = text.find_last_not_of(L' ');
    if (first == std::wstring::npos)
        throw std::runtime_error("Version is empty");
    std::wstring digits = text.substr(first, last - first + 1);
    bool negative = false;
    if (digits[0] == L'+' || digits[0] == L'-') {
        negative = digits[0] == L'-';
        digits.erase(0, 1);
    }
    if (digits.empty() || digits.size() > 10)
        throw std::runtime_error("Version is not a number");
    int64_t value = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9')
            throw std::runtime_error("Version is not a number");
        value = value * 10 + (c - L'0');
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        throw std::runtime_error("Version is out of range");
    return static_cast<int32_t>(value);
}

// Reads entries of a container one by one; an entry that opens but does not
// arrive whole is reported and read as absent. What the read meets goes to
// the report it was given.
class EntryReader {
public:
    EntryReader(VLFReader& reader, ImportReport& report) : m_reader(reader), m_report(report) {}

    bool read(const std::wstring& name, std::string& bytes)
    {
        m_last = name;
        bytes.clear();
        if (!m_reader.open(name.c_str()))
            return false;
        if (readCurrentEntry(m_reader, bytes))
            return true;
        markBroken(name);
        bytes.clear();
        return false;
    }

    // An entry that did not arrive whole, or arrived but could not be read:
    // reported, and read as absent.
    void markBroken(const std::wstring& name)
    {
        m_report.add(ImportReport::unreadableFile, kOwnFolder + name);
    }

    ImportReport& report() const { return m_report; }
    const std::wstring& last() const { return m_last; }

private:
    VLFReader& m_reader;
    ImportReport& m_report;
    std::wstring m_last;
};

std::unique_ptr<vcl::MemoryStream> streamOf(const std::string& bytes)
{
    return std::make_unique<vcl::MemoryStream>(bytes.data(), bytes.size());
}

std::shared_ptr<const std::vector<uint8_t>> bytesOf(const std::string& bytes)
{
    return std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
}

// A comment that shows its topic's view mostly stores the very same view
// state: it then shares the topic's bytes instead of holding a second copy.
std::shared_ptr<const std::vector<uint8_t>> sameOr(std::shared_ptr<const std::vector<uint8_t>> kept,
                                                   const std::string& bytes)
{
    if (kept && kept->size() == bytes.size() && std::memcmp(kept->data(), bytes.data(), bytes.size()) == 0)
        return kept;
    return bytesOf(bytes);
}

void readBitmapPictures(EntryReader& entries, std::vector<Bitmap>& bitmaps)
{
    std::string bytes;
    for (Bitmap& bitmap : bitmaps) {
        if (bitmap.reference.empty() || !entries.read(bitmap.reference, bytes))
            continue;
        bitmap.setImage(vcl::MemoryStream(bytes.data(), bytes.size()));
    }
}

// The lines and bitmaps a comment held before it had a viewpoint go with the
// viewpoint it gets; their references stay those the entries carry.
void giveOwnViewsTo(Comment& comment, const std::wstring& topicGuid, const std::vector<Line>& lines,
                    const std::vector<Bitmap>& bitmaps)
{
    if (Viewpoint* viewpoint = comment.viewpoint()) {
        viewpoint->setLines(lines);
        viewpoint->setBitmaps(bitmaps, topicGuid, false);
    }
}

// The edited picture becomes the current one. A different unedited picture
// stays beside it as the original, so an edit survives a save and a reload.
void takeEditedPicture(Viewpoint& viewpoint, std::unique_ptr<vcl::MemoryStream> edited)
{
    const bool differs = viewpoint.Snapshot && viewpoint.Snapshot->bytes() != edited->bytes();
    if (differs && !viewpoint.OriginalSnapshot) {
        viewpoint.OriginalSnapshot = std::move(viewpoint.Snapshot);
        viewpoint.generateOriginalSnapshotFileName();
    }
    viewpoint.Snapshot = std::move(edited);
}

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

// An entry of ours, under the name this code writes or, failing that, under
// the one containers written before gave it. An earlier name is made of GUID
// texts as a file gave them: looked up only when it stays a plain name inside
// the container.
bool readOurEntry(EntryReader& entries, EntryKind kind, const std::wstring& guid, const std::wstring& owner,
                  std::string& bytes)
{
    const std::wstring made = entryName(kind, guid, owner);
    if (entries.read(made, bytes))
        return true;
    const std::wstring earlier = earlierEntryName(kind, guid, owner);
    return earlier != made && safeExtractionPath(std::wstring(), earlier).has_value() &&
           entries.read(earlier, bytes);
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

// A comment's own entry of the kind in its topic's folder.
std::wstring commentFolderEntryName(EntryKind kind, const Topic& topic, const Comment& comment)
{
    const EntryKind inFolder = kind == EntryKind::commentPicture         ? EntryKind::topicCommentPicture
                               : kind == EntryKind::commentEditedPicture ? EntryKind::topicCommentEditedPicture
                                                                         : EntryKind::topicCommentViewState;
    return entryName(inFolder, topic.Guid, comment.Guid);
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
                      const std::set<::Guid>& shared, std::string& bytes)
{
    if (entries.read(commentFolderEntryName(kind, topic, comment), bytes))
        return true;
    return !shared.count(comment.Guid) &&
           readOurEntry(entries, kind, comment.Guid, std::wstring(), bytes);
}

void writeViewpointEntries(VLFWriter& writer, const Topic& topic)
{
    for (const auto& [guid, viewpoint] : topic.viewpoints()) {
        // As stored: no recomputation against whatever model is loaded now.
        const std::string bytes = viewpoint->writeVisualization(FileFormat(FileFormat::bcf_2_1), false).save();
        writeWholeEntry(writer, viewpointEntryName(topic, guid), reinterpret_cast<const uint8_t*>(bytes.data()),
                        bytes.size());
        if (viewpoint->Snapshot)
            writeWholeEntry(writer, snapshotEntryName(topic, guid), *viewpoint->Snapshot);
        if (viewpoint->OriginalSnapshot)
            writeWholeEntry(writer, originalSnapshotEntryName(topic, guid), *viewpoint->OriginalSnapshot);
    }
}

// One listed viewpoint from its entries; null when its visualization is
// missing (told) or unreadable.
std::unique_ptr<Viewpoint> readWholeViewpoint(EntryReader& entries, const Topic& topic,
                                              const Topic::ListedViewpoint& listed, ::HostHandle host)
{
    std::string bytes;
    if (!readOurEntry(entries, EntryKind::viewFile, topic.Guid, listed.guid, bytes)) {
        // Told, not dropped in silence.
        entries.report().add(ImportReport::missingFile, viewpointEntryName(topic, listed.guid));
        return nullptr;
    }
    auto viewpoint = std::make_unique<Viewpoint>(listed.guid, host, FileFormat::comments_2);
    try {
        viewpoint->readVisualization(xml::Document::parse(bytes), FileFormat(FileFormat::bcf_2_1));
    } catch (...) {
        entries.markBroken(viewpointEntryName(topic, listed.guid));
        return nullptr;
    }
    viewpoint->BimcollabView = listed.bimcollabView;
    if (listed.fieldOfView && viewpoint->Camera.fieldOfView != 0)
        viewpoint->Camera.fieldOfView = *listed.fieldOfView;
    viewpoint->generateViewpointFileName();
    if (readOurEntry(entries, EntryKind::viewSnapshot, topic.Guid, listed.guid, bytes)) {
        viewpoint->Snapshot = streamOf(bytes);
        viewpoint->generateSnapshotFileName();
    }
    if (readOurEntry(entries, EntryKind::viewOriginalSnapshot, topic.Guid, listed.guid, bytes)) {
        viewpoint->OriginalSnapshot = streamOf(bytes);
        viewpoint->generateOriginalSnapshotFileName();
    }
    readBitmapPictures(entries, viewpoint->bitmaps());
    return viewpoint;
}

// The viewpoints comments.xml lists for the topic, then the main one and the
// comments' links. One that cannot be read is left out: the topic or comment
// that pointed at it falls back to its pictures and view state.
void restoreViewpoints(EntryReader& entries, Topic& topic, ::HostHandle host)
{
    // Linking names the bitmaps anew; a view kept whole keeps its names.
    std::vector<std::pair<Viewpoint*, std::vector<std::wstring>>> bitmapNames;
    for (const Topic::ListedViewpoint& listed : topic.listedViewpoints) {
        // A GUID that is none (another tool's "view-1") names its entries
        // through the entry-name maker, as the save did.
        if (listed.guid.empty()) {
            entries.report().add(ImportReport::unreadableFile, topic.Guid + L"\\viewpoint_");
            continue;
        }
        if (topic.viewpointByGuid(listed.guid)) {
            // Listed twice, in whatever letters: the first one is the view.
            entries.report().add(ImportReport::duplicateEntry, topic.Guid + L"\\" + listed.guid);
            continue;
        }
        std::unique_ptr<Viewpoint> viewpoint = readWholeViewpoint(entries, topic, listed, host);
        if (!viewpoint || !topic.addViewpoint(viewpoint.get(), false))
            continue;
        Viewpoint* taken = viewpoint.release(); // the topic's map owns it now
        if (listed.index)
            taken->Index = *listed.index;
        std::vector<std::wstring> names;
        for (const Bitmap& bitmap : taken->bitmaps())
            names.push_back(bitmap.reference);
        bitmapNames.emplace_back(taken, std::move(names));
    }
    if (!topic.listedMainViewpoint.empty())
        if (Viewpoint* main = topic.viewpointByGuid(topic.listedMainViewpoint))
            topic.setViewpoint(main);
    for (const auto& comment : topic.comments)
        if (!comment->ViewpointGuid.empty())
            if (Viewpoint* viewpoint = topic.viewpointByGuid(comment->ViewpointGuid))
                comment->setViewpoint(viewpoint, topic);
    for (auto& [viewpoint, names] : bitmapNames)
        for (size_t n = 0; n < names.size(); ++n)
            viewpoint->bitmaps()[n].reference = names[n];
    topic.listedViewpoints.clear();
    topic.listedMainViewpoint.clear();
}

// The pictures of a topic or comment whose view did not come back whole:
// under their own names in containers written before, else in the entries
// of the view they showed, which hold each picture once since.
bool readTopicPicture(EntryReader& entries, const Topic& topic, const std::wstring& mainGuid, std::string& bytes)
{
    return readOurEntry(entries, EntryKind::topicSnapshot, topic.Guid, std::wstring(), bytes) ||
           (!mainGuid.empty() && readOurEntry(entries, EntryKind::viewSnapshot, topic.Guid, mainGuid, bytes));
}

// The unedited picture, else the current one.
bool readCommentPicture(EntryReader& entries, const Topic& topic, const Comment& comment,
                        const std::set<::Guid>& shared, std::string& bytes)
{
    if (readCommentEntry(entries, EntryKind::commentPicture, topic, comment, shared, bytes))
        return true;
    const std::wstring& view = comment.ViewpointGuid;
    return !view.empty() && (readOurEntry(entries, EntryKind::viewOriginalSnapshot, topic.Guid, view, bytes) ||
                             readOurEntry(entries, EntryKind::viewSnapshot, topic.Guid, view, bytes));
}

bool readCommentViewState(EntryReader& entries, const Topic& topic, const Comment& comment,
                          const std::set<::Guid>& shared, std::string& bytes)
{
    return readCommentEntry(entries, EntryKind::commentViewState, topic, comment, shared, bytes) && !bytes.empty();
}

bool readCommentEditedPicture(EntryReader& entries, const Topic& topic, const Comment& comment,
                              const std::set<::Guid>& shared, std::string& bytes)
{
    return readCommentEntry(entries, EntryKind::commentEditedPicture, topic, comment, shared, bytes) ||
           (!comment.ViewpointGuid.empty() &&
            readOurEntry(entries, EntryKind::viewSnapshot, topic.Guid, comment.ViewpointGuid, bytes));
}

// Every attribute value and short text in an element that did not read:
// what the names of its entries are made of.
void gatherNames(const xml::Node& element, std::set<std::wstring>& values)
{
    for (std::wstring& value : element.attributeValues())
        if (!value.empty() && value.size() < MAX_PATH)
            values.insert(std::move(value));
    const std::wstring text = element.text();
    if (!text.empty() && text.size() < MAX_PATH && text.find_first_of(L"\r\n") == std::wstring::npos)
        values.insert(text);
    for (const xml::Node& child : element.children())
        gatherNames(child, values);
}

// The names the entries of a topic element may have. The element did not
// read, so nothing in it is trusted to be in its place: any of its values
// may be a GUID (its own pictures and view states, its comments', its views
// in a folder named by one of the topic's own attributes) or a name (bitmap
// references, documents). Most are not in the archive; a miss costs one
// look-up.
std::set<std::wstring> possibleEntryNames(const xml::Node& topic, const std::set<::Guid>& readGuids)
{
    std::set<std::wstring> values;
    gatherNames(topic, values);
    // A topic that did read writes its own entries, or leaves them out on
    // purpose (a picture the user removed); a link to it takes none of them.
    for (auto it = values.begin(); it != values.end();)
        it = readGuids.count(::Guid(*it)) ? values.erase(it) : std::next(it);
    std::set<std::wstring> names = values;
    // A topic's folder is named by a GUID: only a few of its attributes that
    // are GUIDs are tried, so that crafted attributes cannot multiply the
    // names guessed by the values.
    const size_t mostFolders = 4;
    std::vector<std::wstring> folders;
    for (const std::wstring& value : topic.attributeValues())
        if (isGuid(value) && folders.size() < mostFolders)
            folders.push_back(value);
    for (const std::wstring& value : values) {
        // A document is written under the name its reference reads as.
        const std::wstring document = absolutePath(toBackslashes(value));
        if (!document.empty())
            names.insert(document);
        for (const wchar_t* suffix : {L".png", L".vs", L"_edited.png"})
            names.insert(value + suffix);
        for (const std::wstring& folder : folders) {
            names.insert(folder + L"\\viewpoint_" + value + L".bcfv");
            names.insert(folder + L"\\snapshot_" + value + L".png");
            names.insert(folder + L"\\org_snapshot_" + value + L".png");
            for (const wchar_t* suffix : {L".png", L".vs", L"_edited.png"})
                names.insert(folder + L"\\comment_" + value + suffix);
        }
    }
    return names;
}

// Reads what belongs to the topics that did not read, so that a save can
// write it back with their elements instead of dropping it.
void keepUnreadTopicEntries(EntryReader& entries, CommentFile& file)
{
    file.unreadTopicEntries.clear();
    if (!file.unreadTopics)
        return;
    std::set<::Guid> readGuids;
    for (int32_t i = 0; i < file.topicCount(); ++i) {
        const Topic& topic = *file.topicAt(static_cast<size_t>(i));
        readGuids.insert(topic.Guid);
        for (const auto& comment : topic.comments)
            readGuids.insert(comment->Guid);
        for (const Topic::ListedViewpoint& listed : topic.listedViewpoints)
            readGuids.insert(listed.guid);
    }
    std::set<std::wstring> kept;
    std::string bytes;
    for (const xml::Node& topic : file.unreadTopics->root().children())
        for (const std::wstring& name : possibleEntryNames(topic, readGuids))
            if (kept.insert(foldedEntryName(name)).second && entries.read(name, bytes))
                file.unreadTopicEntries.emplace_back(name, std::move(bytes));
}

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

void nameBitmaps(std::vector<Bitmap>& bitmaps, const std::wstring& topicGuid, const std::wstring& ownerGuid)
{
    for (size_t n = 0; n < bitmaps.size(); ++n)
        bitmaps[n].reference = entryName(EntryKind::bitmap, topicGuid, ownerGuid, n, bitmaps[n].reference);
}

// The names giveEntryNames changes, given back once the container is
// written: the entries carry the names of the save, the open topics keep
// theirs.
class NamesAsTheyWere {
public:
    explicit NamesAsTheyWere(CommentFile& file)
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
    ~NamesAsTheyWere()
    {
        for (auto& [bitmap, name] : m_bitmaps)
            bitmap->reference.swap(name);
        for (auto& [reference, name] : m_documents)
            reference->InternalName.swap(name);
    }
    NamesAsTheyWere(const NamesAsTheyWere&) = delete;
    NamesAsTheyWere& operator=(const NamesAsTheyWere&) = delete;

private:
    std::vector<std::pair<Bitmap*, std::wstring>> m_bitmaps;
    std::vector<std::pair<DocumentReference*, std::wstring>> m_documents;
};

// Every bitmap and internal document of the open topics gets the name the
// container writes it under. Bitmaps are named after their topic, their
// view (or the topic or comment that holds them) and their position, so two
// of them never share an entry whatever names a file gave them. A document
// keeps its name when it is a plain path that takes none of ours and no
// other document's; otherwise it moves into a folder of its own.
void giveEntryNames(CommentFile& file)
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
    DocumentEntries documents;
    forEachDocument(file, [&](DocumentReference& reference) {
        if (reference.hasInternalDocument())
            reference.InternalName =
                documents.nameFor(reference.InternalName, documentSource(reference));
    });
}

// A comment's pictures go with its viewpoint, which the topic keeps whole;
// only a viewpoint the topic does not keep has them under the comment's
// names, the edited one only when it differs from the unedited one.
void writeCommentPictures(VLFWriter& writer, const Topic& topic, const Comment& comment,
                          const std::set<::Guid>& shared)
{
    const Viewpoint* viewpoint = comment.viewpoint();
    if (!viewpoint || topic.viewpointByGuid(viewpoint->Guid) == viewpoint)
        return;
    const vcl::MemoryStream* unedited =
        viewpoint->OriginalSnapshot ? viewpoint->OriginalSnapshot.get() : viewpoint->Snapshot.get();
    if (unedited)
        writeWholeEntry(writer, commentEntryName(EntryKind::commentPicture, topic, comment, shared), *unedited);
    if (viewpoint->Snapshot && viewpoint->Snapshot.get() != unedited)
        writeWholeEntry(writer, commentEntryName(EntryKind::commentEditedPicture, topic, comment, shared),
                        *viewpoint->Snapshot);
}

// A name that no document of the file takes and no entry was written under.
std::wstring unwrittenDocumentName(const std::wstring& name, const std::set<std::wstring>& taken,
                                   const NamingWriter& writer)
{
    for (size_t index = 1;; ++index) {
        const std::wstring free = entryName(EntryKind::document, std::wstring(), std::wstring(), index, name);
        if (!taken.count(foldedEntryName(free)) && !writer.written(free))
            return free;
    }
}

// Every internal document once, however many topics and comments share it.
// One that cannot be copied costs itself alone, told in `report`; one cut
// short after its entry opened is named in comments.xml under a name no
// entry has, so that the part written is never read as the document.
void writeDocuments(NamingWriter& writer, CommentFile& file, ImportReport& report)
{
    std::set<std::wstring> taken;
    forEachDocument(file, [&](DocumentReference& reference) {
        if (reference.hasInternalDocument())
            taken.insert(foldedEntryName(reference.InternalName));
    });
    std::map<std::wstring, std::wstring> cutShort; // folded name -> the name comments.xml gives it
    forEachDocument(file, [&](DocumentReference& reference) {
        if (!reference.hasInternalDocument())
            return;
        const std::wstring folded = foldedEntryName(reference.InternalName);
        if (const auto cut = cutShort.find(folded); cut != cutShort.end()) {
            reference.InternalName = cut->second;
            return;
        }
        if (writer.written(reference.InternalName) ||
            writeDocumentEntry(writer, reference, reference.InternalName, report) ||
            !writer.written(reference.InternalName))
            return;
        const std::wstring free = unwrittenDocumentName(reference.InternalName, taken, writer);
        taken.insert(foldedEntryName(free));
        cutShort.emplace(folded, free);
        reference.InternalName = free;
    });
}

// Bytes of an unread topic are written back under the name they were read
// from, as long as it stays inside the container and is not comments.xml.
bool mayKeepEntry(const std::wstring& name)
{
    return safeExtractionPath(std::wstring(), name).has_value() &&
           foldedEntryName(name) != foldedEntryName(kCommentsEntry);
}

} // namespace

// --- writing ------------------------------------------------------------------------

void writeCommentsXml(CommentFile* file, ContainerHost& plugin, vcl::MemoryStream& stream)
{
    xml::Document document;
    xml::Node root = document.addRoot(L"REMARKON");
    root.setAttribute(L"Version", std::to_wstring(plugin.containerVersion()));
    root.setAttribute(L"PluginVersion", plugin.pluginVersionText());
    if (file)
        file->writeCommentsBody(document);
    const std::string bytes = document.save();
    stream.write(bytes.data(), bytes.size());
}

bool writeCommentsContainer(VLFWriter& target, CommentFile& file, ContainerHost& plugin, ImportReport& report)
{
    CommentFile* const commentFile = &file;
    const HostHandle handle = plugin.host();
    NamingWriter writer(target);
    std::vector<uint8_t> userView;
    try {
        const NamesAsTheyWere names(*commentFile);
        giveEntryNames(*commentFile);
        const std::set<::Guid> shared = sharedGuids(*commentFile);
        plugin.getViewState(userView);
        const size_t count = static_cast<size_t>(std::max(commentFile->topicCount(), 0));
        for (size_t i = 0; i < count; ++i) {
            Topic* topic = commentFile->topicAt(i);
            // A main viewpoint's picture is stored with the viewpoint.
            if (const vcl::MemoryStream* snapshot = topic->snapshot(); snapshot && !topic->viewpoint())
                writeWholeEntry(writer, entryName(EntryKind::topicSnapshot, topic->Guid), *snapshot);

            const std::vector<uint8_t>* state = commentFile->viewStateBytes(topic);
            // Made here from the main viewpoint: a comment that shows the same
            // viewpoint would make the very same bytes again.
            const Viewpoint* madeFrom = nullptr;
            if (!state || state->empty()) {
                plugin.makeTopicViewState(*topic);
                state = commentFile->viewStateBytes(topic);
                if (state && !state->empty())
                    madeFrom = topic->viewpoint();
            }
            if (state && !state->empty())
                writeWholeEntry(writer, entryName(EntryKind::topicViewState, topic->Guid), state->data(),
                                state->size());
            commentFile->snapshotWritten(topic->snapshot());

            for (const auto& comment : topic->comments) {
                writeCommentPictures(writer, *topic, *comment, shared);
                if (!comment->viewStateBytes) {
                    if (madeFrom && comment->viewpoint() == madeFrom)
                        comment->viewStateBytes = commentFile->sharedViewStateBytes(topic);
                    else
                        plugin.makeCommentViewState(*comment);
                }
                if (const std::vector<uint8_t>* bytes = comment->viewStateBytes.get())
                    writeWholeEntry(writer, commentEntryName(EntryKind::commentViewState, *topic, *comment, shared),
                                    bytes->data(), bytes->size());
            }
            writeViewpointEntries(writer, *topic);
        }

        // Each bitmap has a name of its own now; a bitmap without a picture
        // gets no entry.
        const auto writeBitmaps = [&](std::vector<Bitmap>& bitmaps) {
            for (const Bitmap& bitmap : bitmaps)
                if (bitmap.image.size() > 0 && !writer.written(bitmap.reference))
                    writeWholeEntry(writer, bitmap.reference, bitmap.image);
        };
        for (size_t i = 0; i < count; ++i)
            for (const auto& comment : commentFile->topicAt(i)->comments)
                writeBitmaps(comment->bitmaps());
        for (size_t i = 0; i < count; ++i)
            writeBitmaps(commentFile->topicAt(i)->bitmaps());
        // Those of the viewpoints that neither the topic nor a comment shows.
        for (size_t i = 0; i < count; ++i)
            for (const auto& entry : commentFile->topicAt(i)->viewpoints())
                writeBitmaps(entry.second->bitmaps());

        writeDocuments(writer, *commentFile, report);

        // What the topics that did not read had, unless a read topic now
        // writes an entry of that name; never in the place of comments.xml.
        for (const auto& [name, bytes] : commentFile->unreadTopicEntries)
            if (!writer.written(name) && mayKeepEntry(name))
                writeWholeEntry(writer, name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

        // Last: a save that fails before this point leaves no comments.xml
        // that names entries which were never written.
        vcl::MemoryStream xmlStream;
        writeCommentsXml(commentFile, plugin, xmlStream);
        writeWholeEntry(writer, kCommentsEntry, xmlStream);
    } catch (...) {
        // The view the user had comes back even when the save did not.
        plugin.setViewState(userView);
        HostApi::invalidate(handle);
        return false;
    }
    if (HostApi::get_loaded_ifc_files_count(handle) > 0)
        plugin.setViewState(userView);
    HostApi::invalidate(handle);
    return true;
}

namespace {

// Stored bytes into an entry of a writer that takes no stored entries (the
// host's project): inflated in steps, whatever their size, and checked
// against the size and checksum they were stored with. Bytes that do not
// check are the document's fault; a writer's failed step raises.
void writeInflated(VLFWriter& writer, const std::wstring& name, const Zip_Raw_Entry& entry)
{
    throwIfFalse(writer.open(name.c_str()));
    const InflateOutcome outcome = inflateRaw(entry, [&](const uint8_t* data, size_t size) {
        throwIfFalse(writer.write(data, static_cast<int32_t>(size)));
        return true;
    });
    if (outcome != InflateOutcome::whole)
        throw DocumentNotCopied("stored entry");
}

// Opens a document for copying. Others may go on reading and writing it: a
// document open in the program that edits it is copied as it stands on disk.
HANDLE openForCopy(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Reads the next `size` bytes of the file; a file cut short or locked on the
// way is the document's fault.
void readChunk(HANDLE file, uint8_t* buffer, DWORD size)
{
    DWORD got = 0;
    if (size > 0 && (!ReadFile(file, buffer, size, &got, nullptr) || got != size))
        throw DocumentNotCopied("ReadFile");
}

// Copies the open file into one entry. The first chunk, the whole file when
// it fits, is read before the entry opens, so a document that does not read
// leaves no entry behind; a writer's failed step raises.
void copyIntoEntry(VLFWriter& writer, HANDLE file, const std::wstring& entryName)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0)
        throw DocumentNotCopied("GetFileSize");
    uint64_t left = static_cast<uint64_t>(size.QuadPart);

    size_t capacity = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(left, 1), kDocumentBuffer));
    std::vector<uint8_t> buffer;
    for (;;) {
        try {
            buffer.resize(capacity);
            break;
        } catch (const std::bad_alloc&) {
            if (capacity == 1)
                throw DocumentNotCopied("no room");
            capacity /= 2;
        }
    }

    DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(left, capacity));
    readChunk(file, buffer.data(), chunk);
    throwIfFalse(writer.open(entryName.c_str()));
    for (;;) {
        throwIfFalse(writer.write(buffer.data(), static_cast<int32_t>(chunk)));
        left -= chunk;
        if (left == 0)
            break;
        chunk = static_cast<DWORD>(std::min<uint64_t>(left, capacity));
        readChunk(file, buffer.data(), chunk);
    }
}

} // namespace

void copyFileIntoEntry(VLFWriter& writer, const std::wstring& path, const std::wstring& entryName)
{
    FileHandle file(openForCopy(path));
    if (!file.valid())
        throw std::runtime_error("CreateFile");
    copyIntoEntry(writer, file.get(), entryName);
}

std::wstring documentSource(const DocumentReference& reference)
{
    if (!reference.LocalPath.empty())
        return L"file " + foldedEntryName(reference.LocalPath);
    if (reference.KeptBytes)
        return L"bytes " + std::to_wstring(reinterpret_cast<uintptr_t>(reference.KeptBytes.get()));
    if (reference.KeptStored)
        return L"stored " + std::to_wstring(reinterpret_cast<uintptr_t>(reference.KeptStored.get()));
    return L"none " + reference.InternalName;
}

namespace {

// Writes the document from its file, else from the bytes kept for it; false
// when there is neither.
bool writeDocumentBytes(VLFWriter& writer, const DocumentReference& reference, const std::wstring& entryName)
{
    if (!reference.LocalPath.empty()) {
        FileHandle file(openForCopy(reference.LocalPath));
        if (file.valid()) {
            copyIntoEntry(writer, file.get(), entryName);
            return true;
        }
    }
    // One that could not be extracted from the container it was read from,
    // or whose file is gone or held by another program: the bytes kept for it.
    if (reference.KeptBytes) {
        writeWholeEntry(writer, entryName, reference.KeptBytes->data(), reference.KeptBytes->size());
        return true;
    }
    if (reference.KeptStored) {
        if (!writer.writeStored(entryName.c_str(), *reference.KeptStored))
            writeInflated(writer, entryName, *reference.KeptStored);
        return true;
    }
    return false;
}

} // namespace

bool writeDocumentEntry(VLFWriter& writer, const DocumentReference& reference, const std::wstring& entryName,
                        ImportReport& report)
{
    if (entryName.empty())
        return false;
    const std::wstring& named = reference.LocalPath.empty() ? entryName : reference.LocalPath;
    try {
        if (writeDocumentBytes(writer, reference, entryName))
            return true;
    } catch (const DocumentNotCopied&) {
        report.add(ImportReport::unreadableFile, named);
        return false;
    } catch (const std::bad_alloc&) {
        report.add(ImportReport::unreadableFile, named);
        return false;
    }
    // A document that was never extracted was told when it was read.
    if (!reference.LocalPath.empty()) {
        const bool there = GetFileAttributesW(reference.LocalPath.c_str()) != INVALID_FILE_ATTRIBUTES;
        report.add(there ? ImportReport::unreadableFile : ImportReport::missingFile, reference.LocalPath);
    }
    return false;
}

// --- reading ------------------------------------------------------------------------

namespace {

// Whether the container holds entries that only we write (pictures, view
// states, views): without its comments.xml it is a container that did not
// read, not an empty one.
bool hasOwnEntries(VLFReader& reader)
{
    std::vector<std::wstring> names;
    if (const auto* project = dynamic_cast<const PluginVLFReader*>(&reader)) {
        project->listEntries(names);
    } else if (Zip_File* archive = archiveOf(reader)) {
        const std::wstring prefix = foldedEntryName(kOwnFolder);
        for (bool more = archive->first(); more; more = archive->next()) {
            const std::wstring name = utf8ToWide(archive->currentName());
            if (foldedEntryName(name).compare(0, prefix.size(), prefix) == 0)
                names.push_back(name.substr(prefix.size()));
        }
    }
    return std::any_of(names.begin(), names.end(), [](const std::wstring& name) { return isReservedEntryName(name); });
}

// The documents of one topic and its comments, extracted out of the archive
// the reader has open, so that they count against what it may inflate; a
// project's reader has none, and the file is opened once, at the first
// internal document. What does not extract goes to the report it is given.
class DocumentExtractor {
public:
    DocumentExtractor(VLFReader& reader, const std::wstring& archivePath, const std::wstring& folder)
        : m_archive(archiveOf(reader)), m_archivePath(archivePath), m_folder(folder)
    {
    }

    void extract(Topic& topic, ImportReport& report)
    {
        if (m_folder.empty())
            return;
        for (const auto& comment : topic.comments)
            for (DocumentReference& reference : comment->DocumentReferences)
                extract(reference, report);
        for (DocumentReference& reference : topic.DocumentReferences)
            extract(reference, report);
    }

private:
    void extract(DocumentReference& reference, ImportReport& report)
    {
        if (!reference.hasInternalDocument())
            return;
        if (!m_archive) {
            m_opened = std::make_unique<Zip_File>(m_archivePath);
            m_archive = m_opened.get();
        }
        const std::wstring entry = kOwnFolder + reference.InternalName;
        // A document the archive may not inflate whole (our own container
        // holds text and models that shrink far more than the budget allows
        // for) is not inflated: its stored bytes are kept and written back
        // as they were.
        if (m_archive->locateFile(wideToUtf8(entry).c_str()) && overBudget()) {
            const Kept kept = keepStored(reference);
            if (kept == Kept::damaged)
                report.add(ImportReport::unreadableFile, entry);
            if (kept != Kept::noRoom)
                return;
        }
        extractDocument(reference, *m_archive, m_folder, entry, &report);
        // One whose size was declared smaller than it inflates to, refused
        // on the way: kept as stored as well, unless its bytes do not check
        // (the refusal said so already).
        if (reference.LocalPath.empty() && !reference.KeptBytes && m_archive->refusal() != Zip_File::Refusal::none &&
            m_archive->locateFile(wideToUtf8(entry).c_str()))
            keepStored(reference);
    }

    bool overBudget() const
    {
        return m_archive->currentFullSize() > m_archive->inflateBudget() ||
               m_archive->currentFullSize() > Zip_File::largestEntry;
    }

    enum class Kept { kept, damaged, noRoom };

    // The stored bytes are checked now, once: a save then writes them as
    // they are, and bytes that do not inflate to what they declare are told
    // here instead of failing every save.
    Kept keepStored(DocumentReference& reference)
    {
        try {
            auto stored = std::make_shared<Zip_Raw_Entry>();
            if (!m_archive->readCurrentRaw(*stored))
                return Kept::noRoom;
            if (inflateRaw(*stored, [](const uint8_t*, size_t) { return true; }) != InflateOutcome::whole)
                return Kept::damaged;
            reference.KeptStored = std::move(stored);
            return Kept::kept;
        } catch (const std::bad_alloc&) {
            return Kept::noRoom;
        }
    }

    Zip_File* m_archive;
    std::unique_ptr<Zip_File> m_opened;
    std::wstring m_archivePath;
    std::wstring m_folder;
};

// Reads the pictures, view states and views of one topic and its comments.
void readTopicEntries(ContainerHost& plugin, CommentFile& file, EntryReader& entries, Topic& topic,
                      const std::vector<uint8_t>& userView, const std::set<::Guid>& shared,
                      ModelObjects& objects)
{
    std::string bytes;
    const std::wstring listedMain = topic.listedMainViewpoint;
    restoreViewpoints(entries, topic, plugin.host());
    // A view kept whole takes nothing from the pictures beside it; its view
    // state still brings the user's exact view back.
    const bool wholeMain = topic.viewpoint() != nullptr;
    if (!wholeMain && readTopicPicture(entries, topic, listedMain, bytes))
        file.setSnapshot(&topic, streamOf(bytes));
    if (readOurEntry(entries, EntryKind::topicViewState, topic.Guid, std::wstring(), bytes) && !bytes.empty())
        file.setViewStateBytes(&topic, bytesOf(bytes));
    if (!wholeMain)
        readBitmapPictures(entries, topic.bitmaps());

    for (const auto& comment : topic.comments) {
        if (comment->viewpoint()) {
            if (readCommentViewState(entries, topic, *comment, shared, bytes))
                comment->viewStateBytes = sameOr(file.sharedViewStateBytes(&topic), bytes);
            continue;
        }
        const std::vector<Line> ownLines = comment->lines();
        const std::vector<Bitmap> ownBitmaps = comment->bitmaps();
        if (readCommentPicture(entries, topic, *comment, shared, bytes)) {
            auto made = std::make_unique<Viewpoint>(streamOf(bytes), plugin.host(), FileFormat::comments_2);
            if (comment->setViewpoint(made.get(), topic)) {
                made.release(); // the topic's map owns it now
                giveOwnViewsTo(*comment, topic.Guid, ownLines, ownBitmaps);
            }
        }
        if (Viewpoint* viewpoint = comment->viewpoint())
            if (readCommentEditedPicture(entries, topic, *comment, shared, bytes))
                takeEditedPicture(*viewpoint, streamOf(bytes));
        if (readCommentViewState(entries, topic, *comment, shared, bytes)) {
            comment->viewStateBytes = sameOr(file.sharedViewStateBytes(&topic), bytes);
            plugin.setViewState(userView);
            const bool hadViewpoint = comment->viewpoint() != nullptr;
            plugin.makeCommentViewpointFromViewState(topic, *comment, objects);
            if (!hadViewpoint)
                giveOwnViewsTo(*comment, topic.Guid, ownLines, ownBitmaps);
        }
        readBitmapPictures(entries, comment->bitmaps());
    }
}

} // namespace

void readCommentsXml(CommentFile* file, ContainerHost& plugin, vcl::MemoryStream& stream, ImportReport& report)
{
    const xml::Document document = xml::Document::parse(stream.data(), stream.bytes().size());
    // Containers from version 2 on write ISO dates and '.' numbers.
    ReadOptions options;
    if (const std::optional<std::wstring> text = document.root().attribute(L"Version")) {
        const int32_t version = versionNumber(*text);
        if (version >= 2) {
            options.datesAsIso8601 = true;
            options.tooltipNumbersAsText = true;
        }
        if (version > plugin.containerVersion())
            throw NewerContainerVersion();
    }
    if (file)
        file->readCommentsBody(document, options, report);
}

bool readCommentsContainer(VLFReader& reader, CommentFile& file, ContainerHost& plugin,
                           const std::wstring& archivePath, ImportReport& report, ContainerFault& fault)
{
    fault = ContainerFault();
    CommentFile* const commentFile = &file;
    const HostHandle handle = plugin.host();
    const std::wstring xmlName = std::wstring(kOwnFolder) + kCommentsEntry;
    const auto fail = [&](const char* key, const std::wstring& arg1, const std::wstring& arg2) {
        fault.key = key;
        fault.arg1 = arg1;
        fault.arg2 = arg2;
        return false;
    };
    std::string bytes;
    if (!reader.open(kCommentsEntry))
        return !hasOwnEntries(reader) || fail("message.ReadFileError", xmlName, archivePath);
    try {
        if (!readCurrentEntry(reader, bytes))
            return fail("message.ReadFileError", xmlName, archivePath);
        vcl::MemoryStream stream(bytes.data(), bytes.size());
        bytes.clear();
        readCommentsXml(commentFile, plugin, stream, report);
    } catch (const NewerContainerVersion&) {
        return fail("message.InvalidVersion", std::wstring(), std::wstring());
    } catch (...) {
        return fail("message.ReadFileError", xmlName, archivePath);
    }
    commentFile->fileFormat = FileFormat::comments_2;

    ModelObjects modelObjects(handle);
    EntryReader entries(reader, report);
    std::vector<uint8_t> userView;
    try {
        if (HostApi::get_loaded_ifc_files_count(handle) > 0)
            plugin.getViewState(userView);
        keepUnreadTopicEntries(entries, *commentFile);
        DocumentExtractor documents(reader, archivePath, commentFile->workingFolder);
        const std::set<::Guid> shared = sharedGuids(*commentFile);
        const size_t count = static_cast<size_t>(std::max(commentFile->topicCount(), 0));
        for (size_t i = 0; i < count; ++i) {
            Topic& topic = *commentFile->topicAt(i);
            readTopicEntries(plugin, file, entries, topic, userView, shared, modelObjects);
            documents.extract(topic, report);
        }
    } catch (...) {
        // Half a container is not the container: nothing of it is taken.
        plugin.setViewState(userView);
        HostApi::invalidate(handle);
        return fail("message.ReadFileError", kOwnFolder + entries.last(), archivePath);
    }
    plugin.setViewState(userView);
    HostApi::invalidate(handle);
    return true;
}

