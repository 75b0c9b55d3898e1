// The n-ary tree and the small XML reader and writer built on it.
#include "base/Smp_tree.h"
#include "base/Xml_simple_dom.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A node with a label that can copy itself and counts its deletions.
class LabelNode : public Smp_Node {
public:
    // The counter is borrowed and written in the destructor, so it must outlive the node. Null
    // means deletions are not counted.
    explicit LabelNode(std::string l, int* deleted = nullptr) : label(std::move(l)), deleted_(deleted) {}
    ~LabelNode() override
    {
        if (deleted_)
            ++*deleted_;
    }
    // The copy shares the original's counter, so deleting the copy counts as well. Only the label
    // is copied here; cloneSubtree sets up links and children.
    Smp_Node* clone() const override { return new LabelNode(label, deleted_); }

    std::string label;

private:
    int* deleted_;
};

LabelNode* child(Smp_Node* parent, const std::string& label, int* deleted = nullptr)
{
    auto* n = new LabelNode(label, deleted);
    parent->appendChild(n);
    return n;
}

std::string label(const Smp_Node* n) { return static_cast<const LabelNode*>(n)->label; }

// Joins the labels met by repeating one step method until it returns null. The walk is not bound
// to the subtree of its start: next() from the root a also reaches the second root f.
std::string walk(const Smp_Node* from, Smp_Node* (Smp_Node::*step)() const)
{
    std::string out;
    for (const Smp_Node* n = from; n; n = (n->*step)())
        out += label(n);
    return out;
}

// The sort hands over pointers to array elements, as qsort does, and each element is a Smp_Node*.
// The operands are swapped to get descending order: for the labels b and c, "c" is compared with
// "b", the result is positive and c goes first.
int byLabelDescending(const void* a, const void* b)
{
    return label(*static_cast<Smp_Node* const*>(b)).compare(label(*static_cast<Smp_Node* const*>(a)));
}

// a( b( d e ) c )  f
struct SampleTree {
    explicit SampleTree(int* deleted = nullptr)
    {
        a = new LabelNode("a", deleted);
        tree.addRoot(a);
        b = child(a, "b", deleted);
        d = child(b, "d", deleted);
        e = child(b, "e", deleted);
        c = child(a, "c", deleted);
        f = new LabelNode("f", deleted);
        tree.addRoot(f);
    }
    Smp_Tree tree;
    LabelNode *a, *b, *c, *d, *e, *f;
};

// The position in this table is what nameIndex() returns, so Object is 5. Adding or removing a
// name means changing the count passed in parse() too.
const char* const kNames[] = {"Aktywny", "encoding", "Name", "Item", "Items", "Object", "Property", "Type", "version", "xml"};

// The tests read names and texts after the temporary input string is gone, so the tree must hold
// copies of its own. If the parser throws, the unique_ptr frees the half-built tree.
std::unique_ptr<Xml_Tree> parse(const std::string& text)
{
    auto tree = std::make_unique<Xml_Tree>(kNames, 10);
    tree->parse(text.data(), text.size());
    return tree;
}

std::string parseError(const std::string& text)
{
    try {
        parse(text);
    } catch (const Xml_Exception& e) {
        return e.what();
    }
    return "(parsed)";
}

std::string str(const char* s) { return s ? s : "(null)"; }

} // namespace

