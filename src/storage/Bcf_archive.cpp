// The archive-level documents of a BCF archive: bcf.version, project.bcfp
// with its extension schema, and the plugin version entry.
#include "storage/Bcf.h"
#include "storage/Bcf_shared.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "framework/Ks_plugin_base.h"
#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "platform/png/Png_image.h"
#include "storage/Storage_host.h"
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

using namespace bcf;

// --- archive-level documents ----------------------------------------------------------

void writePluginVersion(FileVLFWriter& writer, const std::wstring& versionText)
{
    xml::Document document;
    document.addRoot(L"PluginVersion").setText(versionText);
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

void writeExtensionsXsd(FileVLFWriter& writer, const CommentFile& container)
{
    xml::Document document;
    xml::Node root = document.addRoot(L"xs:schema");
    root.setAttribute(L"xmlns:xs", kXsNamespace);
    xml::Node redefine = root.addChild(L"xs:redefine");
    redefine.setAttribute(L"schemaLocation", schemaLocation(writer.format().isBcf20(), L"markup.xsd"));
    for (size_t index = 0; index < 7; ++index)
        writeSimpleType(redefine, kValueListNames[index], container.valueLists[index]);
    writeDocument(writer, L"extensions.xsd", document);
}

void writeBcfProject(StorageHost& host, FileVLFWriter& writer, const std::wstring& projectId,
                     const std::wstring& projectName)
{
    const HostId project = projectOfModel(host);
    const bool withModel = !host.modelObjectIds().empty();
    std::wstring id = projectId;
    if (id.empty() && withModel)
        id = ifcGuidOf(host, project);
    std::wstring name = projectName;
    if (name.empty() && withModel) {
        viewer::ObjectInfo info{};
        HostApi::get_object_info(host.hostHandle(), &project, &info, 1);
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

namespace {

// bcf.version as the archive holds it: its VersionId and DetailedVersion,
// both empty when it is missing or does not read.
struct VersionDocument {
    bool present = false; // at the archive's root, whether it reads or not
    std::wstring id;
    std::wstring detailed;
};

VersionDocument readVersionDocument(VLFReader& reader, const std::vector<std::wstring>& entries)
{
    VersionDocument version;
    try {
        const std::wstring name = findRootEntry(entries, L"bcf.version");
        version.present = !name.empty();
        if (!version.present)
            return version;
        const xml::Document document = parseEntry(reader, name);
        const xml::Node root = document.root();
        version.id = root.requiredAttribute(L"VersionId");
        if (const xml::Node detailed = root.child(L"DetailedVersion"))
            version.detailed = detailed.text();
    } catch (...) {
        // What was reached so far stands.
    }
    return version;
}

// The format a version document names; BCF 1.0 for none. A later version is
// read through the 2.1 readers (rewritten first) and kept as 2.1.
FileFormat formatOf(const VersionDocument& version)
{
    FileFormat format = FileFormat::bcf_1_0;
    if (version.id.empty())
        return format;
    if (version.id == L"2.1" || isBcf3Version(version.id))
        format = FileFormat::bcf_2_1;
    else if (version.id == L"2.0")
        format = FileFormat::bcf_2_0;
    if (version.detailed == L"2.1 KUBUS BV")
        format = FileFormat::bcf_2_1_bimcollab;
    else if (version.detailed == L"2.0 KUBUS BV")
        format = FileFormat::bcf_2_0_bimcollab;
    return format;
}

// The version ids whose archives have a reader of their own.
bool knownVersionId(const std::wstring& id)
{
    return id == L"1.0" || id == L"2.0" || id == L"2.1" || isBcf3Version(id);
}

enum class MarkupForm {
    fixedView, // at most the one view of fixed file names a 1.0 archive has
    bcf2x,     // views listed beside the topic under files of their own
    bcf30,     // views inside the topic
};

// The folders that hold, at any depth, a visualization file other than the
// fixed one of every version, folded: their markups are the likeliest to
// list views of files of their own.
std::set<std::wstring> foldersWithOwnViewFiles(const std::vector<std::wstring>& entries)
{
    std::set<std::wstring> folders;
    for (const std::wstring& entry : entries) {
        std::wstring folder = folderOf(entry);
        const std::wstring file = asciiLower(folder.empty() ? entry : entry.substr(folder.size() + 1));
        if (file.size() <= 5 || file.compare(file.size() - 5, 5, L".bcfv") != 0 || file == L"viewpoint.bcfv")
            continue;
        for (; !folder.empty(); folder = folderOf(folder))
            folders.insert(foldedEntryName(folder));
    }
    return folders;
}

// The markups in the order the guess reads them: first those beside a
// visualization file of their own, then every other one. A markup may list
// views whose files are missing, so none is left out: it can still tell.
std::vector<std::wstring> markupsToGuessBy(const std::vector<std::wstring>& entries)
{
    const std::set<std::wstring> folders = foldersWithOwnViewFiles(entries);
    std::vector<std::wstring> likely, others;
    for (const std::wstring& entry : entries)
        if (namesMarkup(entry))
            (folders.count(foldedEntryName(folderOf(entry))) ? likely : others).push_back(entry);
    likely.insert(likely.end(), others.begin(), others.end());
    return likely;
}

// What the markups' shape says of their version: the first markup that lists
// views of BCF 3.0 or of 2.x decides, whether their files are there or not;
// markups whose only view is the fixed one of every version decide nothing,
// so a 1.0 archive is told only once every markup has been read.
MarkupForm markupForm(VLFReader& reader, const std::vector<std::wstring>& entries)
{
    // The guess is no part of the import: what it inflates is given back,
    // so that every markup it read is read again in full.
    const Zip_File::BudgetGivenBack budget(archiveOf(reader));
    for (const std::wstring& entry : markupsToGuessBy(entries)) {
        try {
            const xml::Document document = parseEntry(reader, entry);
            const xml::Node root = document.root();
            if (const xml::Node topic = root.childWithLocalName(L"Topic"); topic && topic.childWithLocalName(L"Viewpoints"))
                return MarkupForm::bcf30;
            for (const xml::Node& views : root.children()) {
                if (views.localName() != L"Viewpoints")
                    continue;
                const std::wstring file = asciiLower(views.child(L"Viewpoint").text());
                if (!file.empty() && file != L"viewpoint.bcfv")
                    return MarkupForm::bcf2x;
            }
        } catch (...) {
            // A markup that does not read tells nothing; its topic is
            // reported when it is read.
        }
    }
    return MarkupForm::fixedView;
}

} // namespace

FileFormat readBcfVersion(VLFReader& reader, const std::vector<std::wstring>& entries)
{
    return formatOf(readVersionDocument(reader, entries));
}

ArchiveVersion bcf::readArchiveVersion(VLFReader& reader, const std::vector<std::wstring>& entries,
                                       ImportReport& report)
{
    const VersionDocument document = readVersionDocument(reader, entries);
    ArchiveVersion version;
    version.present = document.present;
    version.format = formatOf(document);
    version.newer = isBcf3Version(document.id);
    if (document.present && knownVersionId(document.id))
        return version;
    // A version document that cannot say which version, or none where the
    // markups list views a 1.0 archive does not have: read as 1.0, those views
    // would be left out in silence. The markups' shape decides, and it is said.
    const MarkupForm form = markupForm(reader, entries);
    if (!document.present && form == MarkupForm::fixedView)
        return version; // a 1.0 archive, which has no version document
    const bool viewsInsideTopics = form == MarkupForm::bcf30;
    report.add(ImportReport::versionGuessed,
               std::wstring(L"bcf.version (BCF ") + (viewsInsideTopics ? L"3.0" : L"2.1") + L")");
    version.format = FileFormat::bcf_2_1;
    version.newer = viewsInsideTopics;
    return version;
}

void readValueListRestriction(const xml::Node& simpleType, CommentFile* document)
{
    const std::wstring name = simpleType.requiredAttribute(L"name");
    const xml::Node restriction = simpleType.childWithLocalName(L"restriction");
    if (!restriction)
        throw xml::Error("xs:simpleType " + wideToUtf8(name) + " has no restriction");
    std::vector<std::wstring> values;
    for (const xml::Node& enumeration : restriction.children())
        values.push_back(enumeration.requiredAttribute(L"value"));

    for (size_t index = 0; index < std::size(kValueListNames); ++index) {
        if (name != kValueListNames[index])
            continue;
        if (!values.empty() && document)
            document->valueLists[index] = std::move(values);
        return;
    }
}

bool readBcfProject(FileVLFReader& reader, const std::vector<std::wstring>& entries, CommentFile& container)
{
    try {
        const std::wstring name = findRootEntry(entries, L"project.bcfp");
        if (name.empty())
            return false;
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
            const auto before = container.valueLists;
            try {
                if (const xml::Node redefine = schema.root().childWithLocalName(L"redefine"))
                    for (const xml::Node& child : redefine.children())
                        if (child.localName() == L"simpleType")
                            readValueListRestriction(child, &container);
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
