#include "storage/Bcf.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "framework/Ks_plugin_base.h"
#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "platform/png/Png_image.h"
#include "plugin/Plugin.h"
#include "storage/Bcf3.h"
#include "storage/Entry_names.h"
#include "storage/Vlf.h"
#include "storage/Zip.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

const wchar_t* const kXsiNamespace = L"http://www.w3.org/2001/XMLSchema-instance";
const wchar_t* const kXsNamespace = L"http://www.w3.org/2001/XMLSchema";

// The published schema of that name, of release 2.0 or 2.1.
std::wstring schemaLocation(bool release20, const wchar_t* file)
{
    return std::wstring(L"https://github.com/buildingSMART/BCF-XML/blob/") +
           (release20 ? L"release_2_0" : L"release_2_1") + L"/Schemas/" + file;
}

const wchar_t* const kValueListNames[7] = {L"TopicStatus", L"TopicType",   L"Stage",     L"Priority",
                                           L"TopicLabel",  L"SnippetType", L"UserIdType"};

CommentFile& openContainer()
{
    CommentFile* file = openCommentFile();
    if (!file)
        throw std::runtime_error("no open topics");
    return *file;
}

Plugin& thePlugin()
{
    auto* plugin = dynamic_cast<Plugin*>(g_plugin);
    if (!plugin)
        throw std::runtime_error("no plugin");
    return *plugin;
}

void writeBytes(VLFWriter& writer, const std::wstring& name, const void* data, size_t size)
{
    throwIfFalse(writer.open(name.c_str()));
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The writer takes 32-bit counts; one call even for an empty entry.
    do {
        const size_t step = std::min<size_t>(size, Zip_File::readStep);
        throwIfFalse(writer.write(bytes, static_cast<int32_t>(step)));
        bytes += step;
        size -= step;
    } while (size != 0);
}

void writeDocument(VLFWriter& writer, const std::wstring& name, const xml::Document& document)
{
    const std::string bytes = document.save();
    writeBytes(writer, name, bytes.data(), bytes.size());
}

void writeStream(VLFWriter& writer, const std::wstring& name, const vcl::MemoryStream& stream)
{
    writeBytes(writer, name, stream.data(), stream.bytes().size());
}

std::wstring lowerAscii(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// The last root entry (no '/' in its name) that is `name` in any letter case.
std::wstring findRootEntry(const std::vector<std::wstring>& entries, const wchar_t* name)
{
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->find(L'/') == std::wstring::npos && lowerAscii(*it) == name)
            return *it;
    return std::wstring();
}

// The first child whose qualified or local name is `name`.
xml::Node childNamed(const xml::Node& parent, const wchar_t* name)
{
    for (const xml::Node& child : parent.children())
        if (child.name() == name || child.localName() == name)
            return child;
    return xml::Node();
}

xml::Document parseEntry(VLFReader& reader, const std::wstring& name)
{
    std::string bytes;
    if (!readEntry(reader, name.c_str(), bytes))
        throw std::runtime_error("the entry does not read");
    return xml::Document::parse(bytes);
}

// The entry that the last open() made current.
xml::Document parseCurrentEntry(VLFReader& reader)
{
    std::string bytes;
    if (!readCurrentEntry(reader, bytes))
        throw std::runtime_error("the entry does not read");
    return xml::Document::parse(bytes);
}

std::wstring fileNamePart(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

HostId projectOfModel(Plugin& plugin)
{
    return plugin.objectIdCache.empty() ? 0 : HostApi::get_project(plugin.handle, plugin.objectIdCache.front());
}

std::wstring ifcGuidOf(Plugin& plugin, HostId id)
{
    viewer::ObjectInfo2 info{};
    HostApi::get_object_info2(plugin.handle, &id, &info, 1);
    return info.ifcGuid ? info.ifcGuid : L"";
}

// The loaded model's path, empty without one.
std::wstring loadedModelPath(Plugin& plugin)
{
    const wchar_t* path = HostApi::get_loaded_ifc_path(plugin.handle);
    return path ? path : L"";
}

bool modelLoaded(Plugin& plugin) { return HostApi::get_loaded_ifc_files_count(plugin.handle) > 0; }

} // namespace

// --- archive-level documents ----------------------------------------------------------

void writePluginVersion(FileVLFWriter& writer)
{
    xml::Document document;
    document.addRoot(L"PluginVersion").setText(thePlugin().pluginVersionText());
    writeDocument(writer, L"remarkon.version", document);
}

void writeBcfVersion(FileVLFWriter& writer)
{
    const FileFormat format = writer.format();
    const std::wstring version = format.versionText();
    xml::Document document;
    xml::Node root = document.addRoot(L"Version");
    root.setAttribute(L"VersionId", version);
    root.setAttribute(L"xmlns:xsi", kXsiNamespace);
    root.setAttribute(L"xsi:noNamespaceSchemaLocation", schemaLocation(format.isBcf20(), L"version.xsd"));
    root.addChild(L"DetailedVersion").setText(version);
    writeDocument(writer, L"bcf.version", document);
}