TEST(SmpTree, LinksDepthsAndCounts)
{
    SampleTree t;
    EXPECT_EQ(t.tree.count, 6);
    EXPECT_EQ(walk(t.a, &Smp_Node::next), "abdecf");
    EXPECT_EQ(t.d->depth, 2);
    EXPECT_EQ(t.f->depth, 0);
    EXPECT_EQ(t.e->tree, &t.tree);
    EXPECT_EQ(t.d->lastSibling(), t.e);
    EXPECT_EQ(t.a->lastSibling(), t.f);
    // e is the last child of b, so the step climbs to b and goes on with its sibling c.
    EXPECT_EQ(t.e->nextSkippingChildren(), t.c);

    // d and e leave with b, so the count drops by three. Depths are then counted from b as the new
    // top: d goes from 2 to 1.
    t.b->unlink();
    EXPECT_EQ(t.tree.count, 3) << "unlinking a node with children recounts";
    EXPECT_EQ(walk(t.a, &Smp_Node::next), "acf");
    EXPECT_EQ(t.b->tree, nullptr);
    EXPECT_EQ(t.b->depth, 0);
    EXPECT_EQ(t.d->depth, 1);
    EXPECT_EQ(t.d->tree, nullptr);

    t.c->insertAfter(t.b);
    EXPECT_EQ(t.tree.count, 6);
    EXPECT_EQ(walk(t.a, &Smp_Node::next), "acbdef");
    EXPECT_EQ(t.a->lastChild, t.b);
    EXPECT_EQ(t.d->depth, 2);

    t.f->unlink();
    EXPECT_EQ(t.tree.count, 5);
    EXPECT_EQ(t.a->nextSibling, nullptr);
    delete t.f;
}

// Every node counts the checks of its subtree however a check comes and
// goes: checked and unchecked, a checked subtree moved out and back in, a
// node added checked, a node freed, the children sorted.
TEST(SmpTree, CountsTheChecksOfEverySubtreeAsTheyComeAndGo)
{
    SampleTree t;
    // Recounts from the flags alone, as an independent measure for the count that the nodes keep.
    std::function<uint32_t(const Smp_Node*)> flagged = [&flagged](const Smp_Node* node) {
        uint32_t count = (node->flags & Smp_Node::Checked) ? 1 : 0;
        for (const Smp_Node* c = node->firstChild; c; c = c->nextSibling)
            count += flagged(c);
        return count;
    };
    // The checked nodes of the tree, each count checked against the flags.
    const auto listed = [&] {
        std::string out;
        for (const Smp_Node* n = t.tree.firstRoot; n; n = n->next()) {
            EXPECT_EQ(n->checkedInSubtree(), flagged(n)) << label(n);
            if (n->flags & Smp_Node::Checked)
                out += label(n);
        }
        return out;
    };
    t.d->setChecked(true);
    t.e->setChecked(true);
    t.f->setChecked(true);
    // Checking a node twice must raise the counts only once, or the single uncheck below would
    // leave a one behind.
    t.f->setChecked(true);
    EXPECT_EQ(listed(), "def");
    EXPECT_EQ(t.a->checkedInSubtree(), 2u);
    t.f->setChecked(false);
    EXPECT_EQ(listed(), "de");

    t.b->unlink();
    EXPECT_EQ(listed(), "");
    EXPECT_EQ(t.b->checkedInSubtree(), 2u) << "the subtree keeps its own";
    t.e->setChecked(false); // out of the tree
    t.c->insertAfter(t.b);
    EXPECT_EQ(listed(), "d");
    EXPECT_EQ(t.a->checkedInSubtree(), 1u);

    auto* g = new LabelNode("g");
    // Checked while it has no parent, so appendChild has to add its count to c and a.
    g->setChecked(true);
    t.c->appendChild(g);
    EXPECT_EQ(listed(), "gd"); // a( c( g ) b( d ) ) f
    // Deleting a node that is still linked must take it out of b and lower the counts up to a.
    delete t.d;
    EXPECT_EQ(listed(), "g");
    EXPECT_EQ(t.b->checkedInSubtree(), 0u);
    t.a->sortChildren(byLabelDescending, true);
    EXPECT_EQ(listed(), "g");
    EXPECT_EQ(t.a->checkedInSubtree(), 1u);
}

TEST(SmpTree, AppendsAChainOfSiblings)
{
    Smp_Tree tree;
    auto* root = new LabelNode("r");
    tree.addRoot(root);
    auto* x = new LabelNode("x");
    auto* y = new LabelNode("y");
    // Only the forward link is set by hand; appendChild must follow it, give y its parent and make
    // y the last child.
    x->nextSibling = y;
    root->appendChild(x);
    EXPECT_EQ(walk(root, &Smp_Node::next), "rxy");
    EXPECT_EQ(y->parent, root);
    EXPECT_EQ(root->lastChild, y);
    EXPECT_EQ(tree.count, 3);
}

