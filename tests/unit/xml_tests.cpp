/*
 * These tests fix the behaviour of the XML document wrapper and of the conversions between numbers
 * and text. The XML tests parse text or build a tree, read it through node handles, and compare
 * saved bytes exactly, so a change in escaping or layout shows up. Absent things come back as null
 * nodes or empty optionals, while the required lookups and malformed input raise xml::Error. The
 * number tests for floats run under a comma locale and still expect a decimal point, and
 * unreadable text must raise vcl::ConvertError.
 */
#include "platform/vcl/Number_text.h"
#include "platform/xml/Xml_document.h"

#include "unit/Comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

xml::Document parse(const std::string& text)
{
    return xml::Document::parse(text);
}

// Writes the low byte first, so U+20AC becomes AC 20. Each wchar_t yields exactly one 16-bit unit;
// characters above U+FFFF are not turned into surrogate pairs, so the test texts must stay below
// that.
std::string utf16le(const std::wstring& text, bool bom)
{
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (wchar_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
    }
    return out;
}

// The same with the high byte first: U+20AC becomes 20 AC.
std::string utf16be(const std::wstring& text, bool bom)
{
    std::string out = bom ? std::string("\xFE\xFF", 2) : std::string();
    for (wchar_t c : text) {
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}


} // namespace

TEST(XmlDocument, MissingAttributeIsNotAnEmptyOne)
{
    xml::Document doc = parse(R"(<a empty="" full="x"/>)");
    xml::Node a = doc.root();

    EXPECT_TRUE(a.hasAttribute(L"empty"));
    // ASSERT stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(a.attribute(L"empty").has_value());
    EXPECT_EQ(*a.attribute(L"empty"), L"");
    EXPECT_EQ(a.requiredAttribute(L"full"), L"x");

    EXPECT_FALSE(a.hasAttribute(L"missing"));
    EXPECT_FALSE(a.attribute(L"missing").has_value());
    EXPECT_THROW(a.requiredAttribute(L"missing"), xml::Error);
    // Names match exactly.
    EXPECT_FALSE(a.attribute(L"Full").has_value());
}

TEST(XmlDocument, LookupsNeverCreateNodes)
{
    xml::Document doc = parse("<a><b>1</b></a>");
    // The saved text serves as a fingerprint of the tree; it is compared again after the lookups
    // below.
    const std::string before = doc.save();

    xml::Node missing = doc.root().child(L"c");
    EXPECT_TRUE(missing.isNull());
    EXPECT_TRUE(doc.root().child(L"B").isNull()); // exact name
    // Everything read through a null node is empty, and still nothing appears.
    EXPECT_TRUE(missing.child(L"d").child(L"e").isNull());
    EXPECT_EQ(missing.text(), L"");
    EXPECT_TRUE(missing.children().empty());
    EXPECT_FALSE(missing.attribute(L"x").has_value());
    EXPECT_THROW(doc.root().requiredChild(L"c"), xml::Error);
    // Covers the failed requiredChild as well: raising must leave the tree as it was.
    EXPECT_EQ(doc.save(), before);

    // Changing a null node raises instead of writing somewhere else.
    EXPECT_THROW(missing.addChild(L"x"), xml::Error);
    EXPECT_THROW(missing.setText(L"x"), xml::Error);
    EXPECT_THROW(missing.setAttribute(L"x", L"y"), xml::Error);
}

TEST(XmlDocument, ChildrenAreElementsOnlyAndTextJoinsAllTextParts)
{
    xml::Document doc = parse("<?xml version=\"1.0\"?><!-- head --><a><!-- c1 --><?pi data?>"
                              "<b/>text<![CDATA[ <raw> ]]>more<c/><!-- c2 --></a>");
    xml::Node a = doc.root();
    const std::vector<xml::Node> children = a.children();
    // Comments, the processing instruction and text are skipped, leaving b and c. ASSERT protects
    // the indexing that follows.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].name(), L"b");
    EXPECT_EQ(children[1].name(), L"c");
    EXPECT_EQ(children[1].parent(), a);
    // The root element reports no parent, so a loop climbing through parent() ends on a null node.
    EXPECT_TRUE(a.parent().isNull());
    // Text on both sides of the CDATA section is joined in document order, and the spaces inside
    // the section are kept: "text" + " <raw> " + "more".
    EXPECT_EQ(a.text(), L"text <raw> more");
}

