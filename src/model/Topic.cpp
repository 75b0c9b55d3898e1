/*
 * Moves an issue between memory and XML, with element names and the set of fields chosen by file
 * format, and manages the viewpoints it owns. Empty optional texts are left out when writing, and
 * their absence leaves the field as it was when reading. ReadOptions travels through the read,
 * telling how dates and numbers are written and counting values that had to be dropped. The map
 * owns the viewpoints while the main viewpoint and the comments only point at them, so changes go
 * through setViewpoint, addViewpoint and removeViewpoint, which keep counts, indexes and links in
 * step.
 */
#include "model/Topic.h"

#include "framework/Helpfunctions.h"
#include "model/Comments.h"
#include "model/Viewpoint.h"
#include "platform/vcl/Number_text.h"

#include <algorithm>
#include <cmath>


namespace {

std::wstring trimmed(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t\r\n");
    // Blank text has to leave here: substr throws when it is given npos as its start.
    if (first == std::wstring::npos)
        return std::wstring();
    const size_t last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A decimal integer with an optional sign, blanks around it allowed: its
// sign and magnitude. False for anything else or more than 64 bits.
bool parseDecimal(const std::wstring& text, bool& negative, uint64_t& magnitude)
{
    const std::wstring t = trimmed(text);
    size_t i = 0;
    negative = !t.empty() && t[0] == L'-';
    if (!t.empty() && (t[0] == L'-' || t[0] == L'+'))
        ++i;
    // Empty text and a lone sign have no digits and are refused.
    if (i == t.size())
        return false;
    magnitude = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < L'0' || t[i] > L'9')
            return false;
        const unsigned digit = static_cast<unsigned>(t[i] - L'0');
        // Tests for overflow before it can happen. With magnitude 1844674407370955161 a digit 5
        // still fits and gives the largest 64-bit value, while a digit 6 lowers the quotient to
        // 1844674407370955160 and is refused.
        if (magnitude > (UINT64_MAX - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    return true;
}

bool parseInt32(const std::wstring& text, int32_t& result)
{
    bool negative = false;
    uint64_t magnitude = 0;
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not. On
    // failure the result keeps its old value.
    if (!parseDecimal(text, negative, magnitude) || magnitude > (negative ? 2147483648u : 2147483647u))
        return false;
    // Negated in 64 bits, because 2147483648 does not fit an int32_t before the sign is applied.
    result = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

// An id as written (unsigned) or as a signed 64-bit number; 0 for anything else.
uint64_t parseId(const std::wstring& text)
{
    bool negative = false;
    uint64_t magnitude = 0;
    if (!parseDecimal(text, negative, magnitude))
        return 0;
    if (!negative)
        return magnitude;
    // Gives the unsigned form of the same 64 bits, so "-1" becomes 18446744073709551615. Anything
    // below -2^63 has no such form and gives 0.
    return magnitude > (uint64_t(1) << 63) ? 0 : uint64_t(0) - magnitude;
}

void addTextChild(xml::Node parent, const wchar_t* name, const std::wstring& text)
{
    parent.addChild(name).setText(text);
}

// Reads the child's text into the field when the child exists.
void readChild(xml::Node node, const wchar_t* name, std::wstring& field)
{
    if (xml::Node child = node.child(name))
        field = child.text();
}

// A missing child leaves the field alone and is not counted as unread; only a text that fails to
// convert is.
void readDateChild(xml::Node node, const wchar_t* name, vcl::TDateTime& field, ReadOptions& options)
{
    if (xml::Node child = node.child(name))
        readDateField(child.text(), field, options);
}

// BCF 2.0 uses the plural for each single reference. Writer and reader both take the name from
// here, so they cannot drift apart.
const wchar_t* documentReferenceName(FileFormat format)
{
    return format.isBcf20() ? L"DocumentReferences" : L"DocumentReference";
}

} // namespace

std::wstring dateToXmlText(vcl::TDateTime date) { return vcl::isoText(date); }

vcl::TDateTime xmlTextToDate(const std::wstring& text, bool iso8601)
{
    vcl::TDateTime result = 0;
    // Regional texts never raise: one that cannot be read becomes the current time and is not
    // counted as unread.
    if (!iso8601)
        return vcl::tryLocaleTextToDate(text, result) ? result : vcl::now();

    if (vcl::tryIsoTextToDate(text, result))
        return result;
    // Reached when the whole text is not accepted as ISO. Cutting at the '.' drops the fraction
    // and also any offset behind it: "2020-01-02T03:04:05.12+01:00" would be retried as
    // "2020-01-02T03:04:05Z", with the clock time taken as UTC.
    const size_t dot = text.find(L'.');
    if (dot == std::wstring::npos)
        return vcl::now();
    // Fraction and zone of a text that other tools wrote in a form of their own.
    if (vcl::tryIsoTextToDate(text.substr(0, dot) + L"Z", result))
        return result;
    throw vcl::ConvertError("'" + wideToUtf8(text) + "' is not a valid date and time");
}

void readDateField(const std::wstring& text, vcl::TDateTime& field, ReadOptions& options)
{
    try {
        // The assignment happens only after the conversion has returned, so a raised error leaves
        // the old date in place.
        field = xmlTextToDate(text, options.datesAsIso8601);
    } catch (const vcl::ConvertError&) {
        ++options.unreadFieldCount;
    }
}

bool readBoolField(const std::optional<std::wstring>& text, bool absent, ReadOptions& options)
{
    // An attribute that is not there is normal and is not counted; only a text that is no boolean
    // is.
    if (!text)
        return absent;
    try {
        return vcl::textToBool(*text);
    } catch (const vcl::ConvertError&) {
        ++options.unreadFieldCount;
        return absent;
    }
}

// --- Tooltip ---------------------------------------------------------------

Tooltip::Tooltip(xml::Node node, const ReadOptions& options)
{
    readXml(node, options);
    shown = true;
}

void Tooltip::writeXml(xml::Node node) const
{
    node.setAttribute(L"IfcGuid", IfcGuid);
    // A position that is not finite is written as 0: readers take no "nan".
    const auto finite = [](double value) { return std::isfinite(value) ? value : 0.0; };
    node.setAttribute(L"X", doubleToText(finite(X)));
    node.setAttribute(L"Y", doubleToText(finite(Y)));
    node.setAttribute(L"Z", doubleToText(finite(Z)));
    node.setAttribute(L"Bottom", vcl::boolToText(Bottom));
    if (!Text.empty())
        addTextChild(node, L"Text", Text);
}

void Tooltip::readXml(xml::Node node, const ReadOptions& options)
{
    IfcGuid = node.requiredAttribute(L"IfcGuid");
    if (options.tooltipNumbersAsText) {
        X = textToDouble(node.requiredAttribute(L"X"));
        Y = textToDouble(node.requiredAttribute(L"Y"));
        Z = textToDouble(node.requiredAttribute(L"Z"));
    } else {
        // The three coordinates are taken together or not at all. With X "1" and Y missing, the
        // loop stops at Y and all three become 0, so the label never gets a position mixed from
        // read and default values.
        double values[3] = {0, 0, 0};
        const wchar_t* names[3] = {L"X", L"Y", L"Z"};
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            const std::optional<std::wstring> text = node.attribute(names[i]);
            ok = text && vcl::tryLocaleTextToDouble(*text, values[i]);
        }
        X = ok ? values[0] : 0;
        Y = ok ? values[1] : 0;
        Z = ok ? values[2] : 0;
    }
    const std::optional<std::wstring> bottom = node.attribute(L"Bottom");
    // A text that is no boolean raises here instead of being counted as in readBoolField; a
    // missing attribute means false.
    Bottom = bottom ? vcl::textToBool(*bottom) : false;
    readChild(node, L"Text", Text);
    shown = true;
}

// --- Topic -------------------------------------------------------------------

Topic::Topic() = default;

Topic::Topic(xml::Node node, FileFormat format, ReadOptions& options)
{
    // During construction this virtual call runs Topic's own readXml, even when the object being
    // built is of a derived class.
    readXml(node, format, options);
    locked = false;
    originPluginId = 0;
}

Topic::~Topic()
{
    // The pointers that own nothing are cleared first, so neither is left pointing at a viewpoint
    // or comment that the next lines delete.
    m_mainViewpoint = nullptr;
    m_currentComment = nullptr;
    m_viewpoints.clear();
    comments.clear();
    tooltip.reset();
    bimSnippet.reset();
    previewImage.reset();
}

Comment* Topic::commentAt(size_t index) const { return index < comments.size() ? comments[index].get() : nullptr; }

void Topic::writeXml(xml::Node node, FileFormat format)
{
    // BCF 2.x gets the topic's markup only; its comments and viewpoints are not written by this
    // method. The own format below holds everything in the one element, and the remaining formats
    // get just GUID and title.
    if (format.isBcf2x()) {
        writeMarkup(node, format);
    } else if (format.isComments2()) {
        writeMarkup(node, format);
        for (const auto& comment : comments)
            comment->writeXml(node.addChild(L"Comment"), *this, format);
        writeComponents(node);
        writeViewpointList(node);
    } else {
        node.setAttribute(L"Guid", Guid);
        addTextChild(node, L"Title", Title);
    }
}

// Not const, because writing the document references also updates their stored paths. From
// ReferenceLink on, the children stand in the sequence the BCF schema lays down, so a new one has
// to go to its proper place.
void Topic::writeMarkup(xml::Node node, FileFormat format)
{
    // DueDate and Stage are not part of BCF 2.0, so saving in that format leaves both out.
    const bool bcf21OrOwn = format.isBcf21() || format.isComments2();
    if (tooltip)
        tooltip->writeXml(node.addChild(L"Tooltip"));
    node.setAttribute(L"Guid", Guid);
    if (!TopicStatus.empty())
        node.setAttribute(L"TopicStatus", TopicStatus);
    if (!TopicType.empty())
        node.setAttribute(L"TopicType", TopicType);
    if (!ReferenceLink.empty())
        addTextChild(node, L"ReferenceLink", ReferenceLink);
    // Written even when empty, unlike the optional texts around it.
    addTextChild(node, L"Title", Title);
    if (!Priority.empty())
        addTextChild(node, L"Priority", Priority);
    // -1 is the default and stands for a topic without an index.
    if (Index != -1)
        addTextChild(node, L"Index", intToText(Index));
    for (const std::wstring& label : Labels)
        addTextChild(node, L"Labels", label);
    addTextChild(node, L"CreationDate", dateToXmlText(CreationDate));
    addTextChild(node, L"CreationAuthor", CreationAuthor);
    // A date of 0 means never modified. The author depends on the date: one that is set without a
    // date is not written.
    if (ModifiedDate != 0) {
        addTextChild(node, L"ModifiedDate", dateToXmlText(ModifiedDate));
        addTextChild(node, L"ModifiedAuthor", ModifiedAuthor);
    }
    if (bcf21OrOwn && DueDate != 0)
        addTextChild(node, L"DueDate", dateToXmlText(DueDate));
    if (!AssignedTo.empty())
        addTextChild(node, L"AssignedTo", AssignedTo);
    if (bcf21OrOwn && !Stage.empty())
        addTextChild(node, L"Stage", Stage);
    if (!Description.empty())
        addTextChild(node, L"Description", Description);
    if (bimSnippet)
        bimSnippet->writeXml(node);
    // Paths are made relative to the file the topic goes into, for example "G\markup.bcf" for the
    // GUID G. readDocumentReferences relies on the same base when it turns them back into internal
    // names.
    writeDocumentReferences(node, DocumentReferences, format,
                            format.isComments2() ? L"comments.xml" : Guid + L"\\markup.bcf");
    const wchar_t* relatedName = format.isBcf20() ? L"RelatedTopics" : L"RelatedTopic";
    for (const std::wstring& guid : RelatedTopics)
        if (!guid.empty())
            node.addChild(relatedName).setAttribute(L"Guid", guid);
    // The element is added even without a main viewpoint, because it also carries the lines and
    // bitmaps. These come from the main viewpoint when there is one, else from the topic; readXml
    // puts them into the topic's own lists in either case.
    if (format.isComments2()) {
        xml::Node viewpoint = node.addChild(L"Viewpoint");
        if (m_mainViewpoint)
            viewpoint.setAttribute(L"Guid", m_mainViewpoint->Guid);
        writeViewLists(viewpoint, lines(), bitmaps());
    }
}

void Topic::readXml(xml::Node node, FileFormat format, ReadOptions& options)
{
    // Read before the rest because the document references below need it to resolve their paths.
    // The assignment also tells the holder, if one is set, about the new GUID.
    Guid = node.requiredAttribute(L"Guid");
    if (const std::optional<std::wstring> status = node.attribute(L"TopicStatus"))
        TopicStatus = *status;
    if (const std::optional<std::wstring> type = node.attribute(L"TopicType"))
        TopicType = *type;
    readChild(node, L"Stage", Stage);
    readChild(node, L"Priority", Priority);
    readChild(node, L"Title", Title);
    readDateChild(node, L"CreationDate", CreationDate, options);
    CreationAuthor = node.child(L"CreationAuthor").text();
    readChild(node, L"Description", Description);
    readTooltip(node, options);

    // Only the own format keeps comments and components inside the topic element. Both branches
    // append labels in document order, so a second read into the same topic would double them.
    if (format.isComments2()) {
        for (xml::Node child : node.children()) {
            const std::wstring name = child.name();
            if (name == L"Comment")
                comments.push_back(std::make_unique<Comment>(child, format, options));
            else if (name == L"Labels")
                Labels.push_back(child.text());
        }
        readComponents(node);
    } else {
        for (xml::Node child : node.children())
            if (child.name() == L"Labels")
                Labels.push_back(child.text());
    }

    readChild(node, L"ReferenceLink", ReferenceLink);
    readChild(node, L"Priority", Priority);
    readIndex(node);
    readDateChild(node, L"ModifiedDate", ModifiedDate, options);
    readChild(node, L"ModifiedAuthor", ModifiedAuthor);
    readDateChild(node, L"DueDate", DueDate, options);
    readChild(node, L"AssignedTo", AssignedTo);
    readChild(node, L"Stage", Stage);

    if (xml::Node snippet = node.child(L"BimSnippet")) {
        auto read = std::make_unique<BimSnippet>();
        read->readXml(snippet, options);
        // An element that names nothing is no snippet.
        if (!read->SnippetType.empty() || !read->Reference.empty() || !read->ReferenceSchema.empty())
            bimSnippet = std::move(read);
    }
    // For the other formats the list stays as it was.
    if (format.isComments2() || format.isBcf2x())
        readDocumentReferences(node, DocumentReferences, format, Guid, options);

    // Must choose the name by the same test as writeMarkup, or links written for BCF 2.0 would not
    // be found again.
    const wchar_t* relatedName = format.isBcf20() ? L"RelatedTopics" : L"RelatedTopic";
    for (xml::Node child : node.children())
        if (child.name() == relatedName)
            if (const std::optional<std::wstring> guid = child.attribute(L"Guid"))
                RelatedTopics.push_back(*guid);

    // "Viewpoint" holds the drawn lists and the main viewpoint's GUID, "Viewpoints" the list of
    // all. No Viewpoint object is made here: the list is only recorded for the container's reader.
    if (format.isComments2()) {
        readViewLists(node.child(L"Viewpoint"), m_lines, m_bitmaps);
        readViewpointList(node);
    }
}

// Every viewpoint by GUID, in the map's order, with the Index it has and its
// capture mode; the container keeps the rest of each one in entries of its own.
void Topic::writeViewpointList(xml::Node node) const
{
    if (m_viewpoints.empty())
        return;
    xml::Node list = node.addChild(L"Viewpoints");
    for (const auto& [guid, viewpoint] : m_viewpoints) {
        xml::Node element = list.addChild(L"Viewpoint");
        element.setAttribute(L"Guid", guid);
        // Written out because the map is ordered by GUID, so the position in this list says
        // nothing about the index.
        element.setAttribute(L"Index", intToText(viewpoint->Index));
        // Written only when true; readViewpointList takes a missing attribute as false.
        if (viewpoint->BimcollabView)
            element.setAttribute(L"BimcollabView", vcl::boolToText(true));
        if (viewpoint->Camera.fieldOfView != 0)
            element.setAttribute(L"FieldOfView", intToText(viewpoint->Camera.fieldOfView));
    }
}

void Topic::readViewpointList(xml::Node node)
{
    listedMainViewpoint = node.child(L"Viewpoint").attribute(L"Guid").value_or(std::wstring());
    // Replaced rather than appended to, unlike labels and related topics.
    listedViewpoints.clear();
    for (const xml::Node& element : node.child(L"Viewpoints").children()) {
        const std::optional<std::wstring> guid = element.attribute(L"Guid");
        // An entry without a GUID could not be matched to any viewpoint, so it is skipped like a
        // foreign element.
        if (element.name() != L"Viewpoint" || !guid)
            continue;
        ListedViewpoint listed;
        listed.guid = *guid;
        // Shared by both attributes, so it may be used only after a successful parse. With Index
        // "3" and no FieldOfView it still holds 3 at the second test, and the failed parse keeps
        // that 3 from becoming a field of view.
        int32_t number = 0;
        if (parseInt32(element.attribute(L"Index").value_or(std::wstring()), number))
            listed.index = number;
        if (parseInt32(element.attribute(L"FieldOfView").value_or(std::wstring()), number) && number != 0)
            listed.fieldOfView = number;
        // Compared as plain text, so no value can raise here; anything but exactly "true" gives
        // false.
        listed.bimcollabView = element.attribute(L"BimcollabView").value_or(std::wstring()) == L"true";
        listedViewpoints.push_back(listed);
    }
}

// A label that cannot be read is left out; the topic keeps everything else.
void Topic::readTooltip(xml::Node node, const ReadOptions& options)
{
    xml::Node element = node.child(L"Tooltip");
    if (!element)
        return;
    try {
        // A constructor that raises assigns nothing, so the reset in the handler is what removes a
        // label the topic held before.
        tooltip = std::make_unique<Tooltip>(element, options);
    } catch (const std::exception&) {
        tooltip.reset();
    }
}

// An Index that is not a whole number is left out; the topic keeps its own.
void Topic::readIndex(xml::Node node)
{
    xml::Node element = node.child(L"Index");
    int32_t value = 0;
    if (element && parseInt32(element.text(), value))
        Index = value;
}

void Topic::writeComponents(xml::Node node) const
{
    if (Components.empty())
        return;
    xml::Node list = node.addChild(L"Components");
    for (uint64_t id : Components)
        addTextChild(list, L"Component", std::to_wstring(id));
}

void Topic::readComponents(xml::Node node)
{
    xml::Node list = node.child(L"Components");
    for (xml::Node child : list.children()) {
        if (child.name() != L"Component")
            continue;
        const uint64_t id = parseId(child.text());
        // parseId answers 0 for text it refuses, so an id of 0 cannot be told from a bad one and
        // is dropped too.
        if (id != 0)
            Components.push_back(id);
    }
}

vcl::MemoryStream* Topic::currentCommentOriginalSnapshot() const
{
    return m_currentComment ? m_currentComment->originalSnapshot() : nullptr;
}

vcl::MemoryStream* Topic::firstCommentOriginalSnapshot() const
{
    for (const auto& comment : comments)
        if (Viewpoint* viewpoint = comment->viewpoint())
            return viewpoint->OriginalSnapshot.get();
    return nullptr;
}

vcl::MemoryStream* Topic::snapshot() const
{
    // A main viewpoint without a picture gives null; the document is asked only when there is no
    // main viewpoint.
    if (m_mainViewpoint)
        return m_mainViewpoint->Snapshot.get();
    return m_document ? m_document->snapshotStream(this) : nullptr;
}

TopicGuid& TopicGuid::operator=(const ::Guid& guid)
{
    // The old value has to be copied before the base assignment overwrites it, since the holder
    // needs it to find the entry it filed the topic under.
    const ::Guid before = *this;
    ::Guid::operator=(guid);
    // Locking keeps the holder alive during the call, and a holder that is already gone is passed
    // over.
    if (const std::shared_ptr<Holder> holder = m_holder.lock())
        holder->guidChanged(m_topic, before);
    return *this;
}

Viewpoint* Topic::viewpointByGuid(const ::Guid& guid) const
{
    const auto found = m_viewpoints.find(guid);
    return found == m_viewpoints.end() ? nullptr : found->second.get();
}

Viewpoint* Topic::setViewpoint(Viewpoint* viewpoint)
{
    // Setting the same viewpoint again must change nothing: going on would release it first, which
    // could delete the very object about to be added.
    if (m_mainViewpoint == viewpoint)
        return m_mainViewpoint;
    // The old one leaves before the new one is added, so the indexes close up first. If the old
    // one was the only viewpoint and is deleted, the new one gets index 0. It survives when other
    // links still count on it.
    if (m_mainViewpoint)
        removeViewpoint(m_mainViewpoint);
    // Null passes through here without effect, and the next line then leaves the topic with no
    // main viewpoint.
    addViewpoint(viewpoint, true);
    m_mainViewpoint = viewpoint;
    if (viewpoint)
        viewpoint->updateBitmapReferences(Guid, true);
    previewImage.reset();
    return m_mainViewpoint;
}

bool Topic::addViewpoint(Viewpoint* viewpoint, bool addReference)
{
    if (!viewpoint)
        return false;
    bool inserted = false;
    if (m_viewpoints.find(viewpoint->Guid) == m_viewpoints.end()) {
        // Taken before the insertion, so the first viewpoint gets 0 and the fourth 3.
        // removeViewpoint closes gaps, which keeps this number free.
        viewpoint->Index = static_cast<int32_t>(m_viewpoints.size());
        // From here on the map owns the object, so it must have been created with new and the
        // caller must not delete it.
        m_viewpoints.emplace(viewpoint->Guid, std::unique_ptr<Viewpoint>(viewpoint));
        inserted = true;
    }
    // Counts the link, not the insertion: a comment and the topic sharing one viewpoint each add
    // one.
    if (addReference)
        viewpoint->addReference();
    return inserted;
}

bool Topic::removeViewpoint(Viewpoint* viewpoint)
{
    if (!viewpoint)
        return false;
    // With two or more links only this one is given up. A count of 1 or 0 means that no other
    // counted link remains, and the viewpoint is deleted below.
    if (viewpoint->referenceCount() >= 2) {
        viewpoint->releaseReference();
        return false;
    }
    const auto found = m_viewpoints.find(viewpoint->Guid);
    // Comparing the pointer as well protects a different viewpoint that is stored under the same
    // GUID.
    if (found == m_viewpoints.end() || found->second.get() != viewpoint)
        return false;
    // Moved out of the map to keep the object alive until the method returns: the loops below
    // still need its index and compare links with its address.
    const std::unique_ptr<Viewpoint> removed = std::move(found->second);
    m_viewpoints.erase(found);
    // Closes the gap: removing index 1 from 0, 1, 2, 3 turns 2 into 1 and 3 into 2.
    for (auto& entry : m_viewpoints)
        if (entry.second->Index > removed->Index)
            --entry.second->Index;
    // Links that were not counted must not outlive the viewpoint.
    if (m_mainViewpoint == viewpoint)
        m_mainViewpoint = nullptr;
    for (const auto& comment : comments)
        if (comment->viewpoint() == viewpoint)
            comment->dropViewpointLink();
    return true;
}

// The reference may belong to the main viewpoint, so it must not be kept across setViewpoint or
// removeViewpoint, which can delete that viewpoint or switch to another list.
std::vector<Line>& Topic::lines() { return m_mainViewpoint ? m_mainViewpoint->lines() : m_lines; }

std::vector<Bitmap>& Topic::bitmaps() { return m_mainViewpoint ? m_mainViewpoint->bitmaps() : m_bitmaps; }

void Topic::sortCommentsByDate()
{
    // A stable sort keeps comments with equal dates in their present order.
    std::stable_sort(comments.begin(), comments.end(),
                     [](const std::unique_ptr<Comment>& a, const std::unique_ptr<Comment>& b) {
                         return a->Date < b->Date;
                     });
}

std::wstring Topic::labelsText() const
{
    std::wstring text;
    for (size_t i = 0; i < Labels.size(); ++i) {
        if (i > 0)
            text += L"  ";
        // Labels A and B give "  A  "  B, the quote standing before each label and none after it.
        text += L"\"  " + Labels[i];
    }
    return text;
}

std::vector<std::wstring> documentDescriptions(const std::vector<DocumentReference>& references)
{
    std::vector<std::wstring> descriptions;
    descriptions.reserve(references.size());
    for (const DocumentReference& reference : references)
        descriptions.push_back(reference.Description);
    return descriptions;
}

void writeDocumentReferences(xml::Node parent, std::vector<DocumentReference>& references, FileFormat format,
                             const std::wstring& baseFile)
{
    const wchar_t* name = documentReferenceName(format);
    for (DocumentReference& reference : references) {
        // The stored path is refreshed in the caller's list too, which is why the list is not
        // const. External references keep their text as it is.
        if (!reference.isExternal)
            reference.ReferencedDocument = relativePath(baseFile, reference.InternalName);
        reference.writeXml(parent.addChild(name));
    }
}

void readDocumentReferences(xml::Node parent, std::vector<DocumentReference>& references, FileFormat format,
                            const std::wstring& topicGuid, ReadOptions& options)
{
    const std::wstring name = documentReferenceName(format);
    // The own format's paths start at the container's root, the BCF ones in the topic's folder:
    // for topic G, "..\plan.pdf" is resolved as "G\..\plan.pdf".
    const std::wstring prefix = format.isComments2() ? std::wstring() : topicGuid + L"\\";
    for (xml::Node child : parent.children()) {
        if (child.name() != name)
            continue;
        DocumentReference reference;
        reference.readXml(child, options);
        // A reference that names no document has nothing inside the archive.
        if (!reference.isExternal && !reference.ReferencedDocument.empty())
            reference.InternalName = absolutePath(prefix + reference.ReferencedDocument);
        references.push_back(std::move(reference));
    }
}

void writeViewLists(xml::Node viewpoint, const std::vector<Line>& lines, const std::vector<Bitmap>& bitmaps)
{
    // An empty list gets no element, which the reader treats like a list without entries.
    if (!lines.empty()) {
        xml::Node list = viewpoint.addChild(L"Lines");
        for (const Line& line : lines)
            line.writeXml(list);
    }
    if (!bitmaps.empty()) {
        xml::Node list = viewpoint.addChild(L"Bitmaps");
        for (const Bitmap& bitmap : bitmaps)
            bitmap.writeXml(list.addChild(L"Bitmap"));
    }
}

void readViewLists(xml::Node viewpoint, std::vector<Line>& lines, std::vector<Bitmap>& bitmaps)
{
    if (!viewpoint)
        return;
    for (xml::Node child : viewpoint.child(L"Lines").children()) {
        // Created afresh for each element, so nothing carries over from the one before. A line
        // lacking a coordinate is left out, while a coordinate that is no number raises through to
        // the caller.
        Line line;
        if (child.name() == L"Line" && line.readXml(child))
            lines.push_back(line);
    }
    for (xml::Node child : viewpoint.child(L"Bitmaps").children()) {
        Bitmap bitmap;
        if (child.name() == L"Bitmap" && bitmap.readXml(child))
            bitmaps.push_back(bitmap);
    }
}