TEST(SmpTree, VisibleWalkFollowsFlags)
{
    SampleTree t;
    EXPECT_EQ(walk(t.a, &Smp_Node::nextVisible), "af") << "collapsed nodes hide their children";
    t.a->setExpanded(true);
    EXPECT_EQ(walk(t.a, &Smp_Node::nextVisible), "abcf");
    t.b->setExpanded(true);
    EXPECT_EQ(walk(t.a, &Smp_Node::nextVisible), "abdecf");
    t.d->flags |= Smp_Node::Hidden;
    t.c->flags |= Smp_Node::Hidden;
    EXPECT_EQ(walk(t.a, &Smp_Node::nextVisible), "abef");
    t.b->flags |= Smp_Node::ChildrenHidden;
    EXPECT_EQ(walk(t.a, &Smp_Node::nextVisible), "abf");

    t.e->setChecked(true);
    // Setting 3 and then 1 must replace the state, not combine the bits, which would leave 3.
    // Checked has to survive the change.
    t.e->setState(3);
    t.e->setState(1);
    EXPECT_EQ(t.e->state(), 1);
    EXPECT_EQ(t.e->flags, Smp_Node::Checked | 1);
}

TEST(SmpTree, SortsChildrenRecursivelyAndKeepsRoots)
{
    SampleTree t;
    // Children are reordered at both levels, c before b and e before d, while the roots stay a, f
    // although descending order would swap them.
    t.tree.sort(byLabelDescending);
    EXPECT_EQ(walk(t.a, &Smp_Node::next), "acbedf");
    EXPECT_EQ(t.b->lastChild, t.d);
    EXPECT_EQ(t.e->prevSibling, nullptr);
    t.a->sortChildren(nullptr, true); // no comparison, no change
    EXPECT_EQ(walk(t.a, &Smp_Node::next), "acbedf");
}

TEST(SmpTree, ClonesSubtreesAndDeletesEverything)
{
    int deleted = 0;
    {
        SampleTree t(&deleted);
        std::vector<std::string> copied;
        // The callback captures nothing and reaches the vector through this static pointer, which
        // is valid only inside the block.
        static std::vector<std::string>* seen;
        seen = &copied;
        std::unique_ptr<Smp_Node> copy(t.a->cloneSubtree([](const Smp_Node* s, Smp_Node*) { seen->push_back(label(s)); }));
        EXPECT_EQ(walk(copy.get(), &Smp_Node::next), "abdec");
        EXPECT_EQ(copied, (std::vector<std::string>{"a", "b", "d", "e", "c"}));
        EXPECT_EQ(copy->tree, nullptr);
        EXPECT_EQ(copy->firstChild->firstChild->depth, 2);
        EXPECT_EQ(Smp_Node().cloneSubtree(nullptr), nullptr);
    }
    EXPECT_EQ(deleted, 11) << "six nodes of the tree and five of the copy";
}