// The byte strings are split after \x9F because a hex escape swallows every hex digit that
// follows, and the letter e is one.
TEST(XmlDocument, LookupsMatchWholeNamesInAnyScript)
{
    // UTF-8: an element and an attribute named "Gr\u00f6\u00dfe", beside names
    // that are a prefix or an extension of one another.
    xml::Document doc = parse("<a Name=\"1\" Names=\"2\" Gr\xC3\xB6\xC3\x9F" "e=\"\xE2\x82\xAC\">"
                              "<Comments>many</Comments><Comment>one</Comment>"
                              "<Gr\xC3\xB6\xC3\x9F" "e>big</Gr\xC3\xB6\xC3\x9F" "e></a>");
    const xml::Node a = doc.root();
    const struct {
        const wchar_t* name;
        const wchar_t* text; // null: no such child
    } children[] = {
        {L"Comment", L"one"}, {L"Comments", L"many"}, {L"Commen", nullptr}, {L"CommentsX", nullptr},
        {L"Gr\u00f6\u00dfe", L"big"}, {L"Gr\u00f6\u00df", nullptr}, {L"", nullptr},
    };
    for (const auto& c : children) {
        const xml::Node child = a.child(c.name);
        EXPECT_EQ(child.isNull(), c.text == nullptr) << std::wstring(c.name);
        if (c.text)
            EXPECT_EQ(child.text(), c.text);
    }
    // The fallback "-" differs from every expected value, so a missing attribute cannot pass for a
    // found one.
    EXPECT_EQ(a.attribute(L"Name").value_or(L"-"), L"1");
    EXPECT_EQ(a.attribute(L"Names").value_or(L"-"), L"2");
    EXPECT_FALSE(a.hasAttribute(L"Nam"));
    EXPECT_EQ(a.attribute(L"Gr\u00f6\u00dfe").value_or(L"-"), L"\u20ac");
    EXPECT_FALSE(a.hasAttribute(L"Gr\u00f6"));
}

TEST(XmlDocument, NamesWithPrefix)
{
    // Lookup compares the name as written, prefix included; only localName() drops what stands
    // before the colon.
    xml::Document doc = parse(R"(<xs:schema xmlns:xs="u"><xs:redefine/></xs:schema>)");
    EXPECT_EQ(doc.root().name(), L"xs:schema");
    EXPECT_EQ(doc.root().localName(), L"schema");
    EXPECT_FALSE(doc.root().child(L"xs:redefine").isNull());
    EXPECT_TRUE(doc.root().child(L"redefine").isNull());
}

TEST(XmlDocument, ParsesEveryDetectedEncoding)
{
    // The same element is spelled twice, as wide characters and as UTF-8 bytes, so all the
    // encodings below must lead to identical text.
    const std::wstring text = L"<r a=\"\x0105\x00F6\">Za\x017C\x00F3\x0142\x0107 \x20AC</r>";
    const std::string utf8 = "<r a=\"\xC4\x85\xC3\xB6\">Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC</r>";
    const std::wstring declared = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + text;
    // The last case has neither a byte order mark nor a declaration. Its first bytes are 00 3C,
    // and that pattern alone has to reveal big-endian UTF-16.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8},
        {"UTF-8 with declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + utf8},
        {"UTF-16LE with BOM", utf16le(declared, true)},
        {"UTF-16BE with BOM", utf16be(declared, true)},
        {"UTF-16LE without BOM", utf16le(declared, false)},
        {"UTF-16BE without BOM", utf16be(text, false)},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since all cases share the same check lines.
        SCOPED_TRACE(c.name);
        xml::Document doc = xml::Document::parse(c.bytes);
        EXPECT_EQ(doc.root().name(), L"r");
        EXPECT_EQ(doc.root().text(), L"Za\x017C\x00F3\x0142\x0107 \x20AC");
        EXPECT_EQ(doc.root().attribute(L"a").value_or(L"-"), L"\x0105\x00F6");
    }
}

TEST(XmlDocument, MalformedDocumentsRaise)
{
    // Besides broken tags, this covers input without any root element (empty, blank, declaration
    // only) and input with two roots.
    const char* cases[] = {
        "",
        "   ",
        "not xml at all",
        "<?xml version=\"1.0\"?>",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "<a b=1/>",
        "<a b=\"1\" <c/></a>",
        "<a/><b/>",
        "<a><!-- open </a>",
        "<a><![CDATA[ open </a>",
        "<",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_THROW(parse(c), xml::Error);
    }
}

