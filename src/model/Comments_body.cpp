// What comments.xml holds under its document element: the seven value lists
// with their defaults, then the topics. And the related-topic display texts.
#include "model/Comments.h"

#include "framework/Import_report.h"

#include <algorithm>
#include <set>

const wchar_t* const valueListElementNames[7] = {L"TopicStatus", L"TopicType", L"Stage",     L"Priority",
                                                 L"Label",       L"SnippetType", L"UserIdType"};

void writeValueList(xml::Document& document, const std::wstring& name, const std::vector<std::wstring>& list,
                    const std::wstring& defaultValue)
{
    xml::Node element = document.root().addChild(name);
    if (!defaultValue.empty())
        element.setAttribute(L"Default", defaultValue);
    for (const std::wstring& value : list)
        element.addChild(L"Value").setText(value);
}

void readValueList(const xml::Document& document, const std::wstring& name, std::vector<std::wstring>& list,
                   std::wstring& defaultValue)
{
    xml::Node element = document.root().child(name);
    if (!element)
        return;
    list.clear();
    if (const std::optional<std::wstring> value = element.attribute(L"Default"))
        defaultValue = *value;
    for (xml::Node child : element.children()) {
        if (child.name() != L"Value")
            continue;
        const std::wstring value = child.text();
        if (!value.empty())
            list.push_back(value);
    }
}

void CommentFile::writeCommentsBody(xml::Document& document)
{
    for (size_t i = 0; i < valueLists.size(); ++i)
        writeValueList(document, valueListElementNames[i], valueLists[i], defaults[i]);
    xml::Node root = document.root();
    // The project a BCF archive named, so that the next export names it too.
    if (!ProjectId.empty() || !Name.empty()) {
        xml::Node project = root.addChild(L"Project");
        project.setAttribute(L"ProjectId", ProjectId);
        if (!Name.empty())
            project.addChild(L"Name").setText(Name);
    }
    for (size_t i = 0; i < static_cast<size_t>(std::max(topicCount(), 0)); ++i)
        topicAt(i)->writeXml(root.addChild(L"Topic"), FileFormat::comments_2);
    if (unreadTopics)
        for (const xml::Node& topic : unreadTopics->root().children())
            root.addCopy(topic);
}

void CommentFile::readCommentsBody(const xml::Document& document, ReadOptions options, ImportReport& report)
{
    for (size_t i = 0; i < valueLists.size(); ++i)
        readValueList(document, valueListElementNames[i], valueLists[i], defaults[i]);
    fileFormat = FileFormat::comments_2;
    if (const xml::Node project = document.root().child(L"Project")) {
        ProjectId = project.attribute(L"ProjectId").value_or(std::wstring());
        Name = project.child(L"Name").text();
    }

    const auto unread = [&](const xml::Node& element, ImportReport::Kind kind, const std::wstring& name) {
        keepUnreadTopic(element);
        report.add(kind, name);
    };
    options.unreadFieldCount = 0;
    std::vector<std::wstring> fieldsLost;
    std::set<::Guid> guids; // a look-up per topic, not a walk
    for (int32_t i = 0; i < topicCount(); ++i)
        guids.insert(topicAt(static_cast<size_t>(i))->Guid);
    for (xml::Node child : document.root().children()) {
        if (child.name() != L"Topic")
            continue;
        const int lostBefore = options.unreadFieldCount;
        std::unique_ptr<Topic> topic;
        try {
            topic = std::make_unique<Topic>(child, FileFormat::comments_2, options);
        } catch (const std::exception&) {
            // One broken topic costs itself, not the topics after it.
            unread(child, ImportReport::unreadableMarkup, child.attribute(L"Guid").value_or(L"Topic"));
            continue;
        }
        // Its GUID names the topic's entries, and the first topic with a GUID
        // is the one that has them: any other is kept as it was, unread.
        if (!topic->Guid.valid()) {
            unread(child, ImportReport::unreadableMarkup, topic->Title.empty() ? topic->Guid : topic->Title);
            continue;
        }
        if (!guids.insert(topic->Guid).second) {
            unread(child, ImportReport::duplicateTopic, topic->Title + L" (" + topic->Guid + L")");
            continue;
        }
        adopt(*topic);
        topicList().push_back(std::move(topic));
        if (options.unreadFieldCount > lostBefore)
            fieldsLost.push_back(topicList().back()->Title.empty() ? topicList().back()->Guid
                                                                   : topicList().back()->Title);
    }
    for (const std::wstring& name : fieldsLost)
        report.add(ImportReport::droppedField, name);
    updateRelatedTopicTexts();
}

void CommentFile::keepUnreadTopic(const xml::Node& topic)
{
    if (!unreadTopics) {
        unreadTopics = std::make_unique<xml::Document>();
        unreadTopics->addRoot(L"Topics");
    }
    unreadTopics->root().addCopy(topic);
}

std::wstring relatedTopicText(const Topic& related)
{
    const std::wstring& title = related.Title;
    if (title.size() <= kLongestRelatedTitle)
        return title + L" (" + related.Guid + L")";
    // Not cut inside a surrogate pair.
    size_t kept = kLongestRelatedTitle;
    if (title[kept - 1] >= 0xD800 && title[kept - 1] <= 0xDBFF)
        --kept;
    return title.substr(0, kept) + L"\u2026 (" + related.Guid + L")";
}

void CommentFile::updateRelatedTopicTexts()
{
    for (const auto& topic : topicList()) {
        topic->relatedTopicTexts.clear();
        topic->relatedTopicTexts.reserve(topic->RelatedTopics.size());
        for (const ::Guid& guid : topic->RelatedTopics) {
            // A found topic shows as the topic it is, in the letters of its
            // own GUID: the text is what the related-topics dialog offers.
            const Topic* related = topicByGuid(guid);
            topic->relatedTopicTexts.push_back(related ? relatedTopicText(*related) : guid.text());
        }
    }
}

void CommentFile::updateRelatedTopicGuids()
{
    for (const auto& topic : topicList()) {
        // A GUID that was related before keeps its text as read.
        const std::set<::Guid> before(topic->RelatedTopics.begin(), topic->RelatedTopics.end());
        topic->RelatedTopics.clear();
        for (const std::wstring& text : topic->relatedTopicTexts) {
            const size_t open = text.rfind(L'(');
            const ::Guid guid = open == std::wstring::npos ? text : text.substr(open + 1, text.size() - open - 2);
            const auto kept = before.find(guid);
            topic->RelatedTopics.push_back(kept != before.end() ? *kept : guid);
        }
    }
}
