/*
 * Rebuilds parsed BCF 3.0 documents as fresh 2.1-shaped ones and collects the value lists of the
 * extensions document. A conversion walks the children of the source's root in order and copies
 * what it takes into a new xml::Document, leaving the source untouched. For a Topic, markupAs21
 * hands over to convertTopic, which fills the new Topic and also adds comments and views beside it
 * under the root. Names without a place in 2.1 go into the caller's set, so a name met in several
 * topics stands there once.
 */
#include "storage/Bcf3.h"

#include "platform/Text_helpers.h"

namespace {

// Elements of a 3.0 Topic that the 2.1 Topic holds as they are.
const wchar_t* const kSameInTopic[] = {L"Title",      L"Priority",       L"Index",   L"CreationDate",
                                       L"CreationAuthor", L"ModifiedDate", L"ModifiedAuthor", L"DueDate",
                                       L"AssignedTo", L"Stage",          L"Description", L"BimSnippet"};

bool sameInTopic(const std::wstring& name)
{
    for (const wchar_t* same : kSameInTopic)
        if (name == same)
            return true;
    return false;
}

void copyAttributes(const xml::Node& from, xml::Node to)
{
    for (const auto& [name, value] : from.attributes())
        to.setAttribute(name, value);
}

// A 3.0 reference names its document either by address or by the GUID under
// which the archive keeps it in "documents/".
void addDocumentReference(const xml::Node& from, xml::Node topic)
{
    xml::Node reference = topic.addChild(L"DocumentReference");
    if (const auto guid = from.attribute(L"Guid"))
        reference.setAttribute(L"Guid", *guid);
    // An address wins when both are given, and only it sets isExternal. With neither, the
    // reference is still added, without a ReferencedDocument.
    if (const xml::Node url = from.child(L"Url")) {
        reference.setAttribute(L"isExternal", L"true");
        reference.addChild(L"ReferencedDocument").setText(url.text());
    } else if (const xml::Node document = from.child(L"DocumentGuid")) {
        // The path is relative to the topic's folder, so one step up is the archive's root: the
        // GUID "abc" becomes "../documents/abc".
        reference.addChild(L"ReferencedDocument").setText(L"../documents/" + document.text());
    }
    if (const xml::Node description = from.child(L"Description"))
        reference.addChild(L"Description").setText(description.text());
}

// Adds the Topic to `root` before its children are walked, so the comments and views that are
// moved out follow it there.
void convertTopic(const xml::Node& from, xml::Node root, std::set<std::wstring>& notKept)
{
    xml::Node topic = root.addChild(L"Topic");
    for (const auto& [name, value] : from.attributes()) {
        if (name == L"ServerAssignedId")
            notKept.insert(L"Topic/@ServerAssignedId");
        else
            topic.setAttribute(name, value);
    }
    for (const xml::Node& child : from.children()) {
        const std::wstring name = child.name();
        if (sameInTopic(name)) {
            topic.addCopy(child);
        } else if (name == L"ReferenceLinks" || name == L"RelatedTopics") {
            for (const xml::Node& item : child.children())
                topic.addCopy(item);
        } else if (name == L"Labels") {
            // 2.1 has no container here but repeats the element itself: Labels holding the labels
            // "A" and "B" becomes two Labels elements, one with each text.
            for (const xml::Node& label : child.children())
                topic.addChild(L"Labels").setText(label.text());
        } else if (name == L"DocumentReferences") {
            for (const xml::Node& reference : child.children())
                addDocumentReference(reference, topic);
        } else if (name == L"Comments") {
            for (const xml::Node& comment : child.children())
                root.addCopy(comment);
        } else if (name == L"Viewpoints") {
            for (const xml::Node& view : child.children()) {
                // The 2.1 element for a single view bears the plural name, so a container of two
                // views gives two Viewpoints elements. The attributes must come along, since
                // readMarkupViewpoints raises for a missing Guid.
                xml::Node viewpoints = root.addChild(L"Viewpoints");
                copyAttributes(view, viewpoints);
                for (const xml::Node& part : view.children())
                    viewpoints.addCopy(part);
            }
        } else {
            notKept.insert(L"Topic/" + name);
        }
    }
}

} // namespace

// Searching backwards from position 0 can match only at the very start: "3.0" passes, "13.0" and a
// bare "3" do not.
bool isBcf3Version(const std::wstring& versionId) { return versionId.rfind(L"3.", 0) == 0; }

xml::Document markupAs21(const xml::Document& markup, std::set<std::wstring>& notKept)
{
    xml::Document converted;
    const xml::Node from = markup.root();
    xml::Node root = converted.addRoot(L"Markup");
    // A Header is dropped without being named in `notKept`; other elements beside the Topic are
    // dropped and named.
    for (const xml::Node& child : from.children()) {
        const std::wstring name = child.name();
        if (name == L"Topic")
            convertTopic(child, root, notKept);
        else if (name != L"Header")
            notKept.insert(name);
    }
    return converted;
}

xml::Document visualizationAs21(const xml::Document& visualization, std::set<std::wstring>& notKept)
{
    xml::Document converted;
    const xml::Node from = visualization.root();
    xml::Node root = converted.addRoot(from.name());
    copyAttributes(from, root);
    for (const xml::Node& child : from.children()) {
        const std::wstring name = child.name();
        // Everything but the bitmaps is copied whole. A camera's AspectRatio therefore stays in
        // the copy, and is named as not kept all the same.
        if (name != L"Bitmaps") {
            root.addCopy(child);
            if ((name == L"PerspectiveCamera" || name == L"OrthogonalCamera") && child.child(L"AspectRatio"))
                notKept.insert(name + L"/AspectRatio");
            continue;
        }
        for (const xml::Node& bitmap : child.children()) {
            // In 2.1 the outer Bitmap element holds an inner one of the same name that gives the
            // format, in capitals: a Format of "png" becomes an inner Bitmap with "PNG".
            xml::Node made = root.addChild(L"Bitmap");
            for (const xml::Node& part : bitmap.children()) {
                if (part.name() == L"Format")
                    made.addChild(L"Bitmap").setText(asciiUpper(part.text()));
                else
                    made.addCopy(part);
            }
        }
    }
    return converted;
}

std::array<std::vector<std::wstring>, 7> extensionListsOf(const xml::Document& extensions)
{
    // The container's order of lists, by the names of their 3.0 elements.
    static const wchar_t* const kLists[7] = {L"TopicStatuses", L"TopicTypes",   L"Stages", L"Priorities",
                                             L"TopicLabels",   L"SnippetTypes", L"Users"};
    std::array<std::vector<std::wstring>, 7> lists;
    // Elements are matched by name, so their order in the document does not matter, and a list
    // element that occurs twice adds to the same list.
    for (const xml::Node& child : extensions.root().children())
        for (size_t index = 0; index < 7; ++index)
            if (child.name() == kLists[index])
                for (const xml::Node& value : child.children())
                    lists[index].push_back(value.text());
    return lists;
}
