// The archive-level documents of a BCF archive: bcf.version written,
// project.bcfp with its extension schema, and the plugin version entry.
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
    // The location is chosen by whether the writer's format is 2.0; the other formats share the
    // second choice.
    root.setAttribute(L"xsi:noNamespaceSchemaLocation", schemaLocation(format.isBcf20(), L"version.xsd"));
    root.addChild(L"DetailedVersion").setText(version);
    writeDocument(writer, L"bcf.version", document);
}

// The type names itself as its base because a type inside xs:redefine must restrict its own
// earlier definition. Without values the restriction stands empty and so narrows nothing.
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
    // Name and list are paired by index, and readValueListRestriction pairs them the same way.
    // Changing the order of one without the other would put values into the wrong list.
    for (size_t index = 0; index < 7; ++index)
        writeSimpleType(redefine, kValueListNames[index], container.valueLists[index]);
    writeDocument(writer, L"extensions.xsd", document);
}

void writeBcfProject(StorageHost& host, FileVLFWriter& writer, const std::wstring& projectId,
                     const std::wstring& projectName)
{
    const HostId project = projectOfModel(host);
    // Without objects in the model there is nothing to take an id or a name from, so both stay as
    // they were passed, even when empty.
    const bool withModel = !host.modelObjectIds().empty();
    std::wstring id = projectId;
    if (id.empty() && withModel)
        id = ifcGuidOf(host, project);
    std::wstring name = projectName;
    if (name.empty() && withModel) {
        // Zeroed first, so a call that fills in nothing leaves a null name, which becomes an empty
        // one below.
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
    // Must be the entry name that writeExtensionsXsd writes under, since readBcfProject opens the
    // schema by this text.
    root.addChild(L"ExtensionSchema").setText(L"extensions.xsd");
    writeDocument(writer, L"project.bcfp", document);
}

void readValueListRestriction(const xml::Node& simpleType, CommentFile* document)
{
    const std::wstring name = simpleType.requiredAttribute(L"name");
    const xml::Node restriction = simpleType.childWithLocalName(L"restriction");
    if (!restriction)
        throw xml::Error("xs:simpleType " + wideToUtf8(name) + " has no restriction");
    // The values are gathered in full before a list is touched: a child without a value raises
    // while the document is still unchanged.
    std::vector<std::wstring> values;
    for (const xml::Node& enumeration : restriction.children())
        values.push_back(enumeration.requiredAttribute(L"value"));

    // A type whose name is not among the known lists falls through the loop and is ignored without
    // an error.
    for (size_t index = 0; index < std::size(kValueListNames); ++index) {
        if (name != kValueListNames[index])
            continue;
        // An empty restriction keeps the list the document already has, rather than clearing it.
        if (!values.empty() && document)
            document->valueLists[index] = std::move(values);
        return;
    }
}

// Works in two steps, the project's fields and then the schema they name. An error in the second
// returns false but does not undo the first: the id, name and schema name already read stay in the
// container.
bool readBcfProject(FileVLFReader& reader, const std::vector<std::wstring>& entries, CommentFile& container)
{
    try {
        const std::wstring name = findRootEntry(entries, L"project.bcfp");
        if (name.empty())
            return false;
        // When the entry does not open, the fields keep their values, and the schema step goes by
        // the ExtensionSchema the container already holds.
        if (reader.open(name.c_str())) {
            const xml::Document document = parseEntry(reader, name);
            const xml::Node root = document.root();
            container.ExtensionSchema = root.child(L"ExtensionSchema").text();
            // A Project element replaces only what it gives, so a missing ProjectId or Name leaves
            // the earlier value. Only a document without the element clears both.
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
        // The schema is opened by the name the project document gives, so it need not be called
        // "extensions.xsd".
        if (!container.ExtensionSchema.empty() && reader.open(container.ExtensionSchema.c_str())) {
            const xml::Document schema = parseEntry(reader, container.ExtensionSchema);
            // A schema that fails halfway leaves every list as it was.
            const auto before = container.valueLists;
            // Types are taken one by one, so a later one can raise after earlier lists were
            // replaced. If the first type sets its list and the second has no restriction, the
            // copy puts the first list back, and the rethrow makes the outer handler return false.
            try {
                // Matching by local name accepts whatever prefix the schema gives its elements,
                // "xs:" or another.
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
