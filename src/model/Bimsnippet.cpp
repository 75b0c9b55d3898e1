/*
 * Carries a snippet between its fields and its XML element. On reading, a missing attribute or
 * child leaves the field's earlier value, except for isExternal, which is assigned in either case
 * with false handed over as the fallback. Writing puts out both attributes even when empty.
 */
#include "model/Bimsnippet.h"

#include "model/Topic.h"

#include "platform/vcl/Number_text.h"

void BimSnippet::readXml(xml::Node element, ReadOptions& options)
{
    isExternal = readBoolField(element.attribute(L"isExternal"), false, options);
    if (const std::optional<std::wstring> type = element.attribute(L"SnippetType"))
        SnippetType = *type;
    if (xml::Node reference = element.child(L"Reference"))
        Reference = reference.text();
    if (xml::Node schema = element.child(L"ReferenceSchema"))
        ReferenceSchema = schema.text();
}

void BimSnippet::writeXml(xml::Node parent) const
{
    xml::Node snippet = parent.addChild(L"BimSnippet");
    snippet.setAttribute(L"SnippetType", SnippetType);
    snippet.setAttribute(L"isExternal", vcl::boolToText(isExternal));
    // The schema requires both elements, empty or not.
    snippet.addChild(L"Reference").setText(Reference);
    snippet.addChild(L"ReferenceSchema").setText(ReferenceSchema);
}
