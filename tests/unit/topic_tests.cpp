// Topics, tooltips and comments: their XML in every file format, the date
// texts, and the public sample markups.
#include "Topic_fixture.h"

#include "framework/Helpfunctions.h"
#include "platform/vcl/Number_text.h"

#include <minizip/unzip.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Dates are compared as this text, to the millisecond, instead of as raw floating-point day
// counts; a failure then prints a readable date too.
std::wstring iso(vcl::TDateTime value) { return vcl::isoText(value); }

// Compares position by position, so a changed order of lines fails as well. The coordinates are
// compared with exact equality: they must come back from their text as the same doubles, without a
// tolerance.
void expectSameLines(const std::vector<Line>& expected, const std::vector<Line>& actual)
{
    // The loop runs over expected and indexes actual, so the sizes must agree first. A failed
    // ASSERT leaves only this helper; the calling test carries on with its next check.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(actual[i].start[k], expected[i].start[k]);
            EXPECT_EQ(actual[i].end[k], expected[i].end[k]);
        }
}

// Like expectSameLines, with exact equality and in order. The three vectors are compared component
// by component, so a failure points at the single value that differs.
void expectSameBitmaps(const std::vector<Bitmap>& expected, const std::vector<Bitmap>& actual)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].format, expected[i].format);
        EXPECT_EQ(actual[i].reference, expected[i].reference);
        EXPECT_EQ(actual[i].height, expected[i].height);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(actual[i].location[k], expected[i].location[k]);
            EXPECT_EQ(actual[i].normal[k], expected[i].normal[k]);
            EXPECT_EQ(actual[i].up[k], expected[i].up[k]);
        }
    }
}

// Compares Guid, Description and the kind of each reference, then only the one field that carries
// the target for that kind.
void expectSameReferences(const std::vector<DocumentReference>& expected, const std::vector<DocumentReference>& actual)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].Guid, expected[i].Guid);
        EXPECT_EQ(actual[i].Description, expected[i].Description);
        EXPECT_EQ(actual[i].isExternal, expected[i].isExternal);
        // An external document is known by its path or address, which is written unchanged. An
        // internal one is written as a path relative to the topic's folder, such as
        // "../Documents/plan.pdf", and reading turns that back into the internal name, so the name
        // is what has to match.
        if (expected[i].isExternal)
            EXPECT_EQ(actual[i].ReferencedDocument, expected[i].ReferencedDocument);
        else
            EXPECT_EQ(actual[i].InternalName, expected[i].InternalName) << "the internal name comes back";
    }
}

// One row of expectations for the round trip. The flags build on each other: the test stops
// looking at a row once markup is false, so stageAndDue and ownParts mean something only when
// markup is true.
struct FormatCase {
    FileFormat format;
    bool markup;      // the whole markup, not just Guid and Title
    bool stageAndDue; // BCF 2.1 and our own
    bool ownParts;    // comments, components, lines and bitmaps
};

// The variants of 2.0 and 2.1 carry the same flags as their base formats. The formats none and
// comments_1 are not here; the test of the child names covers what they write.
const FormatCase formatCases[] = {
    {FileFormat::bcf_1_0, false, false, false},
    {FileFormat::bcf_2_0, true, false, false},
    {FileFormat::bcf_2_0_bimcollab, true, false, false},
    {FileFormat::bcf_2_1, true, true, false},
    {FileFormat::bcf_2_1_bimcollab, true, true, false},
    {FileFormat::comments_2, true, true, true},
};

} // namespace