TEST(XmlDocument, DeepNestingParsesWithoutOverflow)
{
    // One stack frame per level could exhaust the stack at this depth, so parsing, and also
    // destroying the document when the test ends, has to cope without such recursion.
    const int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += "x";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    xml::Document doc = parse(text);
    xml::Node n = doc.root();
    // Starts at 1 because the root is already the first level; 99,999 steps down reach the
    // innermost element, which holds the x.
    for (int i = 1; i < depth; ++i)
        n = n.child(L"a");
    EXPECT_EQ(n.text(), L"x");
    EXPECT_EQ(n.parent().parent().name(), L"a");
}

TEST(XmlDocument, DoctypeAndEntitiesAreNeverProcessed)
{
    // An internal entity, an external one and a nested expansion bomb: none is
    // expanded, no file is read; the reference stays as written.
    const std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE a [\n"
        "  <!ENTITY inner \"expanded\">\n"
        "  <!ENTITY outer SYSTEM \"file:///C:/windows/win.ini\">\n"
        "  <!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        "]>\n"
        "<a x=\"&inner;\"><b>&inner;</b><c>&outer;</c><d>&lol2;</d><e>&lt;&amp;&#65;</e></a>";
    xml::Document doc = parse(text);
    EXPECT_EQ(doc.root().child(L"b").text(), L"&inner;");
    EXPECT_EQ(doc.root().child(L"c").text(), L"&outer;");
    EXPECT_EQ(doc.root().child(L"d").text(), L"&lol2;");
    // Attribute values follow the same rule as element text: the reference comes back as the seven
    // characters that were written.
    EXPECT_EQ(doc.root().attribute(L"x").value_or(L""), L"&inner;");
    // The predefined and character references are ordinary text.
    EXPECT_EQ(doc.root().child(L"e").text(), L"<&A");
    // The DOCTYPE is not kept.
    EXPECT_EQ(doc.save().find("DOCTYPE"), std::string::npos);
}

TEST(XmlDocument, SavesDeclarationIndentationAndEscapesExactly)
{
    xml::Document doc;
    xml::Node root = doc.addRoot(L"VisualizationInfo");
    root.setAttribute(L"Guid", L"g1");
    root.setAttribute(L"xmlns:xsi", L"http://www.w3.org/2001/XMLSchema-instance");
    root.setAttribute(L"Guid", L"g2"); // replaced in place, order kept
    xml::Node components = root.addChild(L"Components");
    // In an attribute the double quote, < and & are escaped, while > and the apostrophe are
    // written as they are.
    components.addChild(L"Component").setAttribute(L"IfcGuid", L"a\"<&>'");
    root.addChild(L"Empty");
    root.addChild(L"Text").setText(L"x < y & \x017C\x20AC");
    xml::Node replaced = root.addChild(L"Replaced");
    replaced.setText(L"first");
    // setText replaces the earlier content instead of appending to it.
    replaced.setText(L"second");
    // Empty text leaves no content behind, so the element is saved in the short form, just like
    // Empty.
    root.addChild(L"Cleared").setText(L"");
    // A document holds a single root; the refused call must not disturb the tree saved below.
    EXPECT_THROW(doc.addRoot(L"Second"), xml::Error);

    // Each level is indented by two spaces, an element holding text stays on one line so that no
    // whitespace enters its text, and the output ends with a line break.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<VisualizationInfo Guid=\"g2\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "  <Components>\n"
        "    <Component IfcGuid=\"a&quot;&lt;&amp;>'\" />\n"
        "  </Components>\n"
        "  <Empty />\n"
        "  <Text>x &lt; y &amp; \xC5\xBC\xE2\x82\xAC</Text>\n"
        "  <Replaced>second</Replaced>\n"
        "  <Cleared />\n"
        "</VisualizationInfo>\n";
    EXPECT_EQ(doc.save(), expected);

    // What was saved reads back the same.
    xml::Document back = xml::Document::parse(doc.save());
    EXPECT_EQ(back.root().child(L"Components").child(L"Component").attribute(L"IfcGuid").value_or(L""),
              L"a\"<&>'");
    EXPECT_EQ(back.root().child(L"Text").text(), L"x < y & \x017C\x20AC");
    // A second save gives the same bytes, so the line breaks and indentation read back in do not
    // pile up.
    EXPECT_EQ(back.save(), expected);
}

