/*
 * Pins the exact XML text that DocumentReference and BimSnippet write, the values they take back
 * from such text, and the path helpers used with them. References travel through written() into a
 * string and through readBack() into a fresh object, so slash conversion is checked in both
 * directions. Expected texts are compared whole, which makes indentation, element order and
 * left-out attributes part of the tested format. The tests share only a constant, so they can run
 * in any order.
 */
#include "model/Bimsnippet.h"
#include "model/Documentreference.h"
#include "model/Topic.h"
#include "platform/vcl/Number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the reference into a "DocumentReference" element, as its owner does.
std::string written(const DocumentReference& reference)
{
    // The caller names the element and writeXml fills it in, so the reference never decides its
    // own tag.
    xml::Document doc;
    reference.writeXml(doc.addRoot(L"DocumentReference"));
    return doc.save();
}

DocumentReference readBack(const std::string& text, ReadOptions& options)
{
    // A new reference starts out external, so a false isExternal after reading comes from readXml
    // and not from the constructor.
    DocumentReference r;
    // The parsed document is a temporary that lives until the end of this statement, long enough
    // for readXml to use its root.
    r.readXml(xml::Document::parse(text).root(), options);
    return r;
}

DocumentReference readBack(const std::string& text)
{
    // These options are dropped on return. A test that checks the count of unread fields must pass
    // its own.
    ReadOptions options;
    return readBack(text, options);
}

// As a std::string, not a literal, it lets the expected texts below be joined with +.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

} // namespace

TEST(DocumentReference, InternalReferenceRoundTrip)
{
    DocumentReference internal(L"Plan", L"C:\\work\\plan.pdf", false, L"Documents\\plan.pdf");
    // The constructor leaves this field empty for an internal document, so the test fills it in.
    // Backslashes in memory become forward slashes in the XML and turn back on reading.
    internal.ReferencedDocument = L"..\\Documents\\plan.pdf";
    const std::string text = written(internal);
    // No isExternal attribute is expected for an internal reference. The Guid is narrowed
    // character by character, which works because it holds only ASCII.
    EXPECT_EQ(text, declaration + "<DocumentReference Guid=\"" +
                        std::string(internal.Guid.begin(), internal.Guid.end()) +
                        "\">\n"
                        "  <ReferencedDocument>../Documents/plan.pdf</ReferencedDocument>\n"
                        "  <Description>Plan</Description>\n"
                        "</DocumentReference>\n");

    const DocumentReference back = readBack(text);
    EXPECT_FALSE(back.isExternal);
    EXPECT_EQ(back.Guid, internal.Guid);
    EXPECT_EQ(back.ReferencedDocument, L"..\\Documents\\plan.pdf");
    EXPECT_EQ(back.Description, L"Plan");
    // The owner sets these.
    EXPECT_EQ(back.InternalName, L"");
    EXPECT_EQ(back.LocalPath, L"");
}

TEST(DocumentReference, ExternalReferenceKeepsItsSlashes)
{
    // The first link shows that & is escaped as &amp; in the text, the second that backslashes
    // stay as they are when the reference is external.
    const struct {
        const wchar_t* link;
        const char* xmlText;
    } cases[] = {
        {L"https://example.org/a/b?c=d&e=f", "https://example.org/a/b?c=d&amp;e=f"},
        {L"\\\\server\\share\\file.docx", "\\\\server\\share\\file.docx"},
    };
    for (const auto& c : cases) {
        DocumentReference external(L"", c.link, true, L"ignored");
        // The constructor gave it a new Guid that no fixed text could match. Cleared, it also
        // shows that an empty Guid and an empty description are not written at all.
        external.Guid.clear();
        const std::string text = written(external);
        EXPECT_EQ(text, declaration + "<DocumentReference isExternal=\"true\">\n  <ReferencedDocument>" + c.xmlText +
                            "</ReferencedDocument>\n</DocumentReference>\n");
        const DocumentReference back = readBack(text);
        EXPECT_TRUE(back.isExternal);
        EXPECT_EQ(back.ReferencedDocument, c.link);
        EXPECT_EQ(back.Guid, L"");
        EXPECT_EQ(back.Description, L"");
    }
}

TEST(DocumentReference, ReadingRules)
{
    // Without "isExternal" a reference is internal, unlike a new empty one.
    EXPECT_TRUE(DocumentReference().isExternal);
    DocumentReference r = readBack("<DocumentReference><ReferencedDocument>a/b.pdf</ReferencedDocument></DocumentReference>");
    EXPECT_FALSE(r.isExternal);
    EXPECT_EQ(r.ReferencedDocument, L"a\\b.pdf");

    const struct {
        const char* value;
        bool external;
    } flags[] = {{"true", true}, {"TRUE", true}, {"false", false}, {"1", true}, {"0", false}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.value);
        // The element is called D here because readXml works on the node it is given, whatever its
        // name.
        EXPECT_EQ(readBack(std::string("<D isExternal=\"") + f.value + "\"/>").isExternal, f.external);
    }
    // A mark that is no boolean costs the mark alone, counted as unread.
    ReadOptions options;
    // The path after the bad mark must still be read, and the count starts at zero in these fresh
    // options, so exactly one is expected.
    const DocumentReference unclear =
        readBack("<D isExternal=\"maybe\"><ReferencedDocument>a.pdf</ReferencedDocument></D>", options);
    EXPECT_FALSE(unclear.isExternal);
    EXPECT_EQ(unclear.ReferencedDocument, L"a.pdf");
    EXPECT_EQ(options.unreadFieldCount, 1);

    // Missing parts leave the fields as they were.
    DocumentReference kept;
    kept.Guid = L"old";
    kept.Description = L"old text";
    kept.ReferencedDocument = L"old path";
    kept.readXml(xml::Document::parse("<D isExternal=\"true\"/>").root(), options);
    EXPECT_EQ(kept.Guid, L"old");
    EXPECT_EQ(kept.Description, L"old text");
    EXPECT_EQ(kept.ReferencedDocument, L"old path");
}

