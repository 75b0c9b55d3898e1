// The export of the open topics as a BCF archive.
#include "storage/Bcf.h"
#include "storage/Bcf_shared.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "framework/Ks_plugin_base.h"
#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "platform/File_names.h"
#include "platform/png/Png_image.h"
#include "storage/Storage_host.h"
#include "storage/Bcf3.h"
#include "storage/Container_entries.h"
#include "storage/Entry_names.h"
#include "storage/Viewpoint_file.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace bcf;

void writeSnapshots(VLFWriter& writer, const std::wstring& folder, const Viewpoint& viewpoint, bool main)
{
    const std::wstring current = main ? L"snapshot.png" : viewpoint.SnapshotFileName;
    const std::wstring unedited = main ? L"org_snapshot.png" : viewpoint.OriginalSnapshotFileName;
    // A picture without a name of its own would become the folder's entry.
    if (viewpoint.Snapshot && !current.empty())
        writeStream(writer, folder + L"\\" + current, *viewpoint.Snapshot);
    if (viewpoint.OriginalSnapshot && !unedited.empty())
        writeStream(writer, folder + L"\\" + unedited, *viewpoint.OriginalSnapshot);
}

void writeViewpointBitmaps(VLFWriter& writer, const Viewpoint& viewpoint)
{
    for (const Bitmap& bitmap : viewpoint.bitmaps())
        writeStream(writer, bitmap.reference, bitmap.image);
}

// --- export ---------------------------------------------------------------------------

namespace {

// What every markup's header names, asked of the host once per export.
struct ExportHeader {
    std::vector<std::wstring> projectGuids; // one per project, empty when unknown
    std::wstring modelPath;
    std::wstring fileName;
};

struct ExportState {
    std::vector<uint8_t> viewState;
    bool embedModel = false;
    bool modelHandled = false;
    std::optional<ExportHeader> header;
    // The export's one record of its documents: the entry each takes,
    // written once, and the name the markups give it.
    DocumentEntries documents;
    // What could not go into the archive, told once at its end.
    ImportReport* report = nullptr;
    // The format of the document written, which its views were made for.
    FileFormat documentFormat;
    // The model's objects, asked for once for every view of the export.
    ModelObjects* modelObjects = nullptr;
};

ExportHeader exportHeader(StorageHost& host)
{
    const HostId all = host.allObjects();
    const int32_t count = HostApi::get_childs(host.hostHandle(), all, nullptr, 0);
    std::vector<HostId> projects(static_cast<size_t>(std::max(count, 0)));
    if (!projects.empty())
        projects.resize(static_cast<size_t>(
            std::max(0, HostApi::get_childs(host.hostHandle(), all, projects.data(), static_cast<int32_t>(projects.size())))));
    ExportHeader header;
    if (projects.empty())
        return header;
    for (const HostId project : projects)
        header.projectGuids.push_back(ifcGuidOf(host, project));
    header.modelPath = loadedModelPath(host);
    header.fileName = fileNameOf(header.modelPath);
    return header;
}

// The model inside the archive, under the entry the documents' names give
// it: a document that is the model file is the same entry, written once. A
// model that is gone is a line of the export's report.
void embedModel(StorageHost& host, FileVLFWriter& writer, xml::Node file, const std::wstring& modelPath,
                const std::wstring& fileName, ExportState& state)
{
    std::error_code error;
    if (modelPath.empty() || fileName.empty() || !std::filesystem::exists(std::filesystem::path(modelPath), error)) {
        state.report->add(ImportReport::missingFile, modelPath.empty() ? fileName : modelPath);
        return;
    }
    DocumentReference model;
    model.LocalPath = modelPath;
    const std::wstring entry = state.documents.nameFor(fileName, host.documentSourceOf(model));
    const DocumentEntries::Named& done = state.documents.writeOnce(entry, [&] {
        own_container::NamingWriter opened(writer);
        if (host.writeDocumentFile(opened, modelPath, entry, *state.report))
            return DocumentEntries::Written::whole;
        return opened.written(entry) ? DocumentEntries::Written::cutShort : DocumentEntries::Written::none;
    });
    if (!done.written)
        return;
    file.setAttribute(L"isExternal", L"false");
    file.addChild(L"Reference").setText(toForwardSlashes(done.name));
}

// Writes the document's entry at its first reference and gives the name the
// markups use. One cut short after its entry opened goes by a name no
// document takes, so that no markup names the part written.
std::wstring writeDocumentOnce(StorageHost& host, FileVLFWriter& writer, const DocumentReference& reference,
                               ExportState& state)
{
    const std::wstring& name = reference.InternalName;
    return state.documents
        .writeOnce(name,
                   [&] {
                       own_container::NamingWriter opened(writer);
                       if (host.writeDocumentEntry(opened, reference, name, *state.report))
                           return DocumentEntries::Written::whole;
                       return opened.written(name) ? DocumentEntries::Written::cutShort
                                                   : DocumentEntries::Written::none;
                   })
        .name;
}

void writeHeader(StorageHost& host, FileVLFWriter& writer, xml::Node root, ExportState& state)
{
    if (!state.header)
        state.header = exportHeader(host);
    const ExportHeader& known = *state.header;
    if (known.projectGuids.empty()) {
        // Only the 2.0 schema requires a header, with at least one file in it;
        // the later one leaves the header out when there is no model to name.
        if (writer.format().isBcf20())
            root.addChild(L"Header").addChild(L"File");
        return;
    }
    xml::Node header = root.addChild(L"Header");
    const std::wstring& modelPath = known.modelPath;
    const std::wstring& fileName = known.fileName;
    for (const std::wstring& projectGuid : known.projectGuids) {
        xml::Node file = header.addChild(L"File");
        // An unknown project or file name is left out rather than written empty.
        if (!projectGuid.empty())
            file.setAttribute(L"IfcProject", projectGuid);
        if (!fileName.empty())
            file.addChild(L"Filename").setText(fileName);
        if (!state.embedModel || state.modelHandled)
            continue;
        state.modelHandled = true;
        embedModel(host, writer, file, modelPath, fileName, state);
    }
}

void writeViewpointsEntry(FileVLFWriter& writer, xml::Node root, const std::wstring& folder, Viewpoint& viewpoint,
                          bool main, const ExportState& state)
{
    const FileFormat format = writer.format();
    viewpoint.writeViewpointEntry(root.addChild(L"Viewpoints"), format, main);
    writeViewpointFile(writer, folder + L"\\" + (main ? std::wstring(L"viewpoint.bcfv") : viewpoint.ViewpointFileName),
                       viewpoint, format, state.documentFormat, state.modelObjects);
    writeSnapshots(writer, folder, viewpoint, main);
    writeViewpointBitmaps(writer, viewpoint);
}

// What the export renames or makes for the archive, given back to the topic
// once its entries are written, also when writing fails: the bitmap
// references and file names of its views, and for a topic kept as a picture
// and a view state, that picture in place of the view made from them.
class TopicAsItWas {
public:
    TopicAsItWas(CommentFile& container, Topic& topic)
        : m_container(container)
        , m_topic(topic)
        , m_hadMain(topic.viewpoint() != nullptr)
    {
        if (!m_hadMain)
            if (const vcl::MemoryStream* stored = container.snapshotStream(&topic)) {
                m_picture = std::make_unique<vcl::MemoryStream>();
                m_picture->loadFrom(*stored);
            }
        const auto keepDocuments = [&](std::vector<DocumentReference>& references) {
            for (DocumentReference& reference : references)
                m_documents.push_back({&reference, reference.InternalName, reference.ReferencedDocument});
        };
        keepDocuments(topic.DocumentReferences);
        for (const auto& comment : topic.comments)
            keepDocuments(comment->DocumentReferences);
        for (const auto& [guid, viewpoint] : topic.viewpoints()) {
            Names names{viewpoint.get(), viewpoint->ViewpointFileName, viewpoint->SnapshotFileName,
                        viewpoint->OriginalSnapshotFileName, {}};
            for (const Bitmap& bitmap : viewpoint->bitmaps())
                names.bitmaps.push_back(bitmap.reference);
            m_names.push_back(std::move(names));
        }
    }

