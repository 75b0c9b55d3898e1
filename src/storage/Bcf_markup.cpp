// One topic of a BCF archive back into the model: its markup, comments,
// views, pictures and documents.
#include "storage/Bcf.h"
#include "storage/Bcf_shared.h"
#include "storage/Document_extraction.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "framework/Ks_plugin_base.h"
#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "platform/png/Png_image.h"
#include "storage/Bcf3.h"
#include "storage/Entry_names.h"
#include "storage/Viewpoint_file.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>

using namespace bcf;

std::unique_ptr<vcl::MemoryStream> readPictureEntry(VLFReader& reader, const std::wstring& name, bool reportMissing,
                                                     ImportReport* report)
{
    if (!reader.open(name.c_str())) {
        if (reportMissing)
            addProblem(report, ImportReport::missingFile, name);
        return nullptr;
    }
    // There but not read: past what the archive may inflate, or damaged
    // (its checksum, its data).
    std::vector<uint8_t> bytes;
    if (!readCurrentEntry(reader, bytes)) {
        addProblem(report, sizeRefused(reader) ? ImportReport::tooLarge : ImportReport::unreadableFile, name);
        return nullptr;
    }
    auto picture = std::make_unique<vcl::MemoryStream>(std::move(bytes));
    // Only what claims to be a PNG is checked: other pictures travel as they are.
    const png::PngFault fault = png::checkPng(picture->data(), picture->bytes().size(), false);
    if (fault != png::PngFault::none && fault != png::PngFault::notPng) {
        addProblem(report, ImportReport::unreadableFile, name);
        return nullptr;
    }
    return picture;
}

void readViewpointBitmaps(VLFReader& reader, Viewpoint& viewpoint, const std::wstring& folder, ImportReport* report)
{
    for (Bitmap& bitmap : viewpoint.bitmaps()) {
        // Other tools name the picture relative to the topic's folder, this
        // plugin from the archive's root.
        std::unique_ptr<vcl::MemoryStream> picture = readPictureEntry(reader, bitmap.reference, folder.empty(), report);
        if (!picture && !folder.empty())
            picture = readPictureEntry(reader, folder + L"/" + bitmap.reference, true, report);
        if (picture)
            bitmap.setImage(*picture);
    }
}

namespace {

// A visualization file of the archive into the viewpoint; a 3.0 one (when
// `newer` collects what 3.0 has beyond 2.1) is rewritten first. False when
// the archive has no such entry; raises when it is there but does not read
// (refused for its size, damaged, no visualization).
bool readVisualizationEntry(FileVLFReader& reader, const std::wstring& name, Viewpoint& viewpoint,
                            std::set<std::wstring>* newer)
{
    if (!newer)
        return readViewpointFile(reader, name, viewpoint, reader.format());
    if (!reader.open(name.c_str()))
        return false;
    viewpoint.readVisualization(visualizationAs21(parseCurrentEntry(reader), *newer), reader.format());
    return true;
}

enum class ViewFile { read, absent, unreadable };

// The view's visualization file, told as missing, refused or unreadable
// under its own name when it does not read; the rest of the view is read
// either way.
ViewFile readViewVisualization(FileVLFReader& reader, const std::wstring& name, Viewpoint& viewpoint,
                               std::set<std::wstring>* newer, ImportReport* report)
{
    try {
        if (readVisualizationEntry(reader, name, viewpoint, newer))
            return ViewFile::read;
        addProblem(report, ImportReport::missingFile, name);
        return ViewFile::absent;
    } catch (...) {
        addProblem(report, sizeRefused(reader) ? ImportReport::tooLarge : ImportReport::unreadableFile, name);
        return ViewFile::unreadable;
    }
}

} // namespace