// A round trip: a filled topic is written in one format and read back in the same one. Fields the
// format carries must equal the source, and those it leaves out must hold the value of an
// untouched topic, not something left over or made up.
TEST(TopicXml, EveryFieldComesBackInEachFormat)
{
    ReadOptions options = readingOptions();
    for (const FormatCase& c : formatCases) {
        // Every failure inside the loop names the format code, since the same checks run for each
        // row.
        SCOPED_TRACE(c.format.code());
        Topic source;
        fillTopic(source);
        const xml::Document document = writtenTopic(source, c.format);
        Topic read(document.root().child(L"Topic"), c.format, options);

        EXPECT_EQ(read.Guid, source.Guid);
        EXPECT_EQ(read.Title, source.Title);
        // These two do not travel through the file: whatever the format, a topic that was read
        // starts unlocked and with plugin id 0.
        EXPECT_FALSE(read.locked);
        EXPECT_EQ(read.originPluginId, 0u);
        // Only Guid and Title survive here, so the rest is checked against its unset value. For
        // Index that is -1, because 0 is a real index that gets written.
        if (!c.markup) {
            EXPECT_FALSE(read.tooltip);
            EXPECT_EQ(read.TopicStatus, L"");
            EXPECT_EQ(read.Index, -1);
            EXPECT_TRUE(read.Labels.empty());
            EXPECT_EQ(read.CreationDate, 0.0);
            EXPECT_TRUE(read.RelatedTopics.empty());
            continue;
        }
        // Asserted, not just expected, because the following lines dereference the pointer.
        ASSERT_TRUE(read.tooltip);
        EXPECT_EQ(read.tooltip->IfcGuid, source.tooltip->IfcGuid);
        // The three coordinates are exact binary fractions with few decimals, so six decimals in
        // the text lose nothing and plain equality holds. A value such as 0.1234567 would not come
        // back the same.
        EXPECT_EQ(read.tooltip->X, 1.5);
        EXPECT_EQ(read.tooltip->Y, -2.25);
        EXPECT_EQ(read.tooltip->Z, 1000.125);
        EXPECT_EQ(read.tooltip->Text, source.tooltip->Text);
        EXPECT_TRUE(read.tooltip->Bottom);
        EXPECT_TRUE(read.tooltip->shown);
        EXPECT_EQ(read.TopicStatus, source.TopicStatus);
        EXPECT_EQ(read.TopicType, source.TopicType);
        EXPECT_EQ(read.Priority, source.Priority);
        EXPECT_EQ(read.Index, 3);
        EXPECT_EQ(read.Labels, source.Labels);
        EXPECT_EQ(read.ReferenceLink, source.ReferenceLink);
        // The quarter of a second shows that milliseconds survive both the writing and the
        // reading.
        EXPECT_EQ(iso(read.CreationDate), L"2024-03-01T08:30:15.250Z");
        EXPECT_EQ(read.CreationAuthor, source.CreationAuthor);
        EXPECT_EQ(iso(read.ModifiedDate), iso(source.ModifiedDate));
        EXPECT_EQ(read.ModifiedAuthor, source.ModifiedAuthor);
        EXPECT_EQ(read.AssignedTo, source.AssignedTo);
        EXPECT_EQ(read.Description, source.Description);
        ASSERT_TRUE(read.bimSnippet);
        EXPECT_EQ(read.bimSnippet->SnippetType, L"JSON");
        EXPECT_TRUE(read.bimSnippet->isExternal);
        EXPECT_EQ(read.bimSnippet->Reference, source.bimSnippet->Reference);
        EXPECT_EQ(read.bimSnippet->ReferenceSchema, source.bimSnippet->ReferenceSchema);
        expectSameReferences(source.DocumentReferences, read.DocumentReferences);
        // The source has an empty GUID between two real ones, so its entries 0 and 2 come back as
        // entries 0 and 1.
        EXPECT_EQ(read.RelatedTopics, (std::vector<::Guid>{source.RelatedTopics[0], source.RelatedTopics[2]}))
            << "empty GUIDs are not written";
        // BCF 2.0 has no place for these two: they are dropped without an error and read back as
        // an empty text and 0.
        EXPECT_EQ(read.Stage, c.stageAndDue ? source.Stage : L"");
        EXPECT_EQ(read.DueDate, c.stageAndDue ? source.DueDate : 0.0);

        // In the BCF formats the Topic element holds no comments, components, lines or bitmaps.
        // Comments stand beside the Topic in the markup there, which is why readSample reads them
        // separately; only our own format nests them.
        if (!c.ownParts) {
            EXPECT_TRUE(read.comments.empty());
            EXPECT_TRUE(read.Components.empty());
            EXPECT_TRUE(read.lines().empty());
            continue;
        }
        EXPECT_EQ(read.Components, source.Components);
        expectSameLines(source.lines(), read.lines());
        expectSameBitmaps(source.bitmaps(), read.bitmaps());
        // Both lists are indexed up to 1 below, so the count has to be certain first.
        ASSERT_EQ(read.comments.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const Comment& expected = *source.comments[i];
            const Comment& actual = *read.comments[i];
            EXPECT_EQ(actual.Guid, expected.Guid);
            EXPECT_EQ(iso(actual.Date), iso(expected.Date));
            EXPECT_EQ(actual.Author, expected.Author);
            EXPECT_EQ(actual.Text, expected.Text);
            // The comment takes this GUID from the Topic element around it; in our own format a
            // written comment has no Topic child to read it from.
            EXPECT_EQ(actual.TopicGuid, source.Guid);
            expectSameReferences(expected.DocumentReferences, actual.DocumentReferences);
            expectSameLines(source.comments[i]->lines(), read.comments[i]->lines());
            expectSameBitmaps(source.comments[i]->bitmaps(), read.comments[i]->bitmaps());
        }
    }
}

// Pins down which children a filled topic writes, in which order and under which names. The lists
// are compared as a whole, so a repeated, missing or swapped element fails.
TEST(TopicXml, ChildrenAndTheirNamesFollowTheFormat)
{
    // Repeated names stand for one element per entry: two labels, two document references and two
    // related topics, the empty related GUID being left out. In 2.0 the elements for documents and
    // related topics have plural names although each holds one entry.
    const std::vector<std::wstring> bcf20 = {
        L"Tooltip",      L"ReferenceLink", L"Title",         L"Priority",       L"Index",
        L"Labels",       L"Labels",        L"CreationDate",  L"CreationAuthor", L"ModifiedDate",
        L"ModifiedAuthor", L"AssignedTo",  L"Description",   L"BimSnippet",     L"DocumentReferences",
        L"DocumentReferences", L"RelatedTopics", L"RelatedTopics"};
    // Against 2.0 this adds DueDate after ModifiedAuthor and Stage after AssignedTo, and the names
    // of the document and related topic elements become singular.
    const std::vector<std::wstring> bcf21 = {
        L"Tooltip",       L"ReferenceLink",  L"Title",         L"Priority",      L"Index",
        L"Labels",        L"Labels",         L"CreationDate",  L"CreationAuthor", L"ModifiedDate",
        L"ModifiedAuthor", L"DueDate",       L"AssignedTo",    L"Stage",         L"Description",
        L"BimSnippet",    L"DocumentReference", L"DocumentReference", L"RelatedTopic", L"RelatedTopic"};
    // Our own format starts with exactly the 2.1 children and appends its own parts. Viewpoint
    // holds the topic's lines and bitmaps, and each of the two comments gets its own element.
    std::vector<std::wstring> own = bcf21;
    own.insert(own.end(), {L"Viewpoint", L"Comment", L"Comment", L"Components"});

    // The first three formats write nothing but the title as a child, however much the topic
    // holds.
    const struct {
        FileFormat format;
        std::vector<std::wstring> names;
    } cases[] = {
        {FileFormat::none, {L"Title"}},
        {FileFormat::comments_1, {L"Title"}},
        {FileFormat::bcf_1_0, {L"Title"}},
        {FileFormat::bcf_2_0, bcf20},
        {FileFormat::bcf_2_0_bimcollab, bcf20},
        {FileFormat::bcf_2_1, bcf21},
        {FileFormat::bcf_2_1_bimcollab, bcf21},
        {FileFormat::comments_2, own},
    };
    for (const auto& c : cases) {
        Topic topic;
        fillTopic(topic);
        const xml::Document document = writtenTopic(topic, c.format);
        EXPECT_EQ(childNames(document.root().child(L"Topic")), c.names) << "format " << c.format.code();
    }

    // No ModifiedDate: neither it nor its author, whatever the author holds.
    Topic plain;
    plain.Guid = L"g";
    plain.ModifiedAuthor = L"someone";
    // CreationAuthor is written even though it is empty, whereas other empty texts such as
    // Priority or Description get no element.
    EXPECT_EQ(childNames(writtenTopic(plain, FileFormat::bcf_2_1).root().child(L"Topic")),
              (std::vector<std::wstring>{L"Title", L"CreationDate", L"CreationAuthor"}))
        << "a new topic writes no Index either";
}

