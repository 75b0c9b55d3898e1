#include "platform/xml/Xml_document.h"

#include "platform/Text_helpers.h"

#include <cstring>

namespace xml {

namespace {

std::wstring wide(const char* utf8)
{
    return utf8ToWide(utf8 ? std::string(utf8) : std::string());
}

bool isText(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// No declaration, comment, processing instruction or DOCTYPE node is kept;
// entity references beyond the five predefined ones and character references
// stay as they are written.
constexpr unsigned parseOptions = pugi::parse_default;

} // namespace

// ---- Node ----

pugi::xml_node Node::element() const
{
    if (isNull())
        throw Error("XML node does not exist");
    return m_node;
}

std::wstring Node::name() const
{
    return isNull() ? std::wstring() : wide(m_node.name());
}

std::wstring Node::localName() const
{
    const std::wstring full = name();
    const size_t colon = full.find(L':');
    return colon == std::wstring::npos ? full : full.substr(colon + 1);
}

Node Node::parent() const
{
    if (isNull())
        return Node();
    return Node(m_node.parent()); // the document node is no element: null
}

std::vector<Node> Node::children() const
{
    std::vector<Node> result;
    if (isNull())
        return result;
    for (pugi::xml_node c = m_node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            result.push_back(Node(c));
    return result;
}

Node Node::child(const std::wstring& name) const
{
    if (isNull())
        return Node();
    return Node(m_node.child(wideToUtf8(name).c_str()));
}

Node Node::requiredChild(const std::wstring& name) const
{
    Node c = child(name);
    if (!c)
        throw Error("Missing XML element \"" + wideToUtf8(name) + "\"");
    return c;
}

Node Node::addChild(const std::wstring& name)
{
    if (name.empty())
        throw Error("XML element without a name");
    return Node(element().append_child(wideToUtf8(name).c_str()));
}

Node Node::addCopy(const Node& source)
{
    return Node(element().append_copy(source.element()));
}

std::wstring Node::text() const
{
    if (isNull())
        return std::wstring();
    std::string joined;
    for (pugi::xml_node c = m_node.first_child(); c; c = c.next_sibling())
        if (isText(c))
            joined += c.value();
    return utf8ToWide(joined);
}

void Node::setText(const std::wstring& text)
{
    pugi::xml_node e = element();
    for (pugi::xml_node c = e.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (isText(c))
            e.remove_child(c);
        c = next;
    }
    if (!text.empty())
        e.append_child(pugi::node_pcdata).set_value(wideToUtf8(text).c_str());
}

bool Node::hasAttribute(const std::wstring& name) const
{
    return !isNull() && m_node.attribute(wideToUtf8(name).c_str());
}

std::vector<std::wstring> Node::attributeValues() const
{
    std::vector<std::wstring> values;
    if (!isNull())
        for (pugi::xml_attribute a : m_node.attributes())
            values.push_back(wide(a.value()));
    return values;
}

std::vector<std::pair<std::wstring, std::wstring>> Node::attributes() const
{
    std::vector<std::pair<std::wstring, std::wstring>> all;
    if (!isNull())
        for (pugi::xml_attribute a : m_node.attributes())
            all.emplace_back(wide(a.name()), wide(a.value()));
    return all;
}

std::optional<std::wstring> Node::attribute(const std::wstring& name) const
{
    if (isNull())
        return std::nullopt;
    pugi::xml_attribute a = m_node.attribute(wideToUtf8(name).c_str());
    if (!a)
        return std::nullopt;
    return wide(a.value());
}

std::wstring Node::requiredAttribute(const std::wstring& name) const
{
    std::optional<std::wstring> value = attribute(name);
    if (!value)
        throw Error("Missing XML attribute \"" + wideToUtf8(name) + "\"");
    return *value;
}

void Node::setAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name.empty())
        throw Error("XML attribute without a name");
    pugi::xml_node e = element();
    const std::string n = wideToUtf8(name);
    pugi::xml_attribute a = e.attribute(n.c_str());
    if (!a)
        a = e.append_attribute(n.c_str());
    a.set_value(wideToUtf8(value).c_str());
}

// ---- Document ----

Document::Document() : m_doc(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Document Document::parse(const void* data, size_t size)
{
    Document doc;
    const pugi::xml_parse_result result =
        doc.m_doc->load_buffer(data, size, parseOptions, pugi::encoding_auto);
    if (!result)
        throw Error(std::string("XML parse error: ") + result.description() + " at offset " +
                    std::to_string(result.offset));
    int elements = 0;
    for (pugi::xml_node c = doc.m_doc->first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            ++elements;
    if (elements != 1)
        throw Error("XML parse error: more than one document element");
    return doc;
}

Node Document::root() const
{
    if (!m_doc)
        return Node();
    return Node(m_doc->document_element());
}

Node Document::addRoot(const std::wstring& name)
{
    if (!m_doc)
        m_doc = std::make_unique<pugi::xml_document>();
    if (root())
        throw Error("XML document has a document element already");
    if (name.empty())
        throw Error("XML element without a name");
    return Node(m_doc->append_child(wideToUtf8(name).c_str()));
}

std::string Document::save() const
{
    StringWriter writer;
    writer.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (m_doc)
        m_doc->save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

} // namespace xml