void readMarkupViewpoints(const xml::Node& element, const std::wstring& folder, Topic& topic, FileVLFReader& reader,
                          HostHandle host, ImportReport* report, ReadOptions& options, GivenViewGuids& given,
                          std::set<std::wstring>* newer)
{
    std::wstring guid = element.requiredAttribute(L"Guid");
    if (guid.empty()) {
        // The GUID names the view's entries when it is kept: an empty one
        // would name none, and the view would be lost at the next save.
        guid = newGuidText(true);
        given.emplace(Guid(), guid);
        const std::wstring file = element.child(L"Viewpoint").text();
        addProblem(report, ImportReport::viewWithoutGuid, folder + L"/" + (file.empty() ? guid : file));
    }
    const bool hadMain = topic.viewpoint() != nullptr;
    if (topic.viewpointByGuid(guid)) {
        // The first view of that GUID stands; a second would overwrite it.
        addProblem(report, ImportReport::duplicateEntry, folder + L"/" + guid);
        return;
    }
    auto made = std::make_unique<Viewpoint>(guid, host, reader.format());
    Viewpoint* viewpoint = made.get();
    if (topic.addViewpoint(viewpoint, false))
        made.release();
    for (const xml::Node& child : element.children()) {
        const std::wstring name = child.name();
        const std::wstring text = child.text();
        if (name == L"Viewpoint") {
            if (!text.empty()) {
                const ViewFile file = readViewVisualization(reader, folder + L"/" + text, *viewpoint, newer, report);
                if (file == ViewFile::absent)
                    continue;
                // One there that does not read is still this view's: told
                // once, not read again as the folder's fixed view.
                viewpoint->ViewpointFileName = text;
                if (file == ViewFile::read)
                    readViewpointBitmaps(reader, *viewpoint, folder, report);
            }
        } else if (name == L"OriginalSnapshot" || name == L"Snapshot") {
            if (!text.empty()) {
                auto picture = readPictureEntry(reader, folder + L"/" + text, true, report);
                const bool read = picture != nullptr;
                if (name == L"Snapshot") {
                    viewpoint->Snapshot = std::move(picture);
                    if (read)
                        viewpoint->SnapshotFileName = text;
                } else {
                    viewpoint->OriginalSnapshot = std::move(picture);
                    if (read)
                        viewpoint->OriginalSnapshotFileName = text;
                }
            }
        } else if (name == L"Index") {
            // An index that is no number costs the index alone.
            bool read = false;
            try {
                size_t used = 0;
                const int value = std::stoi(text, &used);
                read = used == text.size();
                if (read)
                    viewpoint->Index = value;
            } catch (...) {
            }
            if (!read)
                ++options.unreadFieldCount;
        }
    }
    // The fixed names make the main view; it may come without a picture.
    if (!hadMain && !topic.viewpoint() && viewpoint->ViewpointFileName == L"viewpoint.bcfv" &&
        (viewpoint->SnapshotFileName.empty() || viewpoint->SnapshotFileName == L"snapshot.png"))
        topic.setViewpoint(viewpoint);
}

namespace {

// An internal document is named relative to the folder of its markup, which
// is not the topic's GUID when the topic had to take a new one or its
// element names another.
void relocateDocuments(Topic& topic, const std::wstring& folder)
{
    const auto relocate = [&](std::vector<DocumentReference>& references) {
        for (DocumentReference& reference : references)
            if (!reference.isExternal && !reference.ReferencedDocument.empty())
                reference.InternalName = absolutePath(folder + L"\\" + reference.ReferencedDocument);
    };
    relocate(topic.DocumentReferences);
    for (const auto& comment : topic.comments)
        relocate(comment->DocumentReferences);
}

// The version the markup is read in: the archive's, or where that was
// guessed, the one the markup's own elements show.
MarkupVersion versionToRead(FileVLFReader& reader, const std::wstring& entryName, const xml::Document& markup,
                            const ArchiveState* state)
{
    const MarkupVersion version{reader.format(), state && state->newer};
    if (!state || !state->guessed || !markup.root())
        return version;
    return markupVersionOf(reader, entryName, markup.root(), version);
}

} // namespace