// Compares with fixed text, because a round trip cannot notice a mistake that writer and reader
// share, such as a misspelt element name. Any change of indentation, attribute order or date form
// shows here.
TEST(TopicXml, Bcf21TopicIsWrittenAsExpected)
{
    Topic topic;
    topic.Guid = L"0f6a2d38-5b7e-4c8e-9a41-2f0a6c1d9e11";
    topic.TopicStatus = L"Open";
    topic.Title = L"Leak";
    // 0 is a valid index and must appear in the output; a check that treats 0 as unset would lose
    // the first topic's position.
    topic.Index = 0;
    topic.Labels = {L"Mechanical"};
    topic.CreationDate = dateOf(2015, 6, 21, 12, 0, 0);
    topic.CreationAuthor = L"a@example.com";
    topic.ModifiedAuthor = L"not written";
    topic.DueDate = dateOf(2015, 7, 1);
    // The reference gets a fixed Guid because the expected text below spells it out.
    DocumentReference plan = internalReference();
    plan.Guid = L"5e0c9f4e-1111-4222-8333-944455556666";
    topic.DocumentReferences = {plan};
    topic.RelatedTopics = {L"d1068c81-af04-4546-b63c-348810f6c716"};

    xml::Document document;
    topic.writeXml(document.addRoot(L"Markup").addChild(L"Topic"), FileFormat::bcf_2_1);
    // TopicType, Priority, AssignedTo and Description are unset here and leave neither attribute
    // nor element behind. The due date has no time of day, yet it is still written in full with
    // midnight and milliseconds.
    EXPECT_EQ(document.save(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Markup>\n"
              "  <Topic Guid=\"0f6a2d38-5b7e-4c8e-9a41-2f0a6c1d9e11\" TopicStatus=\"Open\">\n"
              "    <Title>Leak</Title>\n"
              "    <Index>0</Index>\n"
              "    <Labels>Mechanical</Labels>\n"
              "    <CreationDate>2015-06-21T12:00:00.000Z</CreationDate>\n"
              "    <CreationAuthor>a@example.com</CreationAuthor>\n"
              "    <DueDate>2015-07-01T00:00:00.000Z</DueDate>\n"
              "    <DocumentReference Guid=\"5e0c9f4e-1111-4222-8333-944455556666\">\n"
              "      <ReferencedDocument>../Documents/plan.pdf</ReferencedDocument>\n"
              "      <Description>Floor plan</Description>\n"
              "    </DocumentReference>\n"
              "    <RelatedTopic Guid=\"d1068c81-af04-4546-b63c-348810f6c716\" />\n"
              "  </Topic>\n"
              "</Markup>\n");
}

// The same kind of fixed text for our own format. Tooltip coordinates are written with six
// decimals, while the points of a line use the short form, such as 1 and 0.5. ModifiedAuthor is
// empty but appears, since ModifiedDate is set.
TEST(TopicXml, OwnContainerTopicIsWrittenAsExpected)
{
    Topic topic;
    topic.Guid = L"0f6a2d38-5b7e-4c8e-9a41-2f0a6c1d9e11";
    topic.TopicType = L"Issue";
    topic.Title = L"Leak";
    topic.Stage = L"Design";
    topic.CreationDate = dateOf(2015, 6, 21, 12, 0, 0);
    // The last argument is milliseconds: 5 must be padded to ".005", since ".5" would mean half a
    // second.
    topic.ModifiedDate = dateOf(2015, 6, 22, 8, 15, 0, 5);
    topic.tooltip = std::make_unique<Tooltip>();
    topic.tooltip->IfcGuid = L"2O2Fr$t4X7Zf8NOew3FLOH";
    topic.tooltip->X = 1.5;
    topic.tooltip->Y = std::numeric_limits<double>::quiet_NaN(); // a host's: written as 0, never "nan"
    topic.tooltip->Z = -2;
    // The expected text shows what this yields: a line from (1, 2, 0.5) to (2, 1, -0.5). The three
    // coordinates of each point differ, so a mix-up of axes or end points is visible.
    topic.lines().push_back(lineOf(1, 2));
    topic.Components = {42};
    auto comment = std::make_unique<Comment>();
    comment->Guid = L"c0ffee00-0000-4000-8000-000000000001";
    comment->Date = dateOf(2015, 6, 23, 9, 0, 0);
    comment->Author = L"b@example.com";
    comment->Text = L"Fixed";
    // Our own format writes Status only when it holds something; the comment in
    // ChildrenFollowTheFormat sets none and gets no such element. The empty Viewpoint, by
    // contrast, is written regardless.
    comment->Status = L"Closed";
    comment->ModifiedDate = dateOf(2015, 6, 24, 10, 0, 0);
    comment->ModifiedAuthor = L"c@example.com";
    // The topic takes ownership, so the local pointer is empty from here on.
    topic.comments.push_back(std::move(comment));

    xml::Document document;
    topic.writeXml(document.addRoot(L"REMARKON").addChild(L"Topic"), FileFormat::comments_2);
    EXPECT_EQ(document.save(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<REMARKON>\n"
              "  <Topic Guid=\"0f6a2d38-5b7e-4c8e-9a41-2f0a6c1d9e11\" TopicType=\"Issue\">\n"
              "    <Tooltip IfcGuid=\"2O2Fr$t4X7Zf8NOew3FLOH\" X=\"1.500000\" Y=\"0.000000\" Z=\"-2.000000\" "
              "Bottom=\"false\" />\n"
              "    <Title>Leak</Title>\n"
              "    <CreationDate>2015-06-21T12:00:00.000Z</CreationDate>\n"
              "    <CreationAuthor />\n"
              "    <ModifiedDate>2015-06-22T08:15:00.005Z</ModifiedDate>\n"
              "    <ModifiedAuthor />\n"
              "    <Stage>Design</Stage>\n"
              "    <Viewpoint>\n"
              "      <Lines>\n"
              "        <Line>\n"
              "          <StartPoint>\n"
              "            <X>1</X>\n"
              "            <Y>2</Y>\n"
              "            <Z>0.5</Z>\n"
              "          </StartPoint>\n"
              "          <EndPoint>\n"
              "            <X>2</X>\n"
              "            <Y>1</Y>\n"
              "            <Z>-0.5</Z>\n"
              "          </EndPoint>\n"
              "        </Line>\n"
              "      </Lines>\n"
              "    </Viewpoint>\n"
              "    <Comment Guid=\"c0ffee00-0000-4000-8000-000000000001\">\n"
              "      <Status>Closed</Status>\n"
              "      <Date>2015-06-23T09:00:00.000Z</Date>\n"
              "      <Author>b@example.com</Author>\n"
              "      <Comment>Fixed</Comment>\n"
              "      <ModifiedDate>2015-06-24T10:00:00.000Z</ModifiedDate>\n"
              "      <ModifiedAuthor>c@example.com</ModifiedAuthor>\n"
              "      <Viewpoint />\n"
              "    </Comment>\n"
              "    <Components>\n"
              "      <Component>42</Component>\n"
              "    </Components>\n"
              "  </Topic>\n"
              "</REMARKON>\n");
}

// Only a missing Guid makes the whole topic unreadable. Any other faulty piece in these cases
// falls back to its unset value while the title after it is still read.
TEST(TopicXml, ABadPieceCostsThatPieceOnly)
{
    ReadOptions options = readingOptions();
    // For Index, spaces around the number and a minus sign are accepted, but "x1", "1.5" and an
    // empty text give -1. So does 99999999999, which exceeds the int32_t limit of 2147483647 and
    // must not wrap round. A tooltip needs IfcGuid and all three coordinates. Bottom may be
    // missing, but an unreadable value drops the whole tooltip.
    const struct {
        const char* xml;
        bool read;            // the topic is read at all
        int32_t index;        // Index afterwards
        bool tooltip;         // a tooltip afterwards
    } cases[] = {
        {"<Topic><Title>t</Title></Topic>", false, -1, false},
        {"<Topic Guid='g'><Title>t</Title><Index>7</Index></Topic>", true, 7, false},
        {"<Topic Guid='g'><Title>t</Title><Index> -2 </Index></Topic>", true, -2, false},
        {"<Topic Guid='g'><Title>t</Title><Index>x1</Index></Topic>", true, -1, false},
        {"<Topic Guid='g'><Title>t</Title><Index>1.5</Index></Topic>", true, -1, false},
        {"<Topic Guid='g'><Title>t</Title><Index>99999999999</Index></Topic>", true, -1, false},
        {"<Topic Guid='g'><Title>t</Title><Index></Index></Topic>", true, -1, false},
        {"<Topic Guid='g'><Tooltip IfcGuid='x' X='1' Y='2' Z='3'/><Title>t</Title></Topic>", true, -1, true},
        {"<Topic Guid='g'><Tooltip X='1' Y='2' Z='3'/><Title>t</Title></Topic>", true, -1, false},
        {"<Topic Guid='g'><Tooltip IfcGuid='x' X='1' Z='3'/><Title>t</Title></Topic>", true, -1, false},
        {"<Topic Guid='g'><Tooltip IfcGuid='x' X='1' Y='2' Z='3' Bottom='maybe'/><Title>t</Title></Topic>", true, -1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const xml::Document document = xml::Document::parse(c.xml);
        // Both formats go through the same cases, so that tolerance towards bad pieces does not
        // come to depend on the format.
        for (FileFormat format : {FileFormat(FileFormat::bcf_2_1), FileFormat(FileFormat::comments_2)}) {
            if (!c.read) {
                // The constructor itself throws, so no half-filled topic is left for the caller.
                EXPECT_THROW(Topic(document.root(), format, options), xml::Error);
                continue;
            }
            Topic topic(document.root(), format, options);
            EXPECT_EQ(topic.Title, L"t") << "the rest of the topic is read";
            EXPECT_EQ(topic.Index, c.index);
            EXPECT_EQ(static_cast<bool>(topic.tooltip), c.tooltip);
        }
    }
}

// The argument of readingOptions picks one of two number conversions, which differ in what one
// unreadable coordinate costs. In both, the tooltip survives an attribute with a bad number; an
// attribute that is absent drops it, as the test above shows.
TEST(TopicXml, TooltipNumbersFollowTheSwitch)
{
    const xml::Document document =
        xml::Document::parse("<Tooltip IfcGuid='x' X='1.25' Y='abc' Z='-3' Bottom='true'><Text>Hi</Text></Tooltip>");
    {
        // Each coordinate is converted on its own here, so the bad Y leaves X and Z untouched.
        Tooltip tooltip(document.root(), readingOptions(true));
        EXPECT_EQ(tooltip.X, 1.25);
        EXPECT_EQ(tooltip.Y, 0.0) << "a text that is no number reads as 0";
        EXPECT_EQ(tooltip.Z, -3.0);
        EXPECT_TRUE(tooltip.Bottom);
        EXPECT_EQ(tooltip.Text, L"Hi");
        EXPECT_TRUE(tooltip.shown);
    }
    {
        // The regional conversion: one coordinate it refuses zeroes all three.
        Tooltip tooltip(document.root(), readingOptions(false));
        EXPECT_EQ(tooltip.X, 0.0);
        EXPECT_EQ(tooltip.Y, 0.0);
        EXPECT_EQ(tooltip.Z, 0.0);
        // The coordinates are lost, among them the readable 1.25 and -3, but the tooltip still
        // belongs to its element.
        EXPECT_EQ(tooltip.IfcGuid, L"x");
    }
}

// Covers the fallbacks of xmlTextToDate and what a failure means for a topic. A refused text
// without a '.' gives the current time. One with a '.' gets a second try with the part before it,
// and if that fails too the function throws.
TEST(TopicXml, DatesFallBackAsDescribed)
{
    ReadOptions options = readingOptions();
    // Taken before the conversions, as the reference for the cases that yield the current time.
    const vcl::TDateTime before = vcl::now();
    // An offset is converted to UTC: 15:00 at +03:00 becomes 12:00. In the third case the half
    // second is lost with the rest of the text after the '.'.
    const struct {
        const wchar_t* text;
        const wchar_t* expected; // null: the current time
    } cases[] = {
        {L"2015-06-21T12:00:00Z", L"2015-06-21T12:00:00.000Z"},
        {L"2015-06-21T15:00:00+03:00", L"2015-06-21T12:00:00.000Z"},
        // Refused as a whole, read again from the part before the '.'.
        {L"2015-06-21T12:00:00.5 UTC", L"2015-06-21T12:00:00.000Z"},
        {L"no date", nullptr},
        {L"", nullptr},
    };
    for (const auto& c : cases) {
        const vcl::TDateTime value = xmlTextToDate(c.text, options.datesAsIso8601);
        if (c.expected)
            EXPECT_EQ(iso(value), c.expected) << wideToUtf8(c.text);
        else
            EXPECT_NEAR(value, before, 1.0 / 24) << wideToUtf8(c.text);
    }
    // Unlike "no date", this text has a '.', so the part before it is tried, and "no" is no date
    // either.
    EXPECT_THROW(xmlTextToDate(L"no.date", options.datesAsIso8601), vcl::ConvertError) << "both conversions refuse it";

    // A date that fails both conversions costs that field, counted as unread.
    const xml::Document document = xml::Document::parse(
        "<Topic Guid='g'><Title>kept</Title><CreationDate>bad.date</CreationDate>"
        "<ModifiedDate>2015-06-21T12:00:00Z</ModifiedDate></Topic>");
    // The bad date stands before the good one, so the checks below also prove that reading goes on
    // after the failure.
    const Topic topic(document.root(), FileFormat::bcf_2_1, options);
    // The reader reports through the options object, which therefore has to be changeable. The
    // direct calls above were given only the date switch, so this count comes from the topic
    // alone.
    EXPECT_EQ(options.unreadFieldCount, 1);
    EXPECT_EQ(topic.Title, L"kept");
    EXPECT_EQ(iso(topic.ModifiedDate), L"2015-06-21T12:00:00.000Z");
}

// Zero, unreadable and empty ids are dropped one by one, without harming the others, and the rest
// keep their order.
TEST(TopicXml, ComponentsKeepOnlyRealIds)
{
    // Of these, 12, -5, 77 and 18446744073709551615 stay. The last is the largest 64-bit value;
    // one more overflows and is dropped instead of being clipped. -5 becomes 18446744073709551611,
    // which has the same bits. The element Other is passed over, though its 9 would be a valid id.
    const xml::Document document = xml::Document::parse(
        "<Topic Guid='g'><Components><Component>12</Component><Component>0</Component><Component>abc</Component>"
        "<Component></Component><Component>-5</Component><Other>9</Other><Component> 77 </Component>"
        "<Component>18446744073709551615</Component><Component>18446744073709551616</Component>"
        "</Components></Topic>");
    ReadOptions options;
    Topic topic(document.root(), FileFormat::comments_2, options);
    // Ids are written unsigned; a signed text of another writer means the same bits.
    EXPECT_EQ(topic.Components, (std::vector<uint64_t>{12, static_cast<uint64_t>(-5), 77, UINT64_MAX}));
}

TEST(TopicText, LabelsAndDocumentDescriptions)
{
    Topic topic;
    EXPECT_EQ(topic.labelsText(), L"");
    topic.Labels = {L"A", L"B"};
    // Each label is preceded by a quotation mark and two spaces, and two more spaces separate the
    // labels. No labels give an empty text, without a lone mark.
    EXPECT_EQ(topic.labelsText(), L"\"  A  \"  B");
    topic.DocumentReferences = {externalReference(), internalReference()};
    // The descriptions come in the order of the references, external and internal alike.
    EXPECT_EQ(documentDescriptions(topic.DocumentReferences),
              (std::vector<std::wstring>{L"Requirements", L"Floor plan"}));
}

TEST(CommentXml, ChildrenFollowTheFormat)
{
    const struct {
        FileFormat format;
        std::vector<std::wstring> names;
    } cases[] = {
        {FileFormat::comments_1, {L"Date", L"Author", L"Comment"}},
        {FileFormat::comments_2,
         {L"Date", L"Author", L"Comment", L"ReplyToComment", L"ModifiedDate", L"ModifiedAuthor", L"DocumentReference",
          L"Viewpoint"}},
        {FileFormat::bcf_1_0, {L"Status", L"Date", L"Author", L"Comment", L"Topic"}},
        {FileFormat::bcf_2_0,
         {L"VerbalStatus", L"Status", L"Date", L"Author", L"Comment", L"Topic", L"ReplyToComment", L"ModifiedDate",
          L"ModifiedAuthor", L"DocumentReferences"}},
        {FileFormat::bcf_2_1,
         {L"Date", L"Author", L"Comment", L"ModifiedDate", L"ModifiedAuthor", L"DocumentReference"}},
    };
    for (const auto& c : cases) {
        Topic topic;
        topic.Guid = L"topic-guid";
        Comment comment;
        comment.Guid = L"comment-guid";
        comment.TopicGuid = topic.Guid;
        comment.ReplyToComment = L"other";
        comment.ModifiedAuthor = L"m";
        comment.ModifiedDate = dateOf(2020, 1, 2);
        comment.DocumentReferences = {externalReference()};
        xml::Document document;
        xml::Node node = document.addRoot(L"Comment");
        comment.writeXml(node, topic, c.format);
        EXPECT_EQ(childNames(node), c.names) << "format " << c.format.code();
        EXPECT_EQ(node.attribute(L"Guid").value_or(L""), L"comment-guid");
        // Only 1.0 and 2.0 get here; a missing child gives a node that tests false. Whether the
        // child must exist is already settled by the comparison of the names.
        if (xml::Node t = node.child(L"Topic")) {
            EXPECT_EQ(t.attribute(L"Guid").value_or(L""), L"topic-guid");
        }
    }
}

// Reads one and the same element in several formats: the format, not the presence of a child,
// decides what is taken over.
TEST(CommentXml, ReadingTakesWhatTheFormatHolds)
{
    ReadOptions options = readingOptions();
    // Holds more than any single format uses, and deliberately no Status. The two Topic GUIDs
    // differ, so the result reveals whether the inner element or the surrounding topic was used.
    const char* element =
        "<Topic Guid='outer'><Comment Guid='c'><VerbalStatus>v</VerbalStatus><Date>2015-08-31T12:40:17Z</Date>"
        "<Author>a</Author><Comment>text</Comment><Topic Guid='named'/><Viewpoint Guid='vp'/>"
        "<ReplyToComment Guid='r'/><ModifiedDate>2015-09-01T00:00:00Z</ModifiedDate><ModifiedAuthor>m</ModifiedAuthor>"
        "</Comment></Topic>";
    const xml::Document document = xml::Document::parse(element);
    // The comment is read in place, because our own format looks at its parent Topic for the GUID
    // "outer".
    const xml::Node node = document.root().child(L"Comment");
    // A missing Status becomes "Unknown" in 1.0 and 2.0 but stays empty where the format has no
    // such field. The reply is taken in 2.0 and our own format only, and 1.0 takes neither
    // viewpoint nor modification.
    const struct {
        FileFormat format;
        const wchar_t* status;
        const wchar_t* topic;
        const wchar_t* reply;
        const wchar_t* viewpoint;
        const wchar_t* modifiedAuthor;
    } cases[] = {
        {FileFormat::bcf_1_0, L"Unknown", L"", L"", L"", L""},
        {FileFormat::bcf_2_0, L"Unknown", L"named", L"r", L"vp", L"m"},
        {FileFormat::bcf_2_1, L"", L"", L"", L"vp", L"m"},
        {FileFormat::comments_2, L"", L"outer", L"r", L"vp", L"m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.code());
        Comment comment(node, c.format, options);
        EXPECT_EQ(comment.Guid, L"c");
        EXPECT_EQ(iso(comment.Date), L"2015-08-31T12:40:17.000Z");
        EXPECT_EQ(comment.Author, L"a");
        EXPECT_EQ(comment.Text, L"text");
        EXPECT_EQ(comment.Status, c.status);
        // VerbalStatus is read in all the formats tried here except 2.1.
        EXPECT_EQ(comment.VerbalStatus, c.format.isBcf21() ? L"" : L"v");
        EXPECT_EQ(comment.TopicGuid, c.topic);
        EXPECT_EQ(comment.ReplyToComment, c.reply);
        EXPECT_EQ(comment.ViewpointGuid, c.viewpoint);
        EXPECT_EQ(comment.ModifiedAuthor, c.modifiedAuthor);
    }
}

// --- The public sample archives ----------------------------------------------

namespace {

// The macro must be a string literal, since it is joined with the next one at compile time. The
// slash at the end is needed because archive paths are simply appended.
const std::string samples = REMARKON_TESTDATA "/bcf-xml/cases/";

// Every "<folder>/markup.bcf" of an archive, as text; empty when the archive
// cannot be opened.
std::vector<std::string> markupsOf(const std::string& archive)
{
    std::vector<std::string> markups;
    unzFile zip = unzOpen64(archive.c_str());
    // Callers cannot tell an archive that fails to open from one without markups; load treats both
    // as a failure.
    if (!zip)
        return markups;
    // minizip keeps one current entry per archive, and the calls in the loop refer to it. The loop
    // ends at the last entry and also on an error while moving on.
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            continue;
        const std::string entry = name;
        // 11 is the length of "/markup.bcf". The size is checked first, since the subtraction
        // would wrap round for a shorter name. The slash is part of the match, so "markup.bcf" at
        // the top level, with no topic folder, is not taken.
        if (entry.size() < 11 || entry.compare(entry.size() - 11, 11, "/markup.bcf") != 0)
            continue;
        // Sized to the unpacked length in advance, because minizip writes straight into the
        // string's buffer.
        std::string bytes(static_cast<size_t>(info.uncompressed_size), '\0');
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            unzReadCurrentFile(zip, &bytes[0], static_cast<unsigned>(bytes.size()));
            unzCloseCurrentFile(zip);
            markups.push_back(bytes);
        }
    }
    unzClose(zip);
    return markups;
}

// Reads the markups of an archive into the container as the BCF reader does:
// a new topic filled from the Topic element, a new comment per Comment.
void readSample(CommentFile& file, const std::string& archive, FileFormat format)
{
    ReadOptions options = readingOptions();
    for (const std::string& markup : markupsOf(archive)) {
        const xml::Document document = xml::Document::parse(markup);
        // The container owns the new topic and this pointer only refers to it; the same goes for
        // the comment below.
        Topic* topic = file.newTopic();
        topic->readXml(document.root().child(L"Topic"), format, options);
        for (xml::Node child : document.root().children()) {
            // Other children of the markup, the Topic itself among them, are passed over.
            if (child.name() != L"Comment")
                continue;
            // The comment is created for its topic because a 2.1 comment does not name the topic
            // itself, so reading the element alone could not tell where it belongs.
            Comment* comment = file.newComment(topic);
            comment->readXml(child, format, options);
            // The map is filled only after readXml, as the GUID is not known before. Of two
            // comments with the same GUID, the later one would stay in the map.
            topic->commentsByGuid[comment->Guid] = comment;
        }
        topic->sortCommentsByDate();
    }
    // This has to wait until all markups are read: a related topic may come later in the archive,
    // and its title is needed for the text.
    file.updateRelatedTopicTexts();
    file.sortTopicsByIndex();
}

// Googletest builds a new fixture object for each test, so each one starts with an empty container
// and results do not carry over.
class Samples : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The public sample archives lie beside the project, not in it.
        if (!std::filesystem::exists(std::filesystem::u8path(samples)))
            GTEST_SKIP() << "the sample archives are not beside the project: " << samples;
    }

    void load(const std::string& archive, FileFormat format)
    {
        // Separates a missing or empty archive from wrong content. A failed ASSERT leaves only
        // load, not the test, so the tests assert a topic count or a topic pointer before using
        // the data.
        ASSERT_FALSE(markupsOf(samples + archive).empty()) << "no markup in " << samples + archive;
        readSample(file, samples + archive, format);
    }
    Topic* topic(const wchar_t* guid) { return file.topicByGuid(guid); }

    VLCommentFile file{L"", L""};
};

} // namespace

