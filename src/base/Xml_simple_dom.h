// The library's small XML reader and writer for 8-bit texts (the settings
// files). Reading builds an Xml_Tree of Xml_Tree_Nodes; names that the tree
// knows are recognised in any letter case and kept in its spelling.
#pragma once

#include "base/Smp_tree.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// How stored and written texts are encoded, by the declaration's names.
enum Xml_Encoding : int { xmlEncodingNone = 0, xmlEncodingIso8859_2 = 1, xmlEncodingUtf8 = 2 };

// A parse error; the message ends with a line feed, lines and columns count from 0.
class Xml_Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Xml_Tree;

class Xml_Tree_Node : public Smp_Node {
public:
    static constexpr int kNoName = -1;
    static constexpr int kCData = -2;

    ~Xml_Tree_Node() override;

    // A known name keeps only its index; another name keeps its own spelling.
    void setName(const std::string& name);
    // Null when the node has no name.
    const char* name() const;
    void setNameIndex(int index) { nameIndex_ = index; }
    int nameIndex() const { return nameIndex_; }

    // Stored converted from `encoding` (the tree's current one by default).
    void setText(std::string text);
    void setText(std::string text, Xml_Encoding encoding);
    // Null when the node has no text.
    const char* text() const { return text_ ? text_->c_str() : nullptr; }

    // Appended; an earlier attribute of the same name is found first.
    void addAttribute(const std::string& name, std::string value);
    void addAttribute(const std::string& name, std::string value, Xml_Encoding encoding);
    // The first attribute whose name is exactly `name`; null when none.
    const char* attribute(const char* name) const;
    int intAttribute(const char* name, int fallback) const;

    // Forgets name, text and attributes.
    void clear();

    int dump() override { return 0; }

    // Children that are elements (not comments or text sections), in order.
    std::vector<const Xml_Tree_Node*> elements() const;
    const Xml_Tree_Node* firstElement() const;

private:
    struct Attribute {
        int nameIndex;
        std::string ownName; // when the name is not a known one
        std::string value;
    };

    const Xml_Tree* xmlTree() const;
    Xml_Encoding currentEncoding() const;
    const char* nameOf(int index, const std::string& own) const;

    int nameIndex_ = kNoName;
    std::optional<std::string> ownName_;
    std::optional<std::string> text_;
    std::vector<Attribute> attributes_;
};

class Xml_Tree : public Smp_Tree {
public:
    Xml_Tree(const char* const* knownNames, int count);
    ~Xml_Tree() override;

    // False when the file cannot be opened or read; a malformed file raises
    // Xml_Exception.
    bool readFile(const std::wstring& path);
    // Reads one element (after any declaration, comments and DOCTYPE) into
    // the first root; whatever follows its end tag is not read.
    void parse(const char* bytes, size_t length);

    // Position of a known name (any letter case), or -1.
    int findName(std::string_view name) const;
    // The known name at a position, or null.
    const char* nameAt(int index) const;

    Xml_Tree_Node* firstElement() const { return static_cast<Xml_Tree_Node*>(firstRoot); }

    // Starts as utf-8 for every parse; a declaration may change it.
    Xml_Encoding encoding = xmlEncodingUtf8;

    // Deeper nesting fails the parse instead of exhausting the stack.
    static constexpr int kMaxDepth = 256;

private:
    std::vector<std::string> names_;   // by position
    std::vector<int> sorted_;          // positions, by name without letter case
};

// sscanf("%d")-like: 0 for null or no number.
int xmlTextToInt(const char* text);
// sscanf("%lf")-like: 0 for null or no number.
double xmlTextToDouble(const char* text);

// Writes XML into a byte buffer: the declaration, raw markup and escaped text.
class Xml_Writer {
public:
    void setEncoding(Xml_Encoding encoding) { encoding_ = encoding; }
    // Empties the buffer and writes the declaration of the current encoding.
    void beginBufferOutput(std::string& buffer);
    void writeRaw(std::string_view markup);
    void writeChar(char c);
    // Escapes the five markup characters and drops carriage returns.
    void writeText(std::string_view text);
    // Detaches the buffer; it keeps what was written.
    void endOutput() { out_ = nullptr; }

private:
    std::string* out_ = nullptr;
    Xml_Encoding encoding_ = xmlEncodingNone;
};