TEST(XmlTree, ParseErrorsNameTheirPlace)
{
    // Lines and columns count from zero, and the column is the number of characters read on that
    // line when the error is found. The unknown entity fails at 8: three characters for the
    // opening tag and five for the entity. A \r\n pair counts as one line end.
    const struct {
        std::string in, message;
    } cases[] = {
        {"", "Missing end tag near line 0, column 0\n"},
        {"<a>\n<b>", "Missing end tag near line 1, column 3\n"},
        {"<a></b>", "Mismatched close tag near line 0, column 7\n"},
        {"<a>\n  <b>\n</a>", "Mismatched close tag near line 2, column 4\n"},
        {"<a>&foo;</a>", "Unknown entity: foo; near line 0, column 8\n"},
        {"<a b=c/>", "Error in attribute processing near line 0, column 6\n"},
        {"<a b c='1'/>", "Error in attribute processing near line 0, column 6\n"},
        {"<a/x>", "Expected > for tag <a/> near line 0, column 4\n"},
        {"<a x='1'/ >", "Expected > for tag <a/> near line 0, column 10\n"},
        {"<?xml version=\"1.0\"?>", "Missing end tag near line 0, column 21\n"},
        {"\r\n<a>\r\n", "Missing end tag near line 2, column 0\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.in), c.message) << c.in;
}

TEST(XmlTree, DeepNestingFailsCleanly)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // rfind with position 0 tests only the beginning, so the column, which depends on the depth
    // limit, stays open.
    EXPECT_EQ(parseError(deep).rfind("Nesting too deep near line 0, column ", 0), 0u);

    std::string fine;
    for (int i = 0; i < Xml_Tree::kMaxDepth; ++i)
        fine += "<a>";
    for (int i = 0; i < Xml_Tree::kMaxDepth; ++i)
        fine += "</a>";
    auto tree = parse(fine);
    EXPECT_EQ(tree->count, Xml_Tree::kMaxDepth);
}

TEST(XmlTree, TextsFollowTheReadersRules)
{
    // White space before the text is skipped, trailing space is kept. A lone line feed becomes
    // \r\n and an existing pair is not doubled. Entity names ignore case, and character reference
    // 321 adds nothing. A space written as a reference is not skipped, so with the plain space
    // after it two remain. Text after a child element is not joined to the first text, and an
    // empty element has a null text.
    const struct {
        std::string in, text;
    } cases[] = {
        {"<a> x <b/> y </a>", "x "},
        {"<a>\n    hi</a>", "hi"},
        {"<a>l1\nl2</a>", "l1\r\nl2"},
        {"<a>l1\r\nl2</a>", "l1\r\nl2"},
        {"<a>&LT;&gt;&amp;&quot;&apos;&#65;&#x41;&#321;</a>", "<>&\"'AA"},
        {"<a>&#32; lead</a>", "  lead"},
        {"<a>a\tb </a>", "a\tb "},
        {"<a></a>", "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(parse(c.in)->firstElement()->text()), c.text) << c.in;
}

TEST(XmlTree, ElementsAttributesAndKnownNames)
{
    // The root is closed in another case than it is opened, which a known name allows. Parsing
    // stops at the end of the root, so the unfinished tag after it raises no error.
    auto tree = parse("<?xml version=\"1.0\"  encoding=\"none\"?>\n<!-- note -->\n<!DOCTYPE x>\n"
                      "<OBJECT name=\"n\" Other='v &amp; w\nz' name=\"second\">\n"
                      "  <Property Type=\"3\">12</property>\n"
                      "  <free a = \"1\"/>\n"
                      "  <c><![CDATA[<raw> & ]]></c>\n"
                      "</object> trailing <not read");
    const Xml_Tree_Node* root = tree->firstElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name(), "Object") << "a known name comes back in the table's spelling";
    EXPECT_EQ(root->nameIndex(), 5);
    EXPECT_STREQ(root->attribute("Name"), "n") << "the first of two attributes of the same name";
    // The lookup itself is exact: the attribute was stored as Name, whatever the input spelled.
    EXPECT_EQ(root->attribute("name"), nullptr);
    EXPECT_STREQ(root->attribute("Other"), "v & w\r\nz");
    EXPECT_EQ(root->attribute("other"), nullptr) << "unknown names compare exactly";
    EXPECT_EQ(root->text(), nullptr);
    EXPECT_EQ(root->attribute("version"), nullptr) << "the declaration is not kept";

    const auto elements = root->elements();
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_STREQ(elements[0]->name(), "Property");
    EXPECT_EQ(elements[0]->intAttribute("Type", 0), 3);
    EXPECT_EQ(elements[0]->intAttribute("Missing", -5), -5);
    EXPECT_EQ(xmlTextToInt(elements[0]->text()), 12);
    EXPECT_STREQ(elements[1]->name(), "free");
    EXPECT_EQ(elements[1]->nameIndex(), Xml_Tree_Node::kNoName);
    EXPECT_STREQ(elements[1]->attribute("a"), "1");

    const Smp_Node* section = elements[2]->firstChild;
    ASSERT_NE(section, nullptr);
    const auto* cdata = static_cast<const Xml_Tree_Node*>(section);
    EXPECT_EQ(cdata->nameIndex(), Xml_Tree_Node::kCData);
    EXPECT_STREQ(cdata->text(), "<raw> & ");
    EXPECT_EQ(elements[2]->firstElement(), nullptr) << "a text section is not an element";
    EXPECT_EQ(tree->encoding, xmlEncodingNone);
    EXPECT_EQ(tree->count, 5);
}

TEST(XmlTree, StoredTextsFollowTheDeclaredEncoding)
{
    // The first two bytes are one UTF-8 character; the last byte alone is not valid UTF-8. Texts
    // are stored as Windows-1250: UTF-8 turns C5 82 into B3 and keeps the stray A1, ISO-8859-2
    // turns A1 into A5, and none leaves the bytes as they are.
    const std::string body = "<a v=\"\xC5\x82\xA1\">\xC5\x82\xA1</a>";
    const struct {
        std::string declaration, stored;
        Xml_Encoding encoding;
    } cases[] = {
        {"", "\xB3\xA1", xmlEncodingUtf8},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "\xB3\xA1", xmlEncodingUtf8},
        {"<?xml version=\"1.0\" encoding=\"none\"?>", "\xC5\x82\xA1", xmlEncodingNone},
        {"<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>", "\xC5\x82\xA5", xmlEncodingIso8859_2},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\xB3\xA1", xmlEncodingUtf8},
    };
    for (const auto& c : cases) {
        auto tree = parse(c.declaration + body);
        EXPECT_EQ(str(tree->firstElement()->text()), c.stored) << c.declaration;
        EXPECT_EQ(str(tree->firstElement()->attribute("v")), c.stored) << c.declaration;
        EXPECT_EQ(tree->encoding, c.encoding) << c.declaration;
    }
}

TEST(XmlWriter, EscapesAndDeclares)
{
    std::string out = "old";
    Xml_Writer w;
    w.beginBufferOutput(out);
    EXPECT_EQ(out, "<?xml version=\"1.0\"  encoding=\"none\"?>\n");
    w.writeRaw("<t>");
    // The carriage return is dropped, so the reader's \r\n goes out as a plain line feed. With
    // encoding none the byte B9 passes unchanged.
    w.writeText("\"a\r\nb<&'>\xB9");
    w.writeChar('!');
    w.writeRaw("</t>");
    w.endOutput();
    w.writeRaw("ignored");
    EXPECT_EQ(out, "<?xml version=\"1.0\"  encoding=\"none\"?>\n<t>&quot;a\nb&lt;&amp;&apos;&gt;\xB9!</t>");

    const struct {
        Xml_Encoding encoding;
        std::string declaration, text;
    } cases[] = {
        {xmlEncodingIso8859_2, "iso-8859-2", "\xB1&lt;"},
        {xmlEncodingUtf8, "utf-8", "\xC4\x85&lt;"},
    };
    for (const auto& c : cases) {
        // Has to come before beginBufferOutput, which writes the declaration with the encoding
        // name.
        w.setEncoding(c.encoding);
        w.beginBufferOutput(out);
        w.writeRaw("<t>");
        w.writeText("\xB9<");
        w.writeRaw("</t>");
        EXPECT_EQ(out, "<?xml version=\"1.0\"  encoding=\"" + c.declaration + "\"?>\n<t>" + c.text + "</t>");
        auto tree = parse(out);
        EXPECT_STREQ(tree->firstElement()->text(), "\xB9<") << "reads back as written";
    }
}