// Checks a full 2.1 markup written by other software against literal values, which shows that the
// reader fits more than our own output.
TEST_F(Samples, MaximumInformation21)
{
    load("v2.1/Markup/MaximumInformation/MaximumInformation.bcf", FileFormat::bcf_2_1);
    ASSERT_EQ(file.topicCount(), 2);
    Topic* t = topic(L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->TopicType, L"Structural");
    EXPECT_EQ(t->TopicStatus, L"Open");
    EXPECT_EQ(t->ReferenceLink, L"https://bim--it.net");
    EXPECT_EQ(t->Title, L"Maximum Content");
    EXPECT_EQ(t->Priority, L"High");
    EXPECT_EQ(t->Index, 0);
    EXPECT_EQ(t->Labels, (std::vector<std::wstring>{L"Structural", L"IT Development"}));
    EXPECT_EQ(iso(t->CreationDate), L"2015-06-21T12:00:00.000Z");
    EXPECT_EQ(t->CreationAuthor, L"dangl@iabi.eu");
    EXPECT_EQ(iso(t->ModifiedDate), L"2015-06-21T14:22:47.000Z");
    EXPECT_EQ(iso(t->DueDate), L"2016-10-02T14:22:47.000Z");
    EXPECT_EQ(t->AssignedTo, L"linhard@iabi.eu");
    EXPECT_EQ(t->Stage, L"Construction Start");
    EXPECT_EQ(t->Description, L"This is a topic with all informations present.");
    ASSERT_TRUE(t->bimSnippet);
    EXPECT_EQ(t->bimSnippet->SnippetType, L"JSON");
    EXPECT_FALSE(t->bimSnippet->isExternal);
    EXPECT_EQ(t->bimSnippet->Reference, L"JsonElement.json");
    EXPECT_EQ(t->bimSnippet->ReferenceSchema, L"http://json-schema.org");
    ASSERT_EQ(t->DocumentReferences.size(), 2u);
    EXPECT_TRUE(t->DocumentReferences[0].isExternal);
    EXPECT_EQ(t->DocumentReferences[0].ReferencedDocument, L"https://github.com/BuildingSMART/BCF-XML");
    EXPECT_FALSE(t->DocumentReferences[1].isExternal);
    EXPECT_EQ(t->DocumentReferences[1].InternalName, L"markup.xsd") << "../markup.xsd from the topic's folder";
    EXPECT_EQ(t->DocumentReferences[1].Description, L"Markup.xsd Schema");
    EXPECT_EQ(t->RelatedTopics, std::vector<::Guid>{L"d1068c81-af04-4546-b63c-348810f6c716"});
    // The text is the title of the related topic followed by its GUID in parentheses, so it proves
    // that the other topic was found in the container.
    EXPECT_EQ(t->relatedTopicTexts,
              std::vector<std::wstring>{L"Referenced topic (d1068c81-af04-4546-b63c-348810f6c716)"});

    ASSERT_EQ(t->comments.size(), 4u);
    EXPECT_EQ(t->comments[0]->Guid, L"07ccdba0-1736-47e1-807d-67dc6f3addaa") << "sorted by date";
    EXPECT_EQ(t->comments[1]->Guid, L"c2bb5bb0-773d-45dd-bdaa-19a216439ed3");
    EXPECT_EQ(t->comments[1]->ViewpointGuid, L"4ab7514b-b216-4d56-98d2-45cf8500ff5a");
    EXPECT_EQ(t->comments[3]->ModifiedAuthor, L"dangl@iabi.eu");
    EXPECT_EQ(iso(t->comments[3]->ModifiedDate), L"2015-08-31T16:07:11.000Z");
    // The reader gets no topic GUID from a 2.1 comment, so this value has to come from the topic
    // the comment was created for and must outlast readXml.
    EXPECT_EQ(t->comments[0]->TopicGuid, t->Guid);
    EXPECT_EQ(t->comments[0]->Status, L"") << "BCF 2.1 has no comment status";
    // As many entries as comments: no GUID was read as empty or twice, which would have merged
    // entries.
    EXPECT_EQ(t->commentsByGuid.size(), 4u);

    Topic* referenced = topic(L"d1068c81-af04-4546-b63c-348810f6c716");
    ASSERT_TRUE(referenced);
    EXPECT_EQ(iso(referenced->CreationDate), L"2017-05-22T07:51:00.043Z") << "seven fraction digits";
}