    ~TopicAsItWas()
    {
        for (const DocumentNames& names : m_documents) {
            names.reference->InternalName = names.internalName;
            names.reference->ReferencedDocument = names.referenced;
        }
        for (const Names& names : m_names) {
            Viewpoint& viewpoint = *names.viewpoint;
            viewpoint.ViewpointFileName = names.viewpointFile;
            viewpoint.SnapshotFileName = names.snapshotFile;
            viewpoint.OriginalSnapshotFileName = names.originalFile;
            std::vector<Bitmap>& bitmaps = viewpoint.bitmaps();
            for (size_t n = 0; n < bitmaps.size() && n < names.bitmaps.size(); ++n)
                bitmaps[n].reference = names.bitmaps[n];
        }
        if (!m_hadMain && m_topic.viewpoint()) {
            m_topic.setViewpoint(nullptr);
            if (m_picture)
                m_container.setSnapshot(&m_topic, std::move(m_picture));
        }
    }

    TopicAsItWas(const TopicAsItWas&) = delete;
    TopicAsItWas& operator=(const TopicAsItWas&) = delete;

private:
    struct Names {
        Viewpoint* viewpoint;
        std::wstring viewpointFile, snapshotFile, originalFile;
        std::vector<std::wstring> bitmaps;
    };

    struct DocumentNames {
        DocumentReference* reference;
        std::wstring internalName, referenced;
    };