void writeSimpleType(xml::Node parent, const std::wstring& name, const std::vector<std::wstring>& values)
{
    xml::Node type = parent.addChild(L"xs:simpleType");
    type.setAttribute(L"name", name);
    xml::Node restriction = type.addChild(L"xs:restriction");
    restriction.setAttribute(L"base", name);
    for (const std::wstring& value : values)
        restriction.addChild(L"xs:enumeration").setAttribute(L"value", value);
}

void writeExtensionsXsd(FileVLFWriter& writer)
{
    const CommentFile& container = openContainer();
    xml::Document document;
    xml::Node root = document.addRoot(L"xs:schema");
    root.setAttribute(L"xmlns:xs", kXsNamespace);
    xml::Node redefine = root.addChild(L"xs:redefine");
    redefine.setAttribute(L"schemaLocation", schemaLocation(writer.format().isBcf20(), L"markup.xsd"));
    for (size_t index = 0; index < 7; ++index)
        writeSimpleType(redefine, kValueListNames[index], container.valueLists[index]);
    writeDocument(writer, L"extensions.xsd", document);
}

void writeBcfProject(Plugin& plugin, FileVLFWriter& writer, const std::wstring& projectId,
                     const std::wstring& projectName)
{
    const HostId project = projectOfModel(plugin);
    std::wstring id = projectId;
    if (id.empty() && !plugin.objectIdCache.empty())
        id = ifcGuidOf(plugin, project);
    std::wstring name = projectName;
    if (name.empty() && !plugin.objectIdCache.empty()) {
        viewer::ObjectInfo info{};
        HostApi::get_object_info(plugin.handle, &project, &info, 1);
        name = info.name ? info.name : L"";
    }

    xml::Document document;
    xml::Node root = document.addRoot(L"ProjectExtension");
    root.setAttribute(L"xmlns:xsi", kXsiNamespace);
    root.setAttribute(L"xsi:noNamespaceSchemaLocation", schemaLocation(writer.format().isBcf20(), L"project.xsd"));
    xml::Node projectNode = root.addChild(L"Project");
    // The published schema requires the attribute: an unknown id stays empty
    // rather than missing, so that the name travels with a valid document.
    projectNode.setAttribute(L"ProjectId", id);
    if (!name.empty())
        projectNode.addChild(L"Name").setText(name);
    root.addChild(L"ExtensionSchema").setText(L"extensions.xsd");
    writeDocument(writer, L"project.bcfp", document);
}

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

namespace {

// The VersionId of the archive's version document; empty without one or
// when it does not read.
std::wstring versionIdOf(VLFReader& reader, const std::vector<std::wstring>& entries)
{
    try {
        const std::wstring name = findRootEntry(entries, L"bcf.version");
        if (!name.empty())
            return parseEntry(reader, name).root().requiredAttribute(L"VersionId");
    } catch (...) {
    }
    return std::wstring();
}

} // namespace

FileFormat readBcfVersion(VLFReader& reader, const std::vector<std::wstring>& entries)
{
    FileFormat format = FileFormat::bcf_1_0;
    try {
        const std::wstring name = findRootEntry(entries, L"bcf.version");
        if (name.empty())
            return format;
        const xml::Document document = parseEntry(reader, name);
        const xml::Node root = document.root();
        const std::wstring version = root.requiredAttribute(L"VersionId");
        // A later version is read through the 2.1 readers (rewritten first)
        // and kept as 2.1.
        if (version == L"2.1" || isBcf3Version(version))
            format = FileFormat::bcf_2_1;
        else if (version == L"2.0")
            format = FileFormat::bcf_2_0;
        if (const xml::Node detailed = root.child(L"DetailedVersion")) {
            const std::wstring text = detailed.text();
            if (text == L"2.1 KUBUS BV")
                format = FileFormat::bcf_2_1_bimcollab;
            else if (text == L"2.0 KUBUS BV")
                format = FileFormat::bcf_2_0_bimcollab;
        }
    } catch (...) {
        // What was reached so far stands.
    }
    return format;
}