// The 2.0 counterpart, chiefly for what that version spells differently or has in addition: plural
// element names, comment status and replies.
TEST_F(Samples, MaximumInformation20)
{
    load("v2.0/Markup/MaximumInformation/MaximumInformation.bcfzip", FileFormat::bcf_2_0);
    ASSERT_EQ(file.topicCount(), 2);
    Topic* t = topic(L"63e78882-7c6a-4bf7-8982-fc478afb9c97");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Title, L"Maximum Content");
    EXPECT_EQ(t->Labels.size(), 2u);
    EXPECT_EQ(iso(t->CreationDate), L"2017-05-12T10:26:20.441Z");
    EXPECT_EQ(t->AssignedTo, L"linhard@iabi.eu");
    ASSERT_EQ(t->DocumentReferences.size(), 2u) << "read from DocumentReferences";
    EXPECT_EQ(t->DocumentReferences[1].InternalName, L"markup.xsd");
    // The GUID is written upper-case there and kept so; the look-up ignores
    // case, and the text shows the topic it found, as the dialog offers it.
    ASSERT_EQ(t->RelatedTopics.size(), 1u);
    EXPECT_EQ(t->RelatedTopics[0].text(), L"5019D939-62A4-45D9-B205-FAB602C98FE8");
    EXPECT_EQ(t->relatedTopicTexts,
              std::vector<std::wstring>{L"Referenced topic (5019d939-62a4-45d9-b205-fab602c98fe8)"});
    ASSERT_EQ(t->comments.size(), 4u);
    // The comment is looked up by GUID, so the check does not depend on the order of dates. If the
    // GUID were missing, at() would throw and the test would fail right there.
    const Comment* reply = t->commentsByGuid.at(L"897e4909-bdf3-4cc7-a283-6506caff93dd");
    EXPECT_EQ(reply->ReplyToComment, L"780fae52-c432-42be-adea-ff3e7a8cd8e1");
    EXPECT_EQ(reply->Status, L"Open");
    EXPECT_EQ(reply->VerbalStatus, L"Open");
    EXPECT_EQ(reply->TopicGuid, t->Guid);
    EXPECT_EQ(t->commentsByGuid.at(L"39c4b780-1b48-44e5-9802-d359007aa44e")->ViewpointGuid,
              L"8dc86298-9737-40b4-a448-98a9e953293a");
}

