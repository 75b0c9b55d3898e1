// A small XML document and node interface over pugixml, for every XML file of
// the issue model, the BCF archives and the own container.
//
// - Names and texts are UTF-16 in memory; documents are saved as UTF-8 with
//   the declaration <?xml version="1.0" encoding="UTF-8"?>, no BOM, indented
//   by two blanks, lines ended by a line feed.
// - Looking something up never creates it: a missing child is a null Node,
//   a missing attribute is an empty optional (not the same as an empty value).
// - Only element children are listed; comments and processing instructions
//   are skipped. An element's text joins all its text and CDATA children.
// - Parsing detects UTF-8, UTF-16 and UTF-32 (with or without a BOM); a
//   document that is not well-formed raises xml::Error. A DOCTYPE is skipped
//   and never processed, so no DTD or external entity is ever read.
//
// A Node is a light handle into its Document and is valid while the Document
// lives. Reading from a null Node gives nothing; changing one raises.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace xml {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Node {
public:
    Node() = default;

    bool isNull() const { return m_node.empty(); }
    explicit operator bool() const { return !isNull(); }

    // The qualified name ("xs:schema") and the part after its prefix ("schema").
    std::wstring name() const;
    std::wstring localName() const;

    // The parent element; null for the document element.
    Node parent() const;

    // Element children in document order.
    std::vector<Node> children() const;
    // The first element child with exactly this name, or a null Node.
    Node child(const std::wstring& name) const;
    // The first element child whose qualified or local name is this one (an
    // element written with or without a namespace prefix), or a null Node.
    Node childWithLocalName(const std::wstring& name) const;
    // As child(), but a missing child raises xml::Error.
    Node requiredChild(const std::wstring& name) const;
    // Appends a new element child.
    Node addChild(const std::wstring& name);
    // Appends a deep copy of an element of this or another document.
    Node addCopy(const Node& source);

    // All text and CDATA children joined; empty for a null Node.
    std::wstring text() const;
    // Replaces the text and CDATA children by one text (none when empty).
    void setText(const std::wstring& text);

    bool hasAttribute(const std::wstring& name) const;
    // The value, or nothing when the attribute is missing.
    std::optional<std::wstring> attribute(const std::wstring& name) const;
    // The value; a missing attribute raises xml::Error.
    std::wstring requiredAttribute(const std::wstring& name) const;
    // The values of all attributes, in document order.
    std::vector<std::wstring> attributeValues() const;
    // The names and values of all attributes, in document order.
    std::vector<std::pair<std::wstring, std::wstring>> attributes() const;
    // Sets an existing attribute in place, or appends a new one.
    void setAttribute(const std::wstring& name, const std::wstring& value);

    friend bool operator==(const Node& a, const Node& b) { return a.m_node == b.m_node; }
    friend bool operator!=(const Node& a, const Node& b) { return a.m_node != b.m_node; }

private:
    friend class Document;
    explicit Node(pugi::xml_node node)
        : m_node(node.type() == pugi::node_element ? node : pugi::xml_node()) {}
    pugi::xml_node element() const; // raises on a null node

    pugi::xml_node m_node;
};

class Document {
public:
    // An empty document, without a document element.
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses bytes in any of the detected encodings; raises xml::Error.
    static Document parse(const void* data, size_t size);
    static Document parse(const std::string& bytes) { return parse(bytes.data(), bytes.size()); }

    // The document element, or a null Node.
    Node root() const;
    // Creates the document element; raises when there is one already.
    Node addRoot(const std::wstring& name);

    // The whole document as UTF-8 bytes.
    std::string save() const;

private:
    std::unique_ptr<pugi::xml_document> m_doc;
};

} // namespace xml