bool readBcfProject(FileVLFReader& reader, const std::vector<std::wstring>& entries)
{
    try {
        const std::wstring name = findRootEntry(entries, L"project.bcfp");
        if (name.empty())
            return false;
        CommentFile& container = openContainer();
        if (reader.open(name.c_str())) {
            const xml::Document document = parseEntry(reader, name);
            const xml::Node root = document.root();
            container.ExtensionSchema = root.child(L"ExtensionSchema").text();
            if (const xml::Node project = root.child(L"Project")) {
                if (const auto id = project.attribute(L"ProjectId"))
                    container.ProjectId = *id;
                if (const xml::Node projectName = project.child(L"Name"))
                    container.Name = projectName.text();
            } else {
                container.ProjectId.clear();
                container.Name.clear();
            }
        }
        if (!container.ExtensionSchema.empty() && reader.open(container.ExtensionSchema.c_str())) {
            const xml::Document schema = parseEntry(reader, container.ExtensionSchema);
            // A schema that fails halfway leaves every list as it was.
            Plugin& plugin = thePlugin();
            const auto before = container.valueLists;
            try {
                if (const xml::Node redefine = childNamed(schema.root(), L"redefine"))
                    for (const xml::Node& child : redefine.children())
                        if (child.localName() == L"simpleType")
                            plugin.readExtensionRestrictions(child);
            } catch (...) {
                container.valueLists = before;
                throw;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

std::unique_ptr<vcl::MemoryStream> readEntryStream(VLFReader& reader, const std::wstring& name)
{
    std::vector<uint8_t> bytes;
    if (!readEntry(reader, name.c_str(), bytes))
        return nullptr;
    return std::make_unique<vcl::MemoryStream>(std::move(bytes));
}

std::unique_ptr<vcl::MemoryStream> readPictureEntry(VLFReader& reader, const std::wstring& name, bool reportMissing)
{
    std::unique_ptr<vcl::MemoryStream> picture = readEntryStream(reader, name);
    if (!picture) {
        if (sizeRefused(reader))
            reportImportProblem(ImportReport::tooLarge, name);
        else if (reportMissing)
            reportImportProblem(ImportReport::missingFile, name);
        return nullptr;
    }
    // Only what claims to be a PNG is checked: other pictures travel as they are.
    const png::PngFault fault = png::checkPng(picture->data(), picture->bytes().size(), false);
    if (fault != png::PngFault::none && fault != png::PngFault::notPng) {
        reportImportProblem(ImportReport::unreadableFile, name);
        return nullptr;
    }
    return picture;
}

void readViewpointBitmaps(VLFReader& reader, Viewpoint& viewpoint, const std::wstring& folder)
{
    for (Bitmap& bitmap : viewpoint.bitmaps()) {
        // Other tools name the picture relative to the topic's folder, this
        // plugin from the archive's root.
        std::unique_ptr<vcl::MemoryStream> picture = readPictureEntry(reader, bitmap.reference, folder.empty());
        if (!picture && !folder.empty())
            picture = readPictureEntry(reader, folder + L"/" + bitmap.reference, true);
        if (picture)
            bitmap.setImage(*picture);
    }
}

namespace {

// A visualization file of the archive into the viewpoint; a 3.0 one (when
// `newer` collects what 3.0 has beyond 2.1) is rewritten first.
bool readVisualizationEntry(FileVLFReader& reader, const std::wstring& name, Viewpoint& viewpoint,
                            std::set<std::wstring>* newer)
{
    if (!newer)
        return readViewpointFile(reader, name, viewpoint, reader.format());
    std::string bytes;
    if (!readEntry(reader, name.c_str(), bytes))
        return false;
    viewpoint.readVisualization(visualizationAs21(xml::Document::parse(bytes), *newer), reader.format());
    return true;
}

} // namespace

void readMarkupViewpoints(const xml::Node& element, const std::wstring& folder, Topic& topic, FileVLFReader& reader,
                          std::set<std::wstring>* newer)
{
    const std::wstring guid = element.requiredAttribute(L"Guid");
    const bool hadMain = topic.viewpoint() != nullptr;
    if (topic.viewpointByGuid(guid)) {
        // The first view of that GUID stands; a second would overwrite it.
        reportImportProblem(ImportReport::duplicateEntry, folder + L"/" + guid);
        return;
    }
    auto made = std::make_unique<Viewpoint>(guid, thePlugin().handle, reader.format());
    Viewpoint* viewpoint = made.get();
    if (topic.addViewpoint(viewpoint, false))
        made.release();
    for (const xml::Node& child : element.children()) {
        const std::wstring name = child.name();
        const std::wstring text = child.text();
        if (name == L"Viewpoint") {
            if (!text.empty()) {
                if (!readVisualizationEntry(reader, folder + L"/" + text, *viewpoint, newer)) {
                    reportImportProblem(sizeRefused(reader) ? ImportReport::tooLarge : ImportReport::missingFile,
                                        folder + L"/" + text);
                    continue;
                }
                viewpoint->ViewpointFileName = text;
                readViewpointBitmaps(reader, *viewpoint, folder);
            }
        } else if (name == L"OriginalSnapshot" || name == L"Snapshot") {
            if (!text.empty()) {
                auto picture = readPictureEntry(reader, folder + L"/" + text, true);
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
                ++unreadFieldCount;
        }
    }
    // The fixed names make the main view; it may come without a picture.
    if (!hadMain && !topic.viewpoint() && viewpoint->ViewpointFileName == L"viewpoint.bcfv" &&
        (viewpoint->SnapshotFileName.empty() || viewpoint->SnapshotFileName == L"snapshot.png"))
        topic.setViewpoint(viewpoint);
}

// --- import ---------------------------------------------------------------------------

namespace {

enum class MarkupRead { read, absent, unreadable };

// What the import of one archive carries from markup to markup.
struct ArchiveState {
    // The topic GUIDs read so far.
    std::set<Guid> seenGuids;
    // A BCF 3.0 archive: what of it has no place in the topics.
    bool newer = false;
    std::set<std::wstring> notKept;
};

std::wstring folderOf(const std::wstring& entry)
{
    const size_t separator = entry.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : entry.substr(0, separator);
}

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

// The archive's entry names as the zip look-up compares them.
class EntryNames {
public:
    explicit EntryNames(const std::vector<std::wstring>& entries)
    {
        for (const std::wstring& name : entries)
            m_folded.insert(foldedEntryName(name));
    }
    bool has(const std::wstring& name) const { return m_folded.count(foldedEntryName(name)) != 0; }

private:
    std::set<std::wstring> m_folded;
};

// Reads the markup into the topic. With an archive's state, a topic that
// repeats the GUID of one read before is kept under a new GUID and reported.
MarkupRead readMarkupOf(FileVLFReader& reader, const std::wstring& entryName, Topic& topic, ArchiveState* state)
{
    const FileFormat format = reader.format();
    if (!reader.open(entryName.c_str()))
        return MarkupRead::absent;
    xml::Document document;
    try {
        document = parseCurrentEntry(reader);
        if (state && state->newer)
            document = markupAs21(document, state->notKept);
    } catch (...) {
        if (sizeRefused(reader))
            reportImportProblem(ImportReport::tooLarge, entryName);
        return MarkupRead::unreadable;
    }
    const xml::Node root = document.root();
    const xml::Node topicNode = childNamed(root, L"Topic");
    if (!topicNode)
        return MarkupRead::unreadable;
    const Guid folderGuid = topic.Guid;
    readDatesAsIso8601 = true;
    readTooltipNumbersAsText = true;
    try {
        topic.readXml(topicNode, format);
    } catch (...) {
        return MarkupRead::unreadable;
    }
    // The folder names the topic: a GUID of the element that is none, or
    // another one, would name entries of the archives we write and make two
    // topics of one GUID where the folder is read again.
    if (topic.Guid.empty()) {
        topic.Guid = folderGuid;
    } else if (!topic.Guid.valid() || topic.Guid != folderGuid) {
        reportImportProblem(ImportReport::otherGuid, entryName);
        topic.Guid = folderGuid.valid() ? folderGuid : Guid(newGuidText(true));
    }
    if (state && !state->seenGuids.insert(topic.Guid).second) {
        reportImportProblem(ImportReport::duplicateTopic,
                            topic.Title.empty() ? entryName : topic.Title + L" (" + entryName + L")");
        topic.Guid = newGuidText(true);
        state->seenGuids.insert(topic.Guid);
    }
    // Its files stand beside the markup, whatever GUID the topic has.
    const std::wstring folder = folderOf(entryName);
    if (Guid(folder) != topic.Guid)
        relocateDocuments(topic, folder);

    CommentFile& container = openContainer();
    for (const xml::Node& child : root.children()) {
        const std::wstring name = child.name();
        if (name == L"Comment") {
            Comment* comment = container.newComment(&topic);
            bool keep = true;
            try {
                comment->readXml(child, format);
            } catch (...) {
                reportImportProblem(ImportReport::unreadableFile, entryName);
                keep = false;
            }
            if (keep && !comment->Guid.empty() && topic.commentsByGuid.count(comment->Guid)) {
                reportImportProblem(ImportReport::duplicateEntry, entryName + L": " + comment->Guid);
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
        } else if (name == L"Viewpoints" && format.isBcf2x()) {
            try {
                readMarkupViewpoints(child, folder, topic, reader, state && state->newer ? &state->notKept : nullptr);
            } catch (...) {
                reportImportProblem(ImportReport::unreadableFile, entryName);
            }
        }
    }
    topic.sortCommentsByDate();
    if (format.isBcf2x()) {
        // From the archive that is open already.
        const auto extract = [&](DocumentReference& reference) {
            if (Zip_File* archive = reader.archive())
                reference.extractFromArchive(*archive, container.workingFolder, reference.InternalName);
            else
                reference.extractFromArchive(reader.path, container.workingFolder, reference.InternalName);
        };
        for (const auto& comment : topic.comments) {
            if (Viewpoint* viewpoint = topic.viewpointByGuid(comment->ViewpointGuid))
                comment->setViewpoint(viewpoint);
            for (DocumentReference& reference : comment->DocumentReferences)
                extract(reference);
        }
        for (DocumentReference& reference : topic.DocumentReferences)
            extract(reference);
    }
    return MarkupRead::read;
}

// Whether the topic still wants its main viewpoint from the fixed names of
// its folder. A topic may have no views at all, or name every one in its
// markup; only an unnamed "viewpoint.bcfv" in its folder is read.
bool wantsFixedViewpoint(const Topic& topic, const std::wstring& folder, const EntryNames& entries)
{
    if (topic.viewpoint())
        return false;
    for (const auto& [guid, viewpoint] : topic.viewpoints())
        if (lowerAscii(viewpoint->ViewpointFileName) == L"viewpoint.bcfv")
            return false;
    return entries.has(folder + L"/viewpoint.bcfv");
}

// The value lists of a 3.0 archive's "extensions.xml"; a list it leaves
// empty stays as it was. Silent, as the 2.x schema's reading is.
void readNewerExtensions(FileVLFReader& reader, const std::vector<std::wstring>& entries, CommentFile& container)
{
    try {
        const std::wstring name = findRootEntry(entries, L"extensions.xml");
        if (name.empty())
            return;
        const auto lists = extensionListsOf(parseEntry(reader, name));
        for (size_t index = 0; index < lists.size(); ++index)
            if (!lists[index].empty())
                container.valueLists[index] = lists[index];
    } catch (...) {
    }
}

// The plain-words reason why nothing of the archive could be read.
const char* unreadableArchiveReason(const FileVLFReader& reader, size_t listed, bool hadMarkups)
{
    if (!reader.isOpen()) {
        char start[4] = {};
        FILE* file = _wfopen(reader.path.c_str(), L"rb");
        if (!file)
            return "message.NotBcfArchive.CannotOpen";
        const size_t got = fread(start, 1, sizeof start, file);
        fclose(file);
        if (got < 2 || start[0] != 'P' || start[1] != 'K')
            return "message.NotBcfArchive.NotZip";
        // An archive without entries is its end record alone.
        return got == 4 && start[2] == 5 && start[3] == 6 ? "message.NotBcfArchive.Empty"
                                                           : "message.NotBcfArchive.ZipDamaged";
    }
    if (listed < reader.entryCount())
        return "message.NotBcfArchive.ZipDamaged";
    if (listed == 0)
        return "message.NotBcfArchive.Empty";
    return hadMarkups ? "message.NotBcfArchive.NoTopicReads" : "message.NotBcfArchive.NoTopics";
}

// The version ids whose archives have a reader of their own.
bool knownVersionId(const std::wstring& id)
{
    return id == L"1.0" || id == L"2.0" || id == L"2.1" || isBcf3Version(id);
}

enum class MarkupForm { bcf2x, bcf30 };

// The form of the archive's markups: views listed beside the topic (2.x) or
// inside it (3.0). Stops at the first markup that lists views.
MarkupForm markupForm(FileVLFReader& reader, const std::vector<std::wstring>& entries)
{
    for (const std::wstring& entry : entries) {
        if (lowerAscii(fileNamePart(entry)) != L"markup.bcf")
            continue;
        try {
            const xml::Document document = parseEntry(reader, entry);
            const xml::Node root = document.root();
            if (childNamed(root, L"Viewpoints"))
                return MarkupForm::bcf2x;
            if (const xml::Node topic = childNamed(root, L"Topic"); topic && childNamed(topic, L"Viewpoints"))
                return MarkupForm::bcf30;
        } catch (...) {
            // A markup that does not read tells nothing; its topic is
            // reported when it is read.
        }
    }
    return MarkupForm::bcf2x;
}

// What one archive gave, before anything of the plugin changes.
struct ArchiveRead {
    std::unique_ptr<VLCommentFile> container;
    std::vector<std::wstring> entries;
    const char* fault = nullptr; // the reason nothing could be read
};

ArchiveRead readArchive(Plugin& plugin, FileVLFReader& reader)
{
    ArchiveRead result;
    reader.listEntries(result.entries);
    const std::vector<std::wstring>& entries = result.entries;
    if (entries.size() < reader.entryCount())
        reportImportProblem(ImportReport::unreadableFile, reader.path);

    DetachedRead detached(plugin, plugin.makeDetachedCommentFile(reader.path));
    ArchiveState state;
    const std::wstring versionId = versionIdOf(reader, entries);
    state.newer = isBcf3Version(versionId);
    FileFormat format = readBcfVersion(reader, entries);
    const bool hasVersion = !findRootEntry(entries, L"bcf.version").empty();
    if (hasVersion && !knownVersionId(versionId)) {
        // A version document says the archive is no 1.0 one, even when it
        // cannot say which: read as 1.0, the views its markups list would be
        // left out in silence. The markups' form decides, and it is said.
        const bool viewsInsideTopics = markupForm(reader, entries) == MarkupForm::bcf30;
        reportImportProblem(ImportReport::versionGuessed,
                            std::wstring(L"bcf.version (BCF ") + (viewsInsideTopics ? L"3.0" : L"2.1") + L")");
        format = FileFormat::bcf_2_1;
        state.newer = viewsInsideTopics;
    }
    reader.setFormat(format);
    CommentFile& container = *plugin.commentFile;
    container.fileFormat = format;
    if (format.isBcf2x()) {
        for (std::wstring& value : container.defaults)
            value.clear();
        readBcfProject(reader, entries);
    }
    if (state.newer) {
        readNewerExtensions(reader, entries, container);
        // Its documents keep their contents; their file names have no place.
        if (!findRootEntry(entries, L"documents.xml").empty())
            state.notKept.insert(L"documents.xml");
    }
    readDatesAsIso8601 = true;

    const EntryNames names(entries);
    std::vector<std::wstring> sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    bool hadMarkups = false;
    for (const std::wstring& entry : sorted) {
        if (lowerAscii(fileNamePart(entry)) != L"markup.bcf")
            continue;
        const size_t separator = entry.find_last_of(L"\\/");
        const std::wstring folder = separator == std::wstring::npos ? std::wstring() : entry.substr(0, separator);
        if (!isGuid(folder)) {
            // Its name would name the topic's folder and entries.
            reportImportProblem(ImportReport::unreadableMarkup, entry);
            continue;
        }
        hadMarkups = true;
        Topic* topic = container.newTopic();
        topic->Guid = folder;
        const wchar_t* unknown = plugin.translate("unknown");
        topic->CreationAuthor = unknown ? unknown : L"";
        MarkupRead read = MarkupRead::unreadable;
        const int unreadBefore = unreadFieldCount;
        try {
            read = readMarkupOf(reader, entry, *topic, &state);
        } catch (...) {
        }
        // Dates and booleans that were no such values cost only their fields.
        if (read == MarkupRead::read && unreadFieldCount > unreadBefore)
            reportImportProblem(ImportReport::droppedField, topic->Title.empty() ? entry : topic->Title);
        if (read != MarkupRead::read) {
            if (read == MarkupRead::unreadable)
                reportImportProblem(ImportReport::unreadableMarkup, entry);
            container.deleteTopic(topic);
            continue;
        }
        if (wantsFixedViewpoint(*topic, folder, names))
            readBcf10Viewpoint(reader, *topic, folder);
    }
    for (const std::wstring& part : state.notKept)
        reportImportProblem(ImportReport::notKept, part);
    container.updateRelatedTopicTexts();
    if (container.topicCount() == 0 && (!hasVersion || hadMarkups))
        result.fault = unreadableArchiveReason(reader, entries.size(), hadMarkups);
    result.container = detached.take();
    return result;
}

} // namespace

bool readMarkup(FileVLFReader& reader, const std::wstring& entryName, Topic& topic)
{
    try {
        return readMarkupOf(reader, entryName, topic, nullptr) == MarkupRead::read;
    } catch (...) {
        return false;
    }
}

void readBcf10Viewpoint(FileVLFReader& reader, Topic& topic) { readBcf10Viewpoint(reader, topic, topic.Guid); }

void readBcf10Viewpoint(FileVLFReader& reader, Topic& topic, const std::wstring& folder)
{
    const bool snapshotNeeded = !reader.format().isBcf2x();
    std::wstring path = folder + L"\\viewpoint.bcfv";
    auto viewpoint = std::make_unique<Viewpoint>(thePlugin().handle, reader.format());
    try {
        if (!readViewpointFile(reader, path, *viewpoint, reader.format())) {
            reportImportProblem(ImportReport::missingFile, path);
            return;
        }
        readViewpointBitmaps(reader, *viewpoint, folder);
        path = folder + L"\\snapshot.png";
        // A view without its picture is still the topic's view.
        viewpoint->Snapshot = readPictureEntry(reader, path, snapshotNeeded);
    } catch (...) {
        reportImportProblem(ImportReport::unreadableFile, path);
        return;
    }
    topic.setViewpoint(viewpoint.release());
}

bool openIfcFromBcf(Plugin& plugin, FileVLFReader& reader, const std::vector<std::wstring>& entries)
{
    const std::wstring& archivePath = reader.path;
    const auto model = std::find_if(entries.begin(), entries.end(), [](const std::wstring& name) {
        if (name.size() <= 3)
            return false;
        const size_t dot = name.rfind(L'.');
        return dot != std::wstring::npos && lowerAscii(name.substr(dot)) == L".ifc";
    });
    Zip_File* zip = reader.archive();
    if (model == entries.end() || !zip)
        return false;
    // A model the archive may not inflate is not offered: the import's
    // report says so.
    const bool found = zip->locateFile(wideToUtf8(*model).c_str());
    if (found && (zip->currentFullSize() > Zip_File::largestEntry || zip->currentFullSize() > zip->inflateBudget())) {
        reportImportProblem(ImportReport::tooLarge, *model);
        return false;
    }
    const HWND owner = topicsWindowHandle();
    if (!askQuestion(owner, "message.OpenIfcFromBCFQuestion", fileNamePart(archivePath), *model))
        return false;

    const std::wstring folder = plugin.dataFolder() + L"IfcFiles_TMP\\";
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // The name comes from the archive: it must not lead out of the folder.
    const std::optional<std::wstring> target = safeExtractionPath(folder, *model);
    bool extracted = false;
    if (target && found && zip->locateFile(wideToUtf8(*model).c_str())) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(*target).parent_path(), ignored);
        extracted = zip->extractCurrent(*target);
    }
    if (!extracted) {
        showError(owner, "message.ReadFileError", *model, archivePath);
        return false;
    }
    // Kept for the load the host makes of it; a host that does not take the
    // model makes none, and the next load of another model is not this one.
    plugin.keepDocumentOnNextLoad = true;
    if (!HostApi::load_ifc(plugin.handle, target->c_str())) {
        plugin.keepDocumentOnNextLoad = false;
        return false;
    }
    HostApi::invalidate(plugin.handle);
    return true;
}

bool readBcf(Plugin& plugin, FileVLFReader& reader, bool track, const std::function<bool()>& confirmReplace)
{
    const HWND owner = topicsWindowHandle();
    ImportReport report;
    ArchiveRead read;
    try {
        read = readArchive(plugin, reader);
    } catch (...) {
        showError(owner, "message.LoadFileError", reader.path);
        return false;
    }
    if (read.fault) {
        showError(owner, "message.NotBcfArchive", reader.path, translateText(read.fault));
        return false;
    }
    if (confirmReplace && !confirmReplace()) {
        discardCommentFile(plugin, std::move(read.container));
        return false;
    }
    bool failed = false;
    bool adopted = false;
    try {
        if (openIfcFromBcf(plugin, reader, read.entries)) {
            plugin.defaultViewState.clear();
            plugin.defaultLines.clear();
            plugin.defaultBitmaps.clear();
        }
        plugin.adoptCommentFile(std::move(read.container));
        adopted = true;
        plugin.notifyClashPlugin();
        CommentFile& container = *plugin.commentFile;
        const int32_t count = container.topicCount();
        if (count > 0) {
            plugin.currentTopic = container.topicAt(static_cast<size_t>(count - 1));
            plugin.enableSaveButtons(true);
        }
        if (track)
            for (int32_t index = 0; index < count; ++index)
                plugin.trackedTopicGuids.insert(container.topicAt(static_cast<size_t>(index))->Guid);
    } catch (...) {
        // Before the swap the user's topics are still the open ones; after
        // it the imported ones are. Either way nothing is dropped.
        failed = true;
        if (read.container)
            discardCommentFile(plugin, std::move(read.container));
        if (!plugin.commentFile)
            plugin.openCommentFile(std::wstring());
    }
    if (modelLoaded(plugin))
        plugin.updateButtons(false);
    if (plugin.commentFile)
        plugin.commentFile->sortTopicsByIndex();
    if (failed)
        showError(owner, "message.LoadFileError", reader.path);
    else
        report.show(owner, reader.path);
    return adopted;
}

// --- export ---------------------------------------------------------------------------

namespace {

struct ExportState {
    std::vector<uint8_t> viewState;
    bool embedModel = false;
    bool modelHandled = false;
    // The entries of the documents, and those written so far (folded).
    DocumentEntries documents;
    std::set<std::wstring> written;
    // What could not go into the archive, told once at its end.
    ImportReport* report = nullptr;
};

void writeHeader(Plugin& plugin, FileVLFWriter& writer, xml::Node root, ExportState& state)
{
    const HostId all = plugin.allObjectsId;
    const int32_t count = HostApi::get_childs(plugin.handle, all, nullptr, 0);
    std::vector<HostId> projects(static_cast<size_t>(std::max(count, 0)));
    if (!projects.empty())
        projects.resize(static_cast<size_t>(
            std::max(0, HostApi::get_childs(plugin.handle, all, projects.data(), static_cast<int32_t>(projects.size())))));
    if (projects.empty()) {
        // Only the 2.0 schema requires a header, with at least one file in it;
        // the later one leaves the header out when there is no model to name.
        if (writer.format().isBcf20())
            root.addChild(L"Header").addChild(L"File");
        return;
    }
    xml::Node header = root.addChild(L"Header");
    const std::wstring modelPath = loadedModelPath(plugin);
    const std::wstring fileName = fileNamePart(modelPath);
    for (const HostId project : projects) {
        xml::Node file = header.addChild(L"File");
        // An unknown project or file name is left out rather than written empty.
        const std::wstring projectGuid = ifcGuidOf(plugin, project);
        if (!projectGuid.empty())
            file.setAttribute(L"IfcProject", projectGuid);
        if (!fileName.empty())
            file.addChild(L"Filename").setText(fileName);
        if (!state.embedModel || state.modelHandled)
            continue;
        state.modelHandled = true;
        std::error_code error;
        if (!modelPath.empty() && std::filesystem::exists(std::filesystem::path(modelPath), error)) {
            file.setAttribute(L"isExternal", L"false");
            file.addChild(L"Reference").setText(fileName);
            plugin.writeDocumentFile(writer, modelPath, fileName);
        } else {
            showError(topicsWindowHandle(), "message.FileNotFound", modelPath);
        }
    }
}

void writeViewpointsEntry(FileVLFWriter& writer, xml::Node root, const std::wstring& folder, Viewpoint& viewpoint,
                          bool main)
{
    const FileFormat format = writer.format();
    viewpoint.writeViewpointEntry(root.addChild(L"Viewpoints"), format, main);
    writeViewpointFile(writer, folder + L"\\" + (main ? std::wstring(L"viewpoint.bcfv") : viewpoint.ViewpointFileName),
                       viewpoint, format);
    writeSnapshots(writer, folder, viewpoint, main);
    writeViewpointBitmaps(writer, viewpoint);
}

// The GUID of the view an export makes for a topic kept as a picture and a
// view state: made from the topic's GUID, so the same at every export.
std::wstring madeViewGuid(const std::wstring& topicGuid)
{
    const std::wstring folded = lowerAscii(topicGuid);
    const uint64_t high = hashTextWithSeed(hashText(L"view made for the archive"), folded.c_str());
    const uint64_t low = hashTextWithSeed(high, folded.c_str());
    wchar_t text[40];
    swprintf(text, 40, L"%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(high >> 32),
             static_cast<unsigned>((high >> 16) & 0xffff), static_cast<unsigned>(high & 0xfff),
             static_cast<unsigned>(((low >> 48) & 0x3fff) | 0x8000),
             static_cast<unsigned long long>(low & 0xffffffffffffull));
    return text;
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

void writeTopic(Plugin& plugin, FileVLFWriter& writer, Topic& topic, ExportState& state)
{
    const FileFormat format = writer.format();
    // Never a name read from a file: the topic's GUID as one of ours.
    const std::wstring folder = nameGuid(topic.Guid);
    const TopicAsItWas keep(*plugin.commentFile, topic);
    // Each internal document under an entry of its own that takes none of
    // the archive's other names; the markup names it there.
    std::vector<DocumentReference*> documents;
    const auto nameDocuments = [&](std::vector<DocumentReference>& references) {
        for (DocumentReference& reference : references)
            if (reference.hasInternalDocument()) {
                reference.InternalName =
                    state.documents.nameFor(reference.InternalName, Plugin::documentSource(reference));
                documents.push_back(&reference);
            }
    };
    nameDocuments(topic.DocumentReferences);
    for (const auto& comment : topic.comments)
        nameDocuments(comment->DocumentReferences);
    Viewpoint* main = topic.viewpoint();
    if (!main && topic.snapshot()) {
        plugin.setViewState(state.viewState);
        const std::vector<Line> lines = topic.lines();
        const std::vector<Bitmap> bitmaps = topic.bitmaps();
        plugin.makeTopicViewpointFromViewState(&topic, false);
        // Without a model or a view state the picture alone makes the view,
        // so that the archive still shows it.
        if (!topic.viewpoint())
            if (const vcl::MemoryStream* picture = topic.snapshot()) {
                auto copy = std::make_unique<vcl::MemoryStream>();
                copy->loadFrom(*picture);
                topic.setViewpoint(new Viewpoint(std::move(copy), plugin.handle, FileFormat::comments_2));
            }
        if (Viewpoint* made = topic.viewpoint()) {
            // Under a GUID of its own that every export of the topic gives
            // it, so that the archive does not change from one to the next.
            auto stable = std::make_unique<Viewpoint>(*made);
            stable->Guid = madeViewGuid(topic.Guid);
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
    writeHeader(plugin, writer, root, state);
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
        writeViewpointsEntry(writer, root, folder, *main, true);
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
            writeViewpointsEntry(writer, root, folder, *viewpoint, false);
        }
    }
    // A document that topics and comments share is one entry.
    for (const DocumentReference* reference : documents)
        if (state.written.insert(foldedEntryName(reference->InternalName)).second)
            plugin.writeDocumentEntry(writer, *reference, reference->InternalName, *state.report);
    writeDocument(writer, folder + L"\\markup.bcf", document);
}

} // namespace

bool writeBcf(Plugin& plugin, FileVLFWriter& writer)
{
    const HWND owner = topicsWindowHandle();
    CommentFile* container = plugin.commentFile.get();
    if (!container || container->topicCount() == 0) {
        showWarning(owner, "message.NoTopicCreated");
        return false;
    }
    plugin.notifyClashPlugin();
    ImportReport report;
    ExportState state;
    state.report = &report;
    const bool withModel = modelLoaded(plugin);
    if (withModel)
        plugin.getViewState(state.viewState);
    try {
        const ModelObjectsScope modelObjects(plugin.handle);
        writePluginVersion(writer);
        const FileFormat format = writer.format();
        if (format.isBcf2x()) {
            if (withModel)
                state.embedModel = askQuestion(owner, "message.SaveWithIfcProject");
            writeBcfVersion(writer);
            writeExtensionsXsd(writer);
            writeBcfProject(plugin, writer, container->ProjectId, container->Name);
        }
        for (int32_t index = 0; index < container->topicCount(); ++index)
            writeTopic(plugin, writer, *container->topicAt(static_cast<size_t>(index)), state);
    } catch (...) {
        // The view the user had comes back even when the export did not.
        if (withModel)
            plugin.setViewState(state.viewState);
        HostApi::invalidate(plugin.handle);
        showError(owner, "message.SaveError");
        return false;
    }
    if (withModel)
        plugin.setViewState(state.viewState);
    HostApi::invalidate(plugin.handle);
    report.show(owner, std::wstring(), "message.Save.Problems");
    return true;
}
