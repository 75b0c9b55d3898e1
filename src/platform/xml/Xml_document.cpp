/*
 * Reads, edits and writes XML trees held by pugixml, converting between its UTF-8 strings and the
 * wide strings callers use. A Document owns the tree on the heap and gives out Nodes, which point
 * into it, so an edit through one Node shows in the others and in the next save. Lookups by wide
 * name go through LookupName, which compares in place where it can. Reads answer a null Node with
 * something empty, while edits first pass through element(), which throws. Parsing either returns
 * a complete Document or throws, leaving none behind.
 */
#include "platform/xml/Xml_document.h"

#include "platform/Text_helpers.h"

#include <algorithm>
#include <cstring>

namespace xml {

namespace {

// Names and most texts are ASCII: those are widened as they stand, without
// the copy and the conversion that other texts take.
std::wstring wide(const char* utf8)
{
    if (!utf8)
        return std::wstring();
    const char* end = utf8;
    // One byte of 0x80 or above sends the whole string through the conversion: widened byte by
    // byte, the two UTF-8 bytes of "é" would become two characters.
    bool ascii = true;
    for (; *end; ++end)
        ascii = ascii && static_cast<unsigned char>(*end) < 0x80;
    return ascii ? std::wstring(utf8, end) : utf8ToWide(std::string(utf8, end));
}

// A name to look up among pugixml's UTF-8 names, compared as it stands when it
// is ASCII. As a C string, it ends at its first null character.
class LookupName {
public:
    // When the name holds no null character, find returns npos, the largest size_t, so min picks
    // the full size; a name of "ab", a null and "c" gets length 2.
    explicit LookupName(const std::wstring& name)
        : m_name(name), m_length(std::min(name.find(L'\0'), name.size()))
    {
        m_ascii = std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(m_length),
                              [](wchar_t c) { return c < 0x80; });
        if (!m_ascii)
            m_utf8 = wideToUtf8(name.substr(0, m_length));
    }

    bool matches(const char* candidate) const
    {
        if (!candidate)
            return false;
        if (!m_ascii)
            return std::strcmp(candidate, m_utf8.c_str()) == 0;
        for (size_t i = 0; i < m_length; ++i)
            if (static_cast<unsigned char>(candidate[i]) != m_name[i])
                return false; // a shorter candidate stops at its null, which no name character equals
        // Rejects a candidate that merely begins with the wanted name, such as "Topics" when
        // "Topic" is looked up.
        return candidate[m_length] == '\0';
    }

private:
    // A reference, not a copy: the string passed in must outlive this object, so don't build one
    // from a temporary and keep it. Both lookups below use it within a single call.
    const std::wstring& m_name;
    size_t m_length;
    bool m_ascii = true;
    std::string m_utf8;
};

pugi::xml_node childNamed(pugi::xml_node parent, const std::wstring& name)
{
    const LookupName wanted(name);
    // Text nodes have an empty name, so without the second test an empty lookup name would match
    // one. The node type is not tested here: a named processing instruction, were parseOptions to
    // keep them, could hide an element of the same name, because Node turns a non-element into
    // null.
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (wanted.matches(c.name()) && *c.name())
            return c;
    return pugi::xml_node();
}

pugi::xml_attribute attributeNamed(pugi::xml_node node, const std::wstring& name)
{
    const LookupName wanted(name);
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (wanted.matches(a.name()) && *a.name())
            return a;
    return pugi::xml_attribute();
}

bool isText(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// pugixml may hand over the output in several pieces, so each write appends; text put into out
// beforehand stays in front.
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
    // Cuts at the first colon: in "xs:schema" it is at index 2, so the result starts at index 3. A
    // name without a colon comes back whole.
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
    // Counted first so that the vector allocates once; text between the elements is not counted.
    size_t count = 0;
    for (pugi::xml_node c = m_node.first_child(); c; c = c.next_sibling())
        count += c.type() == pugi::node_element ? 1 : 0;
    result.reserve(count);
    for (pugi::xml_node c = m_node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            result.push_back(Node(c));
    return result;
}

Node Node::child(const std::wstring& name) const
{
    if (isNull())
        return Node();
    return Node(childNamed(m_node, name));
}

Node Node::childWithLocalName(const std::wstring& name) const
{
    // Document order decides, not the kind of match: when looking for "Topic", an earlier
    // "a:Topic" wins over a later plain "Topic".
    for (const Node& c : children())
        if (c.name() == name || c.localName() == name)
            return c;
    return Node();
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
    // Looks for a first and a second text child, so that the usual single text is converted
    // directly and a joined string is built only for several. In "ab<x>no</x>cd" the result is
    // "abcd", since text inside child elements is not visited.
    pugi::xml_node first = m_node.first_child();
    while (first && !isText(first))
        first = first.next_sibling();
    if (!first)
        return std::wstring();
    pugi::xml_node second = first.next_sibling();
    while (second && !isText(second))
        second = second.next_sibling();
    if (!second)
        return wide(first.value());
    std::string joined;
    for (pugi::xml_node c = first; c; c = c.next_sibling())
        if (isText(c))
            joined += c.value();
    return utf8ToWide(joined);
}

void Node::setText(const std::wstring& text)
{
    pugi::xml_node e = element();
    // The next sibling is fetched before the removal, because a removed node can no longer be
    // asked for it. Child elements are left in place.
    for (pugi::xml_node c = e.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (isText(c))
            e.remove_child(c);
        c = next;
    }
    // The new text goes after the remaining children: setting "c" on "a<x/>b" gives "<x/>c".
    if (!text.empty())
        e.append_child(pugi::node_pcdata).set_value(wideToUtf8(text).c_str());
}

bool Node::hasAttribute(const std::wstring& name) const
{
    return !isNull() && attributeNamed(m_node, name);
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
    pugi::xml_attribute a = attributeNamed(m_node, name);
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
    // Fetched before anything is changed, so a null Node throws here. Name and value are then
    // passed as C strings, so each ends at its first null character.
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
// The moved-from Document is left with a null m_doc, which is why root(), addRoot() and save()
// test it. The tree itself keeps its heap address, so Nodes taken before the move stay valid with
// the new owner.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Document Document::parse(const void* data, size_t size)
{
    Document doc;
    // load_buffer parses a copy of the bytes, so the caller may release its buffer as soon as this
    // returns.
    const pugi::xml_parse_result result =
        doc.m_doc->load_buffer(data, size, parseOptions, pugi::encoding_auto);
    if (!result)
        throw Error(std::string("XML parse error: ") + result.description() + " at offset " +
                    std::to_string(result.offset));
    // pugixml reports an input without an element as a parse error above, but accepts several at
    // the top level. So the count is at least 1 here, and "<a/><b/>" gives 2 and is refused.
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
    // A moved-from Document gets a fresh tree here and can be used again.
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
    // The declaration is written by hand, and format_no_declaration keeps pugixml from adding its
    // own, as a second one would make the output malformed. Without a tree, the declaration line
    // is all that is returned.
    writer.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (m_doc)
        m_doc->save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

} // namespace xml