TEST(DocumentReference, ConstructionContentAndNames)
{
    DocumentReference external(L"Site", L"http://x/y", true, L"Documents\\y");
    // 32 hexadecimal digits and four hyphens, without braces.
    EXPECT_EQ(external.Guid.size(), 36u);
    EXPECT_EQ(external.ReferencedDocument, L"http://x/y");
    EXPECT_EQ(external.InternalName, L"");
    EXPECT_EQ(external.LocalPath, L"");
    EXPECT_EQ(external.location(), L"http://x/y");
    EXPECT_EQ(external.displayName(), L"http://x/y");

    DocumentReference internal(L"Plan", L"C:\\in\\plan.pdf", false, L"Documents\\plan.pdf");
    EXPECT_NE(internal.Guid, external.Guid);
    EXPECT_EQ(internal.ReferencedDocument, L"");
    // An internal reference is located by its local path but shown by its internal name; for the
    // external one above, both are the link.
    EXPECT_EQ(internal.location(), L"C:\\in\\plan.pdf");
    EXPECT_EQ(internal.displayName(), L"Documents\\plan.pdf");

    // Copied before assignContent, which takes over the other reference's content but must keep
    // this one's identity.
    const std::wstring guid = external.Guid;
    external.assignContent(internal);
    EXPECT_EQ(external.Guid, guid);
    EXPECT_FALSE(external.isExternal);
    EXPECT_EQ(external.Description, L"Plan");
    EXPECT_EQ(external.LocalPath, L"C:\\in\\plan.pdf");
    EXPECT_EQ(external.InternalName, L"Documents\\plan.pdf");

    // The part after the last separator of either kind is put behind "Documents\", so
    // C:/reports/report.docx gives Documents\report.docx. An empty path stays empty and gets no
    // folder.
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } paths[] = {
        {L"C:\\reports\\report.docx", L"Documents\\report.docx"},
        {L"C:/reports/report.docx", L"Documents\\report.docx"},
        {L"report.docx", L"Documents\\report.docx"},
        {L"", L""},
    };
    for (const auto& p : paths)
        EXPECT_EQ(documentsPath(p.path), p.expected);
    EXPECT_EQ(toBackslashes(L"a/b\\c/"), L"a\\b\\c\\");
    EXPECT_EQ(toForwardSlashes(L"a/b\\c\\"), L"a/b/c/");
}

TEST(BimSnippet, WrittenAndRead)
{
    BimSnippet empty;
    xml::Document doc;
    // Unlike a DocumentReference, a snippet adds its own element below the node it is given, so
    // the parent is passed here.
    empty.writeXml(doc.addRoot(L"Topic"));
    // Both elements, empty or not: the schema requires them.
    EXPECT_EQ(doc.save(), declaration + "<Topic>\n  <BimSnippet SnippetType=\"\" isExternal=\"false\">\n"
                                        "    <Reference />\n    <ReferenceSchema />\n  </BimSnippet>\n</Topic>\n");

    BimSnippet full;
    full.SnippetType = L".ifc";
    full.isExternal = true;
    full.Reference = L"https://example.org/snippet.ifc";
    full.ReferenceSchema = L"http://www.buildingsmart-tech.org/ifc/IFC2x3/final/IFC2X3.xsd";
    // A second document, since the first already has its root.
    xml::Document doc2;
    full.writeXml(doc2.addRoot(L"Topic"));
    const std::string text = doc2.save();
    EXPECT_EQ(text, declaration +
                        "<Topic>\n"
                        "  <BimSnippet SnippetType=\".ifc\" isExternal=\"true\">\n"
                        "    <Reference>https://example.org/snippet.ifc</Reference>\n"
                        "    <ReferenceSchema>http://www.buildingsmart-tech.org/ifc/IFC2x3/final/IFC2X3.xsd</ReferenceSchema>\n"
                        "  </BimSnippet>\n"
                        "</Topic>\n");

    BimSnippet back;
    back.isExternal = true;
    ReadOptions options;
    // Reading takes the BimSnippet element itself, whereas writing took its parent.
    back.readXml(xml::Document::parse(text).root().child(L"BimSnippet"), options);
    EXPECT_EQ(back.SnippetType, L".ifc");
    EXPECT_TRUE(back.isExternal);
    EXPECT_EQ(back.Reference, full.Reference);
    EXPECT_EQ(back.ReferenceSchema, full.ReferenceSchema);

    // Without attributes: internal, and the type stays.
    BimSnippet bare;
    // Set to the opposite of the expected result, so the check proves that a missing attribute
    // resets the flag, while a missing SnippetType leaves the old value.
    bare.isExternal = true;
    bare.SnippetType = L"kept";
    bare.readXml(xml::Document::parse("<BimSnippet><Reference>r</Reference></BimSnippet>").root(), options);
    EXPECT_FALSE(bare.isExternal);
    EXPECT_EQ(bare.SnippetType, L"kept");
    EXPECT_EQ(bare.Reference, L"r");
    EXPECT_EQ(bare.ReferenceSchema, L"");
}