    CommentFile& m_container;
    Topic& m_topic;
    const bool m_hadMain;
    std::unique_ptr<vcl::MemoryStream> m_picture;
    std::vector<Names> m_names;
    std::vector<DocumentNames> m_documents;
};

void writeTopic(StorageHost& host, FileVLFWriter& writer, CommentFile& container, Topic& topic, ExportState& state)
{
    const FileFormat format = writer.format();
    // Never a name read from a file: the topic's GUID as one of ours.
    const std::wstring folder = nameGuid(topic.Guid);
    const TopicAsItWas keep(container, topic);
    // Each internal document under an entry of its own that takes none of
    // the archive's other names, written before the markup that names it:
    // one document, however many references, is one entry.
    const auto writeDocuments = [&](std::vector<DocumentReference>& references) {
        for (DocumentReference& reference : references)
            if (reference.hasInternalDocument()) {
                reference.InternalName =
                    state.documents.nameFor(reference.InternalName, host.documentSourceOf(reference));
                reference.InternalName = writeDocumentOnce(host, writer, reference, state);
            }
    };
    writeDocuments(topic.DocumentReferences);
    for (const auto& comment : topic.comments)
        writeDocuments(comment->DocumentReferences);
    Viewpoint* main = topic.viewpoint();
    if (!main && topic.snapshot()) {
        host.setViewState(state.viewState);
        const std::vector<Line> lines = topic.lines();
        const std::vector<Bitmap> bitmaps = topic.bitmaps();
        host.makeTopicViewpointFromViewState(&topic, false, state.modelObjects);
        // Without a model or a view state the picture alone makes the view,
        // so that the archive still shows it.
        if (!topic.viewpoint())
            if (const vcl::MemoryStream* picture = topic.snapshot()) {
                auto copy = std::make_unique<vcl::MemoryStream>();
                copy->loadFrom(*picture);
                topic.setViewpoint(new Viewpoint(std::move(copy), host.hostHandle(), FileFormat::comments_2));
            }
        if (Viewpoint* made = topic.viewpoint()) {
            // Under a GUID of its own that every export of the topic gives
            // it, so that the archive does not change from one to the next:
            // made from the topic's GUID in any letter case.
            auto stable = std::make_unique<Viewpoint>(*made);
            stable->Guid = nameGuid(L"view made for the archive of " + asciiUpper(topic.Guid));
            stable->generateViewpointFileName();
            stable->generateSnapshotFileName();
            if (stable->OriginalSnapshot)
                stable->generateOriginalSnapshotFileName();
            topic.setViewpoint(stable.release());
        }
        main = topic.viewpoint();
        if (main) {
            main->setLines(lines);
            main->setBitmaps(bitmaps, folder, true);
        }
    }

    xml::Document document;
    xml::Node root = document.addRoot(L"Markup");
    if (format.isBcf2x()) {
        root.setAttribute(L"xmlns:xsi", kXsiNamespace);
        root.setAttribute(L"xsi:noNamespaceSchemaLocation", schemaLocation(format.isBcf20(), L"markup.xsd"));
    }
    writeHeader(host, writer, root, state);
    xml::Node topicElement = root.addChild(L"Topic");
    topic.writeXml(topicElement, format);
    if (folder != topic.Guid)
        topicElement.setAttribute(L"Guid", folder);
    if (format.isBcf10() && !topic.Description.empty()) {
        Comment description;
        description.Guid = newGuidText(true);
        description.Date = topic.CreationDate;
        description.Author = topic.CreationAuthor;
        description.Text = topic.Description;
        description.TopicGuid = topic.Guid;
        description.writeXml(root.addChild(L"Comment"), topic, format);
    }
    if (main)
        main->updateBitmapReferences(folder, true);
    for (const auto& comment : topic.comments) {
        xml::Node element = root.addChild(L"Comment");
        if (Viewpoint* viewpoint = comment->viewpoint())
            viewpoint->updateBitmapReferences(folder, true);
        comment->writeXml(element, topic, format);
    }
    if (main)
        writeViewpointsEntry(writer, root, folder, *main, true, state);
    // Every further view, also of a topic without a main one: the comments
    // that name them must find them in the archive.
    if (format.isBcf2x()) {
        for (const auto& [guid, viewpoint] : topic.viewpoints()) {
            if (viewpoint.get() == main)
                continue;
            viewpoint->generateViewpointFileName();
            viewpoint->generateSnapshotFileName();
            viewpoint->generateOriginalSnapshotFileName();
            // A view no topic or comment shows still carries the bitmap
            // names its source gave it: they become ours before they name entries.
            viewpoint->updateBitmapReferences(folder, true);
            writeViewpointsEntry(writer, root, folder, *viewpoint, false, state);
        }
    }
    writeDocument(writer, folder + L"\\markup.bcf", document);
}

} // namespace

void writeBcfArchive(StorageHost& host, FileVLFWriter& writer, CommentFile& document,
                     const std::vector<uint8_t>& viewState, const std::function<bool()>& embedModel,
                     ImportReport& report)
{
    ModelObjects modelObjects(host.hostHandle());
    ExportState state;
    state.report = &report;
    state.viewState = viewState;
    state.documentFormat = document.fileFormat;
    state.modelObjects = &modelObjects;
    writePluginVersion(writer, host.pluginVersionText());
    if (writer.format().isBcf2x()) {
        if (embedModel)
            state.embedModel = embedModel();
        writeBcfVersion(writer);
        writeExtensionsXsd(writer, document);
        writeBcfProject(host, writer, document.ProjectId, document.Name);
    }
    for (int32_t index = 0; index < document.topicCount(); ++index)
        writeTopic(host, writer, document, *document.topicAt(static_cast<size_t>(index)), state);
}