TEST_F(Samples, RelatedTopicsAndAssignments)
{
    load("v2.0/Markup/RelatedTopicsWithBothTopicsInSameFile/RelatedTopicsWithBothTopicsInSameFile.bcfzip",
         FileFormat::bcf_2_0);
    Topic* t = topic(L"3ebd3a2c-5bc8-4ff5-9e98-d5fa240719b6");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->relatedTopicTexts,
              std::vector<std::wstring>{L"Related topic 2 (d83f5842-19ea-4ca9-85bf-03d4b8f504b8)"});

    // Each further archive gets its own container, since reading it into file would mix its topics
    // with those already there. These calls bypass load, so an archive that did not open shows up
    // as a missing topic or a count of 0.
    VLCommentFile missing(L"", L"");
    readSample(missing, samples + "v2.1/Markup/related topics with the other topic missing/case.bcf",
               FileFormat::bcf_2_1);
    Topic* b = missing.topicByGuid(L"d037da92-6047-4589-b323-1f8f597a17c7");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->relatedTopicTexts, std::vector<std::wstring>{L"c357e96a-cb90-4ed2-888f-44a7c53e8b75"})
        << "a topic not in the file shows its GUID alone";

    VLCommentFile assigned20(L"", L"");
    readSample(assigned20, samples + "v2.0/Markup/UserAssignment/UserAssignment.bcfzip", FileFormat::bcf_2_0);
    ASSERT_EQ(assigned20.topicCount(), 1);
    EXPECT_EQ(assigned20.topicAt(0)->AssignedTo, L"assigned@test.com");
    EXPECT_EQ(assigned20.topicAt(0)->TopicType, L"Error");

    VLCommentFile assigned21(L"", L"");
    readSample(assigned21, samples + "v2.1/Markup/user assignment/case.bcf", FileFormat::bcf_2_1);
    ASSERT_EQ(assigned21.topicCount(), 1);
    EXPECT_EQ(assigned21.topicAt(0)->AssignedTo, L"jon.anders.sollien@catenda.no");
    EXPECT_EQ(iso(assigned21.topicAt(0)->ModifiedDate), L"2017-05-22T13:20:23.928Z");
}

