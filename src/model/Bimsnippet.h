// A topic's reference to a piece of model data in some schema.
#pragma once

#include "model/Read_options.h"
#include "platform/xml/Xml_document.h"

#include <string>

class BimSnippet {
public:
    // Reads the "BimSnippet" element.
    void readXml(xml::Node element, ReadOptions& options);
    // Adds a "BimSnippet" element to the parent.
    void writeXml(xml::Node parent) const;

    std::wstring SnippetType;
    bool isExternal = false;
    std::wstring Reference;
    std::wstring ReferenceSchema;
};