TEST(XmlDocument, AnEmptyDocumentSavesOnlyItsDeclaration)
{
    xml::Document doc;
    // A new document has no root until addRoot is called, and asking for it yields a null node.
    EXPECT_TRUE(doc.root().isNull());
    EXPECT_EQ(doc.save(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

TEST(NumberText, FloatToTextUsesTheGeneralFifteenDigitForm)
{
    CommaLocale comma;
    // Without the comma locale in force, the decimal points expected below would prove little.
    EXPECT_TRUE(comma.active());
    // Values are rounded to 15 significant digits first, and then the form is chosen:
    // 999999999999999.9 rounds up to 1E15 and so gets an exponent, while 123456789012345 stays
    // plain. On the small side 0.00001 is still plain and 9.99e-6 is not. Exponents carry no plus
    // sign or padding zeros, and negative zero loses its sign.
    const struct {
        double value;
        const wchar_t* text;
    } cases[] = {
        {0.0, L"0"},
        {-0.0, L"0"},
        {1.0, L"1"},
        {-1.5, L"-1.5"},
        {100.0, L"100"},
        {1234.5, L"1234.5"},
        {0.1, L"0.1"},
        {0.1 + 0.2, L"0.3"},
        {1.0 / 3.0, L"0.333333333333333"},
        {2.0 / 3.0, L"0.666666666666667"},
        {12345678.9, L"12345678.9"},
        {0.00001, L"0.00001"},
        {0.000015, L"0.000015"},
        {9.99e-6, L"9.99E-6"},
        {1e-7, L"1E-7"},
        {-2.5e-10, L"-2.5E-10"},
        {123456789012345.0, L"123456789012345"},
        {999999999999999.9, L"1E15"},
        {1e15, L"1E15"},
        {1.5e20, L"1.5E20"},
        {1e300, L"1E300"},
        {1.7976931348623157e308, L"1.79769313486232E308"},
        {5e-324, L"4.94065645841247E-324"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vcl::floatToText(c.value), c.text);
    }
}

TEST(NumberText, TextToFloatAcceptsDecimalNumbersOnly)
{
    CommaLocale comma;
    // Surrounding spaces are ignored and either side of the point may be empty. A number out of
    // range does not raise: 1E400 becomes infinity and 1E-400 becomes zero.
    const struct {
        const wchar_t* text;
        double value;
    } good[] = {
        {L"0", 0},           {L"1.5", 1.5},   {L"-2.25", -2.25}, {L"+3", 3},       {L".5", 0.5},
        {L"5.", 5},          {L"1E3", 1000},  {L"1e-3", 0.001},  {L"2.5E+2", 250}, {L"  7.75 ", 7.75},
        {L"1E400", HUGE_VAL}, {L"-1E400", -HUGE_VAL}, {L"1E-400", 0},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vcl::textToFloat(c.text), c.value);
    }
    // The comma is refused even under the comma locale. Hex, inf and nan are listed because strtod
    // would accept them, and the last entry is a digit from another script.
    const wchar_t* bad[] = {L"", L" ", L"1,5", L"abc", L"1.5x", L"1e", L"e5", L".", L"--1", L"1 2",
                            L"0x10", L"inf", L"nan", L"\x0661"};
    for (const wchar_t* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(vcl::textToFloat(text), vcl::ConvertError);
    }
    // Every written number reads back to the same text.
    for (double v : {1.0 / 3.0, -2.5e-10, 1.5e20, 123456789012345.0, 0.00001})
        EXPECT_EQ(vcl::floatToText(vcl::textToFloat(vcl::floatToText(v))), vcl::floatToText(v));
}

TEST(NumberText, TextToBool)
{
    // The words match in any letter case; other text is read as a number, where zero is false and
    // anything else true, so "0.0" is false and "2.5" true.
    const struct {
        const wchar_t* text;
        bool value;
    } good[] = {{L"true", true}, {L"TRUE", true}, {L"True", true}, {L"false", false}, {L"FaLsE", false},
                {L"0", false},   {L"1", true},    {L"-1", true},   {L"0.0", false},   {L"2.5", true}};
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vcl::textToBool(c.text), c.value);
    }
    // "true " fails because of its trailing space, although textToFloat tolerates spaces around a
    // number.
    for (const wchar_t* text : {L"", L"yes", L"t", L"true ", L"1x"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(vcl::textToBool(text), vcl::ConvertError);
    }
}
