/*
 * Fills, copies, reads and writes one link to a document. The isExternal flag decides which fields
 * count: a link lives in ReferencedDocument, an internal document made here in InternalName and
 * LocalPath. Reading sets that flag first, because the treatment of slashes depends on it, and
 * writing turns the slashes back.
 */
#include "model/Documentreference.h"

#include "model/Topic.h"

#include "framework/Helpfunctions.h"
#include "framework/Ks_plugin_base.h"
#include "platform/File_names.h"
#include "platform/vcl/Number_text.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

DocumentReference::DocumentReference(const std::wstring& description, const std::wstring& path, bool external,
                                     const std::wstring& internalName)
    : Guid(newGuidText(true)), Description(description), isExternal(external)
{
    if (external) {
        ReferencedDocument = path;
    } else {
        InternalName = internalName;
        LocalPath = path;
    }
}

void DocumentReference::assignContent(const DocumentReference& other)
{
    Description = other.Description;
    ReferencedDocument = other.ReferencedDocument;
    isExternal = other.isExternal;
    InternalName = other.InternalName;
    LocalPath = other.LocalPath;
    // Both references then share the same constant bytes; nothing is duplicated, and the bytes
    // live until the last holder lets go.
    KeptBytes = other.KeptBytes;
    KeptStored = other.KeptStored;
}

std::wstring DocumentReference::location() const
{
    return isExternal ? ReferencedDocument : LocalPath;
}

std::wstring DocumentReference::displayName() const
{
    return isExternal ? ReferencedDocument : InternalName;
}

void DocumentReference::readXml(xml::Node element, ReadOptions& options)
{
    // No attribute means an internal document.
    isExternal = readBoolField(element.attribute(L"isExternal"), false, options);
    // A missing attribute or child element leaves its field as it was, so an object that is read
    // into twice can keep older values.
    if (const std::optional<std::wstring> guid = element.attribute(L"Guid"))
        Guid = *guid;
    // Only an internal path is converted: "../a/b.pdf" becomes "..\a\b.pdf", while a web link must
    // keep its slashes to stay valid.
    if (xml::Node document = element.child(L"ReferencedDocument"))
        ReferencedDocument = isExternal ? document.text() : toBackslashes(document.text());
    if (xml::Node description = element.child(L"Description"))
        Description = description.text();
}

void DocumentReference::writeXml(xml::Node element) const
{
    if (!Guid.empty())
        element.setAttribute(L"Guid", Guid);
    // Written only when true, since readXml takes a missing attribute as false.
    if (isExternal)
        element.setAttribute(L"isExternal", L"true");
    if (!ReferencedDocument.empty())
        element.addChild(L"ReferencedDocument")
            .setText(isExternal ? ReferencedDocument : toForwardSlashes(ReferencedDocument));
    if (!Description.empty())
        element.addChild(L"Description").setText(Description);
}

std::wstring documentsPath(const std::wstring& path)
{
    if (path.empty())
        return std::wstring();
    // Files of the same name from different folders give the same result here, so this alone does
    // not make a name unique.
    return L"Documents\\" + fileNameOf(path);
}

std::wstring toBackslashes(const std::wstring& text)
{
    std::wstring result = text;
    std::replace(result.begin(), result.end(), L'/', L'\\');
    return result;
}

std::wstring toForwardSlashes(const std::wstring& text)
{
    std::wstring result = text;
    std::replace(result.begin(), result.end(), L'\\', L'/');
    return result;
}
