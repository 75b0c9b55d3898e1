/*
 * Turns XML bytes into a tree of nodes and writes XML text with escapes. Reading goes from the
 * file into one buffer, then through a character reader into a state machine that calls itself for
 * each nested element. Names are looked up in the tree's sorted list, and texts and attribute
 * values are converted to Windows-1250 by the tree's encoding, which a declaration can change
 * while the parse runs. Written text is converted the other way, and nothing is written until a
 * buffer is attached.
 */
#include "base/Xml_simple_dom.h"

#include "base/Ks_codepage.h"
#include "base/Ks_file.h"
#include "platform/Text_helpers.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// stricmp of the C locale: letters A to Z without case, bytes compared unsigned.
int compareIgnoringCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = static_cast<unsigned char>(asciiLower(a[i])) - static_cast<unsigned char>(asciiLower(b[i]));
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool endsWithIgnoringCase(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size()
           && compareIgnoringCase(std::string_view(text).substr(text.size() - suffix.size()), suffix) == 0;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A NUL byte never enters a text.
void append(std::string& s, char c)
{
    if (c != '\0')
        s += c;
}

// "%d": blanks, an optional sign, digits; false when there are no digits.
bool scanInt(const char* text, long long& value)
{
    if (!text)
        return false;
    while (isBlank(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (*text < '0' || *text > '9')
        return false;
    long long v = 0;
    // Digits past the limit are read but not added, so `v` cannot overflow; it is then already far
    // above INT_MAX, and callers that clamp get the right end of the range.
    for (; *text >= '0' && *text <= '9'; ++text)
        if (v < LLONG_MAX / 10 - 10)
            v = v * 10 + (*text - '0');
    value = negative ? -v : v;
    return true;
}

void convert(std::string& text, Xml_Encoding encoding)
{
    if (encoding == xmlEncodingIso8859_2)
        iso2ToW1250(text);
    else if (encoding == xmlEncodingUtf8)
        utf8ToW1250(text);
}

std::string format(const char* pattern, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// Bytes of the input, carriage returns skipped, with line and column of the
// last byte read and a small push-back stack.
class Character_Reader {
public:
    Character_Reader(const char* bytes, size_t length) : pos_(bytes), end_(bytes + length) {}

    bool next(char& c)
    {
        // Pushed-back characters come first, the last one pushed before the others. They do not
        // move the position, which counted them when they were first read.
        while (pushed_ > 0) {
            c = pushBack_[--pushed_];
            if (c != '\0')
                return true;
        }
        while (pos_ < end_) {
            c = *pos_++;
            // Dropping the carriage return makes CR LF and a lone LF look the same to the parser;
            // it is not counted as a column.
            if (c == '\r')
                continue;
            if (c == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
            return true;
        }
        return false;
    }

    void pushBack(char c)
    {
        if (pushed_ < static_cast<int>(sizeof pushBack_))
            pushBack_[pushed_++] = c;
    }

    int line = 0;
    int column = 0;

private:
    const char* pos_;
    const char* end_;
    char pushBack_[16] = {};
    int pushed_ = 0;
};

enum State : char {
    NONE, TEXT, ENTITY, OPEN_TAG, CLOSE_TAG, START_TAG, ATTRIBUTE_LVALUE, ATTRIBUTE_EQUAL, ATTRIBUTE_RVALUE,
    QUOTE, IN_TAG, SINGLE_TAG, COMMENT, DONE, DOCTYPE, PRE, CDATA
};

// States to return to; an empty stack gives PRE.
class Char_Stack {
public:
    void push(State s) { states_.push_back(s); }
    State pop()
    {
        if (states_.empty())
            return PRE;
        const State s = states_.back();
        states_.pop_back();
        return s;
    }

private:
    std::vector<State> states_;
};

class Parser {
public:
    Parser(Xml_Tree& tree, Character_Reader& reader) : tree_(tree), in_(reader) {}

    void parseElement(Xml_Tree_Node* parent, int depth);

private:
    [[noreturn]] void fail(const char* pattern)
    {
        throw Xml_Exception(format(pattern, in_.line, in_.column));
    }
    [[noreturn]] void fail(const char* pattern, const char* name)
    {
        throw Xml_Exception(format(pattern, name ? name : "", in_.line, in_.column));
    }
    char entityByte(const std::string& name);

    Xml_Tree& tree_;
    Character_Reader& in_;
};

char Parser::entityByte(const std::string& name)
{
    static const struct {
        const char* name;
        char c;
    } named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& e : named)
        if (compareIgnoringCase(name, e.name) == 0)
            return e.c;
    if (!name.empty() && name[0] == '#') {
        long long value = 0;
        scanInt(name.c_str() + 1, value); // decimal only
        // For "#65" this gives the byte 65, 'A'; of larger numbers the low eight bits are kept.
        // Without digits the value stays 0, a NUL, which the caller's append drops.
        return static_cast<char>(value & 0xFF);
    }
    fail("Unknown entity: %s; near line %d, column %d\n", name.c_str());
}

// Reads one element, with a nested call for each child, and returns right behind its end tag, "/>"
// or "]]>". For "<a>hi</a>" PRE sees '<' and pushes TEXT, START_TAG and OPEN_TAG collect the name,
// '>' pops TEXT, TEXT collects "hi" and stores it at the next '<', and CLOSE_TAG compares "a" with
// the name and returns.
void Parser::parseElement(Xml_Tree_Node* parent, int depth)
{
    // The outermost element has depth 0, so 257 levels are accepted.
    if (depth > Xml_Tree::kMaxDepth)
        fail("Nesting too deep near line %d, column %d\n");
    auto* node = new Xml_Tree_Node;
    // Linked before anything is read: if the parse throws, the parent or the tree already owns the
    // node, and the name lookup needs the node's tree.
    if (parent)
        parent->appendChild(node);
    else
        tree_.addRoot(node);

    State state = PRE;
    Char_Stack stack;
    // `token` holds in turn a tag name, a text or an attribute value, so a state that uses it up
    // must empty it for the next.
    std::string token, entity, attributeName;
    char quote = '"';
    // Tells whether a '<' opens this node's own tag or, once the name is set, that of a child.
    bool named = false;
    auto nameNode = [&] {
        node->setName(token);
        token.clear();
        named = true;
    };

    for (;;) {
        char c;
        if (!in_.next(c)) {
            if (state == DONE)
                return;
            fail("Missing end tag near line %d, column %d\n");
        }
        switch (state) {
        case PRE:
            // Anything before the first '<', such as a byte order mark, is skipped.
            if (c == '<') {
                stack.push(TEXT);
                state = START_TAG;
            }
            break;
        case TEXT:
            // Blanks before a text are dropped, those inside and after it are kept: "  a b " is
            // stored as "a b ".
            if (isBlank(c) && token.empty())
                break;
            if (c == '<') {
                stack.push(TEXT);
                if (!token.empty()) {
                    node->setText(token, tree_.encoding);
                    token.clear();
                }
                state = START_TAG;
            } else if (c == '&') {
                stack.push(TEXT);
                entity.clear();
                state = ENTITY;
            } else if (c == '\n') {
                // The reader removed the carriage returns, so a line end is stored as CR LF
                // whatever the input used.
                token += "\r\n";
            } else {
                append(token, c);
            }
            break;
        case ENTITY:
            if (c == ';') {
                // Back to the state the '&' interrupted, TEXT or QUOTE. The byte goes straight
                // into `token`, so a decoded '<' or quote does not act as markup.
                state = stack.pop();
                append(token, entityByte(entity));
                entity.clear();
            } else {
                append(entity, c);
            }
            break;
        case START_TAG:
            // A '?' is skipped without a change of state, so "<?xml" is read as a tag named xml
            // and its attributes are collected in the usual way.
            if (c == '/') {
                state = CLOSE_TAG;
            } else if (c == '?') {
            } else if (named) {
                stack.pop(); // the TEXT pushed at '<'
                // Pushed in reverse, because the reader returns the last one first: the nested
                // call reads '<' and then `c`, as if it had met the child itself.
                in_.pushBack(c);
                in_.pushBack('<');
                parseElement(node, depth + 1);
                // The stack is empty here, so this gives PRE: what follows a child is skipped up
                // to the next '<', and only text before the first child is kept. From
                // "<a>x<b/>y</a>" the node gets "x".
                state = stack.pop();
            } else {
                append(token, c);
                state = OPEN_TAG;
            }
            break;
        case OPEN_TAG:
            // Special markup is known by the token so far and the current character: "!-" and '-'
            // begin a comment, "![CDATA" and '[' a text section, "!DOCTYP" and 'E' a document
            // type.
            if (c == '>') {
                nameNode();
                state = stack.pop();
            } else if (c == '/') {
                state = SINGLE_TAG;
            } else if (c == '-' && token == "!-") {
                state = COMMENT;
            } else if (c == '[' && token == "![CDATA") {
                token.clear();
                state = CDATA;
            } else if (c == 'E' && token == "!DOCTYP") {
                token.clear();
                state = DOCTYPE;
            } else if (isBlank(c)) {
                nameNode();
                state = IN_TAG;
            } else {
                append(token, c);
            }
            break;
        case CLOSE_TAG:
            if (c == '>') {
                state = stack.pop();
                const char* name = node->name();
                if (lstrcmpiA(token.c_str(), name ? name : "") != 0)
                    fail("Mismatched close tag near line %d, column %d\n");
                token.clear();
                return;
            }
            append(token, c);
            break;
        case IN_TAG:
            if (c == '>')
                state = stack.pop();
            else if (c == '/')
                state = SINGLE_TAG;
            else if (c == '?')
                state = DOCTYPE;
            else if (!isBlank(c)) {
                append(token, c);
                state = ATTRIBUTE_LVALUE;
            }
            break;
        case ATTRIBUTE_LVALUE:
            if (isBlank(c) || c == '=') {
                attributeName = token;
                token.clear();
                state = c == '=' ? ATTRIBUTE_RVALUE : ATTRIBUTE_EQUAL;
            } else {
                append(token, c);
            }
            break;
        case ATTRIBUTE_EQUAL:
            if (c == '=')
                state = ATTRIBUTE_RVALUE;
            else if (!isBlank(c))
                fail("Error in attribute processing near line %d, column %d\n");
            break;
        case ATTRIBUTE_RVALUE:
            if (c == '"' || c == '\'') {
                quote = c;
                state = QUOTE;
            } else if (!isBlank(c)) {
                fail("Error in attribute processing near line %d, column %d\n");
            }
            break;
        case QUOTE:
            if (c == quote) {
                node->addAttribute(attributeName, token, tree_.encoding);
                token.clear();
                state = IN_TAG;
            } else if (c == '\n') {
                // Tested before isBlank, which is also true for a line feed and would turn it into
                // a space.
                token += "\r\n";
            } else if (isBlank(c)) {
                token += ' ';
            } else if (c == '&') {
                stack.push(QUOTE);
                entity.clear();
                state = ENTITY;
            } else {
                append(token, c);
            }
            break;
        case SINGLE_TAG:
            if (!named)
                nameNode();
            if (c == '>')
                return;
            fail("Expected > for tag <%s/> near line %d, column %d\n", node->name());
        case COMMENT:
            if (c == '>' && endsWithIgnoringCase(token, "--")) {
                token.clear();
                state = stack.pop();
            } else {
                append(token, c);
            }
            break;
        case CDATA:
            if (c == '>' && token.size() >= 2 && token.compare(token.size() - 2, 2, "]]") == 0) {
                token.resize(token.size() - 2);
                // Marks the node so that elements and firstElement pass over it.
                node->setNameIndex(Xml_Tree_Node::kCData);
                node->setText(token, tree_.encoding);
                token.clear();
                stack.pop();
                return;
            }
            append(token, c);
            break;
        case DOCTYPE:
            if (c == '>') {
                // Found only when the '?' of a declaration led here; after "<!DOCTYPE" the node
                // has no attributes. A value not listed leaves the encoding unchanged.
                if (const char* e = node->attribute("encoding")) {
                    const std::string_view v(e);
                    if (v == "none")
                        tree_.encoding = xmlEncodingNone;
                    else if (v == "iso-8859-2")
                        tree_.encoding = xmlEncodingIso8859_2;
                    else if (v == "utf-8")
                        tree_.encoding = xmlEncodingUtf8;
                }
                // The node is emptied and used again for the element that follows, so a
                // declaration leaves no node of its own in the tree.
                node->clear();
                named = false;
                state = stack.pop();
                // PRE instead of TEXT, so that nothing between the declaration and the next '<'
                // becomes the node's text.
                if (state == TEXT)
                    state = PRE;
            }
            break;
        case DONE:
            return;
        case NONE:
            break;
        }
    }
}

} // namespace

// ---- Xml_Tree_Node

Xml_Tree_Node::~Xml_Tree_Node() = default;

// Null for a node outside an Xml_Tree; names are then kept as given and the default encoding is
// none.
const Xml_Tree* Xml_Tree_Node::xmlTree() const { return dynamic_cast<const Xml_Tree*>(tree); }

Xml_Encoding Xml_Tree_Node::currentEncoding() const
{
    const Xml_Tree* t = xmlTree();
    return t ? t->encoding : xmlEncodingNone;
}

void Xml_Tree_Node::setName(const std::string& name)
{
    ownName_.reset();
    const Xml_Tree* t = xmlTree();
    nameIndex_ = t ? t->findName(name) : kNoName;
    if (nameIndex_ == kNoName)
        ownName_ = name;
}

const char* Xml_Tree_Node::nameOf(int index, const std::string& own) const
{
    const Xml_Tree* t = xmlTree();
    if (index >= 0 && t && t->nameAt(index))
        return t->nameAt(index);
    return index == kNoName ? own.c_str() : nullptr;
}

const char* Xml_Tree_Node::name() const
{
    const Xml_Tree* t = xmlTree();
    if (nameIndex_ >= 0 && t && t->nameAt(nameIndex_))
        return t->nameAt(nameIndex_);
    return ownName_ ? ownName_->c_str() : nullptr;
}

void Xml_Tree_Node::setText(std::string text) { setText(std::move(text), currentEncoding()); }

void Xml_Tree_Node::setText(std::string text, Xml_Encoding encoding)
{
    convert(text, encoding);
    text_ = std::move(text);
}

void Xml_Tree_Node::addAttribute(const std::string& name, std::string value)
{
    addAttribute(name, std::move(value), currentEncoding());
}

void Xml_Tree_Node::addAttribute(const std::string& name, std::string value, Xml_Encoding encoding)
{
    convert(value, encoding);
    const Xml_Tree* t = xmlTree();
    const int index = t ? t->findName(name) : kNoName;
    attributes_.push_back({index, index == kNoName ? name : std::string(), std::move(value)});
}

const char* Xml_Tree_Node::attribute(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& a : attributes_) {
        // For a known name the tree's spelling counts: if the tree knows "Width", an attribute
        // written as "width" is found only under "Width".
        const char* n = nameOf(a.nameIndex, a.ownName);
        if (n && std::strcmp(n, name) == 0)
            return a.value.c_str();
    }
    return nullptr;
}

int Xml_Tree_Node::intAttribute(const char* name, int fallback) const
{
    long long v = 0;
    // A missing attribute gives null and so the fallback, as does a value that does not start with
    // a number; "12px" gives 12.
    if (!scanInt(attribute(name), v))
        return fallback;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

void Xml_Tree_Node::clear()
{
    ownName_.reset();
    text_.reset();
    nameIndex_ = kNoName;
    attributes_.clear();
}

std::vector<const Xml_Tree_Node*> Xml_Tree_Node::elements() const
{
    std::vector<const Xml_Tree_Node*> list;
    for (const Smp_Node* c = firstChild; c; c = c->nextSibling) {
        const auto* e = static_cast<const Xml_Tree_Node*>(c);
        if (e->nameIndex() != kCData && e->name())
            list.push_back(e);
    }
    return list;
}

const Xml_Tree_Node* Xml_Tree_Node::firstElement() const
{
    for (const Smp_Node* c = firstChild; c; c = c->nextSibling) {
        const auto* e = static_cast<const Xml_Tree_Node*>(c);
        if (e->nameIndex() != kCData && e->name())
            return e;
    }
    return nullptr;
}

// ---- Xml_Tree

Xml_Tree::Xml_Tree(const char* const* knownNames, int count)
{
    for (int i = 0; i < count; ++i) {
        names_.emplace_back(knownNames[i]);
        sorted_.push_back(i);
    }
    // Positions are sorted, not the names, because nodes store positions: for {"b", "A"} `sorted_`
    // becomes {1, 0} and findName("a") gives 1. The binary search there needs this same
    // comparison.
    std::sort(sorted_.begin(), sorted_.end(),
              [this](int a, int b) { return compareIgnoringCase(names_[a], names_[b]) < 0; });
}

Xml_Tree::~Xml_Tree() { clear(); }

int Xml_Tree::findName(std::string_view name) const
{
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), name,
                               [this](int a, std::string_view n) { return compareIgnoringCase(names_[a], n) < 0; });
    if (it != sorted_.end() && compareIgnoringCase(names_[*it], name) == 0)
        return *it;
    return Xml_Tree_Node::kNoName;
}

const char* Xml_Tree::nameAt(int index) const
{
    return index >= 0 && index < static_cast<int>(names_.size()) ? names_[index].c_str() : nullptr;
}

bool Xml_Tree::readFile(const std::wstring& path)
{
    KsFile file;
    // Others may read at the same time; nobody may write meanwhile.
    if (!file.openShared(path, ksBinary | ksReadOnly, ksDenyWrite))
        return false;
    const int64_t size = file.size();
    if (size < 0 || size > INT_MAX)
        return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t done = 0;
    // A read may return less than asked for; the loop goes on behind the bytes already there, and
    // a file that ends early counts as unreadable.
    while (done < bytes.size()) {
        const int n = file.read(&bytes[done], static_cast<int>(bytes.size() - done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    file.close();
    parse(bytes.data(), bytes.size());
    return true;
}

void Xml_Tree::parse(const char* bytes, size_t length)
{
    // Nodes already in the tree stay, and the new root goes after them.
    encoding = xmlEncodingUtf8;
    Character_Reader reader(bytes, length);
    Parser parser(*this, reader);
    beginUpdate();
    try {
        parser.parseElement(nullptr, 0);
    } catch (...) {
        // The lock must be released on this path too, or the tree would stay locked and its count
        // stale. The nodes read so far stay in the tree.
        endUpdate();
        throw;
    }
    endUpdate();
}

// ---- text helpers

int xmlTextToInt(const char* text)
{
    long long v = 0;
    if (!scanInt(text, v))
        return 0;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

double xmlTextToDouble(const char* text)
{
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // No characters used means no number. strtod takes the decimal point of the current C locale.
    return end == text ? 0 : v;
}

// ---- Xml_Writer

void Xml_Writer::beginBufferOutput(std::string& buffer)
{
    // Indexed by the value of Xml_Encoding, so the order must match the enum.
    static const char* const names[] = {"none", "iso-8859-2", "utf-8"};
    // The writer keeps only the pointer: the buffer must live until endOutput or the next
    // beginBufferOutput. The encoding must be set before this call to appear in the declaration.
    out_ = &buffer;
    buffer.clear();
    buffer += "<?xml version=\"1.0\"  encoding=\"";
    buffer += names[encoding_];
    buffer += "\"?>\n";
}

// Nothing is escaped or converted: the caller passes bytes that are already in the output
// encoding.
void Xml_Writer::writeRaw(std::string_view markup)
{
    if (out_)
        out_->append(markup);
}

void Xml_Writer::writeChar(char c)
{
    if (out_)
        *out_ += c;
}

// Collects plain bytes in a run and flushes it before an escape and at the end: "a<b" gives "a",
// "&lt;", "b". Each input byte is a whole Windows-1250 character, so a run can be cut anywhere.
void Xml_Writer::writeText(std::string_view text)
{
    if (!out_)
        return;
    std::string plain; // the bytes between escapes, converted as a run
    auto flush = [&] {
        if (plain.empty())
            return;
        if (encoding_ == xmlEncodingIso8859_2)
            w1250ToIso2(plain);
        else if (encoding_ == xmlEncodingUtf8)
            plain = w1250ToUtf8(plain);
        *out_ += plain;
        plain.clear();
    };
    for (const char c : text) {
        const char* escaped = nullptr;
        switch (c) {
        case '"': escaped = "&quot;"; break;
        case '&': escaped = "&amp;"; break;
        case '\'': escaped = "&apos;"; break;
        case '<': escaped = "&lt;"; break;
        case '>': escaped = "&gt;"; break;
        // Goes on with the next character, past the flush below. The line feed stays alone, and
        // the parser makes CR LF of it again.
        case '\r': continue;
        default: plain += c; continue;
        }
        flush();
        *out_ += escaped;
    }
    flush();
}