// The same kind of snippet from both sides: an internal one names a file, an external one gives a
// full address, and Reference must keep either as written.
TEST_F(Samples, BimSnippets)
{
    load("v2.0/Markup/InternalBIMSnippet/InternalBIMSnippet.bcfzip", FileFormat::bcf_2_0);
    ASSERT_EQ(file.topicCount(), 1);
    ASSERT_TRUE(file.topicAt(0)->bimSnippet);
    // No isExternal flag may be made up from the reference; the next archive supplies the opposite
    // value, so a constant answer would fail one of the two.
    EXPECT_FALSE(file.topicAt(0)->bimSnippet->isExternal);
    EXPECT_EQ(file.topicAt(0)->bimSnippet->Reference, L"JsonElement.json");

    VLCommentFile external(L"", L"");
    readSample(external, samples + "v2.1/Markup/ExternalBIMSnippet/ExternalBIMSnippet.bcf", FileFormat::bcf_2_1);
    ASSERT_EQ(external.topicCount(), 1);
    ASSERT_TRUE(external.topicAt(0)->bimSnippet);
    EXPECT_TRUE(external.topicAt(0)->bimSnippet->isExternal);
    EXPECT_EQ(external.topicAt(0)->bimSnippet->Reference, L"http://bimfiles.example.com/JsonElement.json");
    EXPECT_EQ(external.topicAt(0)->bimSnippet->SnippetType, L"JSON");
}