namespace bcf {

// Reads the markup into the topic. With an archive's state, a topic that
// repeats the GUID of one read before is kept under a new GUID and reported.
MarkupRead readMarkupOf(FileVLFReader& reader, const std::wstring& entryName, Topic& topic, CommentFile& container,
                        HostHandle host, ImportReport* report, DocumentEntries& extracted, ArchiveState* state,
                        ReadOptions& options)
{
    if (!reader.open(entryName.c_str()))
        return MarkupRead::absent;
    xml::Document document;
    bool newer = false;
    try {
        document = parseCurrentEntry(reader);
        const MarkupVersion version = versionToRead(reader, entryName, document, state);
        reader.setFormat(version.format);
        newer = version.newer;
        if (newer)
            document = markupAs21(document, state->notKept);
    } catch (...) {
        if (!sizeRefused(reader))
            return MarkupRead::unreadable;
        addProblem(report, ImportReport::tooLarge, entryName);
        return MarkupRead::refused;
    }
    const FileFormat format = reader.format();
    const xml::Node root = document.root();
    const xml::Node topicNode = root.childWithLocalName(L"Topic");
    if (!topicNode)
        return MarkupRead::unreadable;
    const Guid folderGuid = topic.Guid;
    try {
        topic.readXml(topicNode, format, options);
    } catch (...) {
        return MarkupRead::unreadable;
    }
    // The element's GUID as written: the topic's documents were named
    // relative to it.
    const std::wstring written = topic.Guid.text();
    // The folder names the topic: a GUID of the element that is none, or
    // another one, would name entries of the archives we write and make two
    // topics of one GUID where the folder is read again. The folder's GUID
    // in braces is that GUID, taken in the plain form that names entries.
    if (topic.Guid.empty()) {
        topic.Guid = folderGuid;
    } else if (!isGuid(topic.Guid.folded()) || topic.Guid != folderGuid) {
        addProblem(report, ImportReport::otherGuid, entryName);
        topic.Guid = folderGuid.valid() ? folderGuid : Guid(newGuidText(true));
    } else if (!topic.Guid.valid()) {
        topic.Guid = folderGuid.valid() ? folderGuid : Guid(newGuidText(true));
    }
    if (state && !state->seenGuids.insert(topic.Guid).second) {
        addProblem(report, ImportReport::duplicateTopic,
                            topic.Title.empty() ? entryName : topic.Title + L" (" + entryName + L")");
        topic.Guid = newGuidText(true);
        state->seenGuids.insert(topic.Guid);
    }
    // Its files stand beside the markup, whatever GUID the topic has or
    // its element wrote.
    const std::wstring folder = folderOf(entryName);
    if (folder != written || Guid(folder) != topic.Guid)
        relocateDocuments(topic, folder);

    GivenViewGuids givenViewGuids;
    std::vector<Comment*> namingAView; // by the element's text, which may be empty
    for (const xml::Node& child : root.children()) {
        const std::wstring name = child.name();
        if (name == L"Comment") {
            Comment* comment = container.newComment(&topic);
            bool keep = true;
            try {
                comment->readXml(child, format, options);
            } catch (...) {
                addProblem(report, ImportReport::unreadableFile, entryName);
                keep = false;
            }
            if (keep && !comment->Guid.empty() && topic.commentsByGuid.count(comment->Guid)) {
                addProblem(report, ImportReport::duplicateEntry, entryName + L": " + comment->Guid);
                keep = false;
            }
            if (!keep) {
                container.deleteComment(&topic, comment);
                continue;
            }
            // The comment stands in this topic's markup, whatever topic
            // (if any) the element names: links to viewpoints go through it.
            comment->TopicGuid = topic.Guid;
            topic.commentsByGuid[comment->Guid] = comment;
            if (child.child(L"Viewpoint").attribute(L"Guid"))
                namingAView.push_back(comment);
        } else if (name == L"Viewpoints" && format.isBcf2x()) {
            try {
                readMarkupViewpoints(child, folder, topic, reader, host, report, options, givenViewGuids,
                                     newer ? &state->notKept : nullptr);
            } catch (...) {
                addProblem(report, ImportReport::unreadableFile, entryName);
            }
        }
    }
    // A comment links the view it named under the GUID that view was kept
    // under; one without a Viewpoint element names none, empty as its text is.
    for (Comment* comment : namingAView)
        if (const auto kept = givenViewGuids.find(comment->ViewpointGuid); kept != givenViewGuids.end())
            comment->ViewpointGuid = kept->second;
    topic.sortCommentsByDate();
    if (format.isBcf2x()) {
        // From the archive that is open already; a document that topics or
        // comments share, once for the whole read.
        const auto extract = [&](DocumentReference& reference) {
            if (!reference.hasInternalDocument() || extracted.share(reference, reference.InternalName))
                return;
            if (Zip_File* archive = reader.archive())
                extractDocument(reference, *archive, container.workingFolder, reference.InternalName, report);
            else
                extractDocument(reference, reader.path, container.workingFolder, reference.InternalName, report);
            extracted.remember(reference, reference.InternalName);
        };
        for (const auto& comment : topic.comments) {
            if (Viewpoint* viewpoint = topic.viewpointByGuid(comment->ViewpointGuid))
                comment->setViewpoint(viewpoint, topic);
            for (DocumentReference& reference : comment->DocumentReferences)
                extract(reference);
        }
        for (DocumentReference& reference : topic.DocumentReferences)
            extract(reference);
    }
    return MarkupRead::read;
}

} // namespace bcf

void readBcf10Viewpoint(FileVLFReader& reader, Topic& topic, HostHandle host, ImportReport* report)
{
    readBcf10Viewpoint(reader, topic, topic.Guid, host, report);
}

void readBcf10Viewpoint(FileVLFReader& reader, Topic& topic, const std::wstring& folder, HostHandle host,
                        ImportReport* report)
{
    const bool snapshotNeeded = !reader.format().isBcf2x();
    std::wstring path = folder + L"\\viewpoint.bcfv";
    auto viewpoint = std::make_unique<Viewpoint>(host, reader.format());
    try {
        if (!readViewpointFile(reader, path, *viewpoint, reader.format())) {
            addProblem(report, ImportReport::missingFile, path);
            return;
        }
        readViewpointBitmaps(reader, *viewpoint, folder, report);
        path = folder + L"\\snapshot.png";
        // A view without its picture is still the topic's view.
        viewpoint->Snapshot = readPictureEntry(reader, path, snapshotNeeded, report);
    } catch (...) {
        addProblem(report, ImportReport::unreadableFile, path);
        return;
    }
    topic.setViewpoint(viewpoint.release());
}
