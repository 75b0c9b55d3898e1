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
//
// This unit walks the topics; the entries' names and placement, the
// documents, comments.xml itself and the entries of topics that did not read
// each have a unit of their own.
#include "storage/Own_container.h"
#include "storage/Storage_host.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "platform/xml/Xml_document.h"
#include "storage/Container_documents.h"
#include "storage/Container_entries.h"
#include "storage/Entry_writer.h"
#include "storage/Unread_topic_entries.h"
#include "storage/Vlf.h"

#include <algorithm>
#include <memory>
#include <set>

const wchar_t ownContainerFolder[] = L"remarkon\\";

using namespace own_container;

namespace {

// Kept entries are read straight into the block that keeps them and handed
// over whole: a read of many topics copies none of them, and frees nothing
// between the blocks it keeps.
std::unique_ptr<vcl::MemoryStream> streamOf(std::vector<uint8_t>& bytes)
{
    return std::make_unique<vcl::MemoryStream>(std::move(bytes));
}

std::shared_ptr<const std::vector<uint8_t>> bytesOf(std::vector<uint8_t>& bytes)
{
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

// A comment that shows its topic's view mostly stores the very same view
// state: it then shares the topic's bytes instead of holding a second copy.
// Read into the reader's scratch buffer, the bytes are copied only when they
// are kept, into a block of exactly their size.
std::shared_ptr<const std::vector<uint8_t>> sameOr(std::shared_ptr<const std::vector<uint8_t>> kept,
                                                   const std::vector<uint8_t>& read)
{
    if (kept && *kept == read)
        return kept;
    return std::make_shared<const std::vector<uint8_t>>(read);
}

void readBitmapPictures(EntryReader& entries, std::vector<Bitmap>& bitmaps)
{
    std::vector<uint8_t> bytes;
    for (Bitmap& bitmap : bitmaps) {
        if (bitmap.reference.empty() || !entries.read(bitmap.reference, bytes))
            continue;
        bitmap.setImage(vcl::MemoryStream(std::move(bytes)));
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

void writeViewpointEntries(VLFWriter& writer, const Topic& topic)
{
    for (const auto& [guid, viewpoint] : topic.viewpoints()) {
        // As stored: no recomputation against whatever model is loaded now.
        const std::string bytes = viewpoint->writeVisualization(FileFormat(FileFormat::bcf_2_1), false).save();
        writeEntry(writer, viewpointEntryName(topic, guid), reinterpret_cast<const uint8_t*>(bytes.data()),
                        bytes.size());
        if (viewpoint->Snapshot)
            writeEntry(writer, snapshotEntryName(topic, guid), *viewpoint->Snapshot);
        if (viewpoint->OriginalSnapshot)
            writeEntry(writer, originalSnapshotEntryName(topic, guid), *viewpoint->OriginalSnapshot);
    }
}

// One listed viewpoint from its entries; null when its visualization is
// missing (told) or unreadable.
std::unique_ptr<Viewpoint> readWholeViewpoint(EntryReader& entries, const Topic& topic,
                                              const Topic::ListedViewpoint& listed, ::HostHandle host)
{
    std::vector<uint8_t>& text = entries.scratch();
    if (!readOurEntry(entries, EntryKind::viewFile, topic.Guid, listed.guid, text)) {
        // Told, not dropped in silence.
        entries.report().add(ImportReport::missingFile, viewpointEntryName(topic, listed.guid));
        return nullptr;
    }
    auto viewpoint = std::make_unique<Viewpoint>(listed.guid, host, FileFormat::comments_2);
    try {
        viewpoint->readVisualization(xml::Document::parse(text.data(), text.size()), FileFormat(FileFormat::bcf_2_1));
    } catch (...) {
        entries.markBroken(viewpointEntryName(topic, listed.guid));
        return nullptr;
    }
    viewpoint->BimcollabView = listed.bimcollabView;
    if (listed.fieldOfView && viewpoint->Camera.fieldOfView != 0)
        viewpoint->Camera.fieldOfView = *listed.fieldOfView;
    viewpoint->generateViewpointFileName();
    std::vector<uint8_t> bytes;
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
bool readTopicPicture(EntryReader& entries, const Topic& topic, const std::wstring& mainGuid,
                      std::vector<uint8_t>& bytes)
{
    return readOurEntry(entries, EntryKind::topicSnapshot, topic.Guid, std::wstring(), bytes) ||
           (!mainGuid.empty() && readOurEntry(entries, EntryKind::viewSnapshot, topic.Guid, mainGuid, bytes));
}

// The unedited picture, else the current one.
bool readCommentPicture(EntryReader& entries, const Topic& topic, const Comment& comment,
                        const std::set<::Guid>& shared, std::vector<uint8_t>& bytes)
{
    if (readCommentEntry(entries, EntryKind::commentPicture, topic, comment, shared, bytes))
        return true;
    const std::wstring& view = comment.ViewpointGuid;
    return !view.empty() && (readOurEntry(entries, EntryKind::viewOriginalSnapshot, topic.Guid, view, bytes) ||
                             readOurEntry(entries, EntryKind::viewSnapshot, topic.Guid, view, bytes));
}

bool readCommentViewState(EntryReader& entries, const Topic& topic, const Comment& comment,
                          const std::set<::Guid>& shared, std::vector<uint8_t>& bytes)
{
    return readCommentEntry(entries, EntryKind::commentViewState, topic, comment, shared, bytes) && !bytes.empty();
}

bool readCommentEditedPicture(EntryReader& entries, const Topic& topic, const Comment& comment,
                              const std::set<::Guid>& shared, std::vector<uint8_t>& bytes)
{
    return readCommentEntry(entries, EntryKind::commentEditedPicture, topic, comment, shared, bytes) ||
           (!comment.ViewpointGuid.empty() &&
            readOurEntry(entries, EntryKind::viewSnapshot, topic.Guid, comment.ViewpointGuid, bytes));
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
        writeEntry(writer, commentEntryName(EntryKind::commentPicture, topic, comment, shared), *unedited);
    if (viewpoint->Snapshot && viewpoint->Snapshot.get() != unedited)
        writeEntry(writer, commentEntryName(EntryKind::commentEditedPicture, topic, comment, shared),
                        *viewpoint->Snapshot);
}

} // namespace

// --- writing ------------------------------------------------------------------------

bool writeCommentsContainer(VLFWriter& target, CommentFile& file, StorageHost& plugin, ImportReport& report)
{
    CommentFile* const commentFile = &file;
    const HostHandle handle = plugin.hostHandle();
    NamingWriter writer(target);
    std::vector<uint8_t> userView;
    try {
        const NamesAsTheyWere names(*commentFile);
        // The save's one record of its documents: named, then written, by entry.
        DocumentEntries documents;
        giveEntryNames(*commentFile, documents);
        const std::set<::Guid> shared = sharedGuids(*commentFile);
        plugin.getViewState(userView);
        const size_t count = static_cast<size_t>(std::max(commentFile->topicCount(), 0));
        for (size_t i = 0; i < count; ++i) {
            Topic* topic = commentFile->topicAt(i);
            // A main viewpoint's picture is stored with the viewpoint.
            if (const vcl::MemoryStream* snapshot = topic->snapshot(); snapshot && !topic->viewpoint())
                writeEntry(writer, entryName(EntryKind::topicSnapshot, topic->Guid), *snapshot);

            const std::vector<uint8_t>* state = commentFile->viewStateBytes(topic);
            // Made here from the main viewpoint: a comment that shows the same
            // viewpoint would make the very same bytes again.
            const Viewpoint* madeFrom = nullptr;
            if (!state || state->empty()) {
                plugin.makeTopicViewState(topic);
                state = commentFile->viewStateBytes(topic);
                if (state && !state->empty())
                    madeFrom = topic->viewpoint();
            }
            if (state && !state->empty())
                writeEntry(writer, entryName(EntryKind::topicViewState, topic->Guid), state->data(),
                                state->size());
            commentFile->snapshotWritten(topic->snapshot());

            for (const auto& comment : topic->comments) {
                writeCommentPictures(writer, *topic, *comment, shared);
                if (!comment->viewStateBytes) {
                    if (madeFrom && comment->viewpoint() == madeFrom)
                        comment->viewStateBytes = commentFile->sharedViewStateBytes(topic);
                    else
                        plugin.makeCommentViewState(comment.get());
                }
                if (const std::vector<uint8_t>* bytes = comment->viewStateBytes.get())
                    writeEntry(writer, commentEntryName(EntryKind::commentViewState, *topic, *comment, shared),
                                    bytes->data(), bytes->size());
            }
            writeViewpointEntries(writer, *topic);
        }

        // Each bitmap has a name of its own now; a bitmap without a picture
        // gets no entry.
        const auto writeBitmaps = [&](std::vector<Bitmap>& bitmaps) {
            for (const Bitmap& bitmap : bitmaps)
                if (bitmap.image.size() > 0 && !writer.written(bitmap.reference))
                    writeEntry(writer, bitmap.reference, bitmap.image);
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

        writeDocuments(writer, *commentFile, documents, report);

        // What the topics that did not read had, unless a read topic now
        // writes an entry of that name; never in the place of comments.xml.
        for (const auto& [name, bytes] : commentFile->unreadTopicEntries)
            if (!writer.written(name) && mayKeepEntry(name))
                writeEntry(writer, name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

        // Last: a save that fails before this point leaves no comments.xml
        // that names entries which were never written.
        vcl::MemoryStream xmlStream;
        writeCommentsXml(commentFile, plugin, xmlStream);
        writeEntry(writer, kCommentsEntry, xmlStream);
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

// --- reading ------------------------------------------------------------------------

namespace {

// Reads the pictures, view states and views of one topic and its comments.
void readTopicEntries(StorageHost& plugin, CommentFile& file, EntryReader& entries, Topic& topic,
                      const std::vector<uint8_t>& userView, const std::set<::Guid>& shared,
                      ModelObjects& objects)
{
    std::vector<uint8_t> bytes;
    const std::wstring listedMain = topic.listedMainViewpoint;
    restoreViewpoints(entries, topic, plugin.hostHandle());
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
        std::vector<uint8_t>& state = entries.scratch();
        if (comment->viewpoint()) {
            if (readCommentViewState(entries, topic, *comment, shared, state))
                comment->viewStateBytes = sameOr(file.sharedViewStateBytes(&topic), state);
            continue;
        }
        const std::vector<Line> ownLines = comment->lines();
        const std::vector<Bitmap> ownBitmaps = comment->bitmaps();
        if (readCommentPicture(entries, topic, *comment, shared, bytes)) {
            auto made = std::make_unique<Viewpoint>(streamOf(bytes), plugin.hostHandle(), FileFormat::comments_2);
            if (comment->setViewpoint(made.get(), topic)) {
                made.release(); // the topic's map owns it now
                giveOwnViewsTo(*comment, topic.Guid, ownLines, ownBitmaps);
            }
        }
        if (Viewpoint* viewpoint = comment->viewpoint())
            if (readCommentEditedPicture(entries, topic, *comment, shared, bytes))
                takeEditedPicture(*viewpoint, streamOf(bytes));
        if (readCommentViewState(entries, topic, *comment, shared, state)) {
            comment->viewStateBytes = sameOr(file.sharedViewStateBytes(&topic), state);
            plugin.setViewState(userView);
            const bool hadViewpoint = comment->viewpoint() != nullptr;
            plugin.makeCommentViewpointFromViewState(&topic, comment.get(), false, &objects);
            if (!hadViewpoint)
                giveOwnViewsTo(*comment, topic.Guid, ownLines, ownBitmaps);
        }
        readBitmapPictures(entries, comment->bitmaps());
    }
}

} // namespace

bool readCommentsContainer(VLFReader& reader, CommentFile& file, StorageHost& plugin,
                           const std::wstring& archivePath, ImportReport& report, ContainerFault& fault)
{
    fault = ContainerFault();
    CommentFile* const commentFile = &file;
    const HostHandle handle = plugin.hostHandle();
    const std::wstring xmlName = std::wstring(ownContainerFolder) + kCommentsEntry;
    const auto fail = [&](const char* key, const std::wstring& arg1, const std::wstring& arg2) {
        fault.key = key;
        fault.arg1 = arg1;
        fault.arg2 = arg2;
        return false;
    };
    std::vector<uint8_t> bytes;
    if (!reader.open(kCommentsEntry))
        return !hasOwnEntries(reader) || fail("message.ReadFileError", xmlName, archivePath);
    try {
        if (!readCurrentEntry(reader, bytes))
            return fail("message.ReadFileError", xmlName, archivePath);
        vcl::MemoryStream stream(std::move(bytes));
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
        return fail("message.ReadFileError", ownContainerFolder + entries.last(), archivePath);
    }
    plugin.setViewState(userView);
    HostApi::invalidate(handle);
    return true;
}
