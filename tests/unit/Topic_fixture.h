// Shared pieces of the topic and container tests: the reading options, a
// topic with every field set, and XML in and out of text.
#pragma once

#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "platform/vcl/Date_time.h"
#include "platform/xml/Xml_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Both switches on, as the readers of our own and BCF files read; off, as
// the readers of the oldest containers do.
inline ReadOptions readingOptions(bool on = true)
{
    ReadOptions options;
    options.datesAsIso8601 = on;
    options.tooltipNumbersAsText = on;
    return options;
}

inline vcl::TDateTime dateOf(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    // A date that cannot be encoded marks the test as failed but does not stop it; the value is
    // returned all the same.
    vcl::TDateTime value = 0;
    EXPECT_TRUE(vcl::tryEncodeDateTime({y, m, d, h, n, s, ms}, value));
    return value;
}

// The end swaps a and b and negates z, so mixed-up ends show: lineOf(1, 2) runs from (1, 2, 0.5)
// to (2, 1, -0.5).
inline Line lineOf(double a, double b)
{
    Line line;
    line.start[0] = a;
    line.start[1] = b;
    line.start[2] = 0.5;
    line.end[0] = b;
    line.end[1] = a;
    line.end[2] = -0.5;
    return line;
}

// Location, normal and up each get their 1 on a different axis (x, z, y), so one vector read in
// place of another does not compare equal.
inline Bitmap bitmapOf(const std::wstring& reference)
{
    Bitmap bitmap;
    bitmap.format = L"PNG";
    bitmap.reference = reference;
    bitmap.location[0] = 1;
    bitmap.normal[2] = 1;
    bitmap.up[1] = 1;
    bitmap.height = 2.5;
    return bitmap;
}

inline DocumentReference externalReference()
{
    DocumentReference reference(L"Requirements", L"https://example.com/requirements.pdf", true, L"");
    return reference;
}

// The counterpart of externalReference: the flag is false and the last string is filled, where the
// other has true and an empty one.
inline DocumentReference internalReference()
{
    DocumentReference reference(L"Floor plan", L"C:\\work\\plan.pdf", false, L"Documents\\plan.pdf");
    return reference;
}

// A topic with every field the XML of some format carries.
inline void fillTopic(Topic& topic)
{
    // Lines, bitmaps and comments are appended further down while the other lists are assigned, so
    // a second call on the same topic would double those three. The coordinates here are exact in
    // binary and can be compared after a trip through text without a tolerance.
    topic.tooltip = std::make_unique<Tooltip>();
    topic.tooltip->X = 1.5;
    topic.tooltip->Y = -2.25;
    topic.tooltip->Z = 1000.125;
    topic.tooltip->IfcGuid = L"2O2Fr$t4X7Zf8NOew3FLOH";
    topic.tooltip->Text = L"Check here";
    topic.tooltip->Bottom = true;
    // Set before the comments are made, since each copies it into its TopicGuid.
    topic.Guid = L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c";
    topic.TopicStatus = L"Open";
    // Angle brackets, an ampersand and quotes: characters that XML escapes in one place or
    // another.
    topic.Title = L"Wall <north> & \"east\"";
    topic.TopicType = L"Issue";
    topic.Stage = L"Construction Start";
    topic.Priority = L"High";
    topic.Index = 3;
    topic.Labels = {L"Architecture", L"Ściana"};
    topic.ReferenceLink = L"https://example.com/topic/1";
    // The only date here with milliseconds; the others fall on whole seconds.
    topic.CreationDate = dateOf(2024, 3, 1, 8, 30, 15, 250);
    topic.CreationAuthor = L"anna@example.com";
    topic.ModifiedDate = dateOf(2024, 3, 2, 9, 0, 0);
    topic.ModifiedAuthor = L"bert@example.com";
    topic.DueDate = dateOf(2024, 4, 30, 17, 0, 0);
    topic.AssignedTo = L"carl@example.com";
    topic.Description = L"Line one\nline two";
    topic.bimSnippet = std::make_unique<BimSnippet>();
    topic.bimSnippet->SnippetType = L"JSON";
    topic.bimSnippet->isExternal = true;
    topic.bimSnippet->Reference = L"https://example.com/snippet.json";
    topic.bimSnippet->ReferenceSchema = L"http://json-schema.org";
    topic.DocumentReferences = {externalReference(), internalReference()};
    // The empty entry between two filled ones shows whether a format keeps it, drops it or shifts
    // its neighbours.
    topic.RelatedTopics = {L"d1068c81-af04-4546-b63c-348810f6c716", L"", L"a9b3e9f2-0000-4000-8000-000000000001"};
    // The second number is 2^64 - 5: it needs all 64 bits, and read as signed it would be -5.
    topic.Components = {5, 0xfffffffffffffffbull};
    topic.lines().push_back(lineOf(1, 2));
    topic.bitmaps().push_back(bitmapOf(L"7ddc3ef0-0ab7-43f1-918a-45e38b42369c/bitmap_1.png"));

    // The two comments differ in guid, text, day (5 and 6 March) and line, so a changed order or a
    // repeated comment can be seen.
    for (int i = 0; i < 2; ++i) {
        auto comment = std::make_unique<Comment>();
        comment->Guid = i == 0 ? L"07ccdba0-1736-47e1-807d-67dc6f3addaa" : L"a12766c2-61bc-40b4-ab19-e9f45fd0b0bf";
        comment->Date = dateOf(2024, 3, 5 + i, 10, 0, 0);
        comment->Author = L"dora@example.com";
        comment->Text = i == 0 ? L"First" : L"Second";
        comment->TopicGuid = topic.Guid;
        comment->DocumentReferences = {internalReference()};
        comment->lines().push_back(lineOf(3 + i, 4));
        comment->bitmaps().push_back(bitmapOf(L"comment.png"));
        topic.comments.push_back(std::move(comment));
    }
}

// The element written for the topic, through text and back.
inline xml::Document writtenTopic(Topic& topic, FileFormat format)
{
    xml::Document document;
    topic.writeXml(document.addRoot(L"Markup").addChild(L"Topic"), format);
    // Parsing the saved text again means that callers see what a reader of the file would, with
    // escaping undone. The returned root is Markup; the topic is its child.
    return xml::Document::parse(document.save());
}

// Names of the direct children only, repeats included, so that a test can compare both the order
// and the number of elements.
inline std::vector<std::wstring> childNames(xml::Node node)
{
    std::vector<std::wstring> names;
    for (xml::Node child : node.children())
        names.push_back(child.name());
    return names;
}
