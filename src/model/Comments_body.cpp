// What comments.xml holds under its document element: the seven value lists
// with their defaults, then the topics. And the related-topic display texts.
#include "model/Comments.h"

#include "framework/Ks_plugin_base.h"
#include "plugin/Plugin.h"

#include <algorithm>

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
    for (size_t i = 0; i < static_cast<size_t>(std::max(topicCount(), 0)); ++i)
        topicAt(i)->writeXml(root.addChild(L"Topic"), FileFormat::comments_2);
    if (unreadTopics)
        for (const xml::Node& topic : unreadTopics->root().children())
            root.addCopy(topic);
}

void CommentFile::readCommentsBody(const xml::Document& document, const std::wstring& archivePath)
{
    for (size_t i = 0; i < valueLists.size(); ++i)
        readValueList(document, valueListElementNames[i], valueLists[i], defaults[i]);
    fileFormat = FileFormat::comments_2;

    bool reported = false;
    unreadFieldCount = 0;
    for (xml::Node child : document.root().children()) {
        if (child.name() != L"Topic")
            continue;
        try {
            topicList().push_back(std::make_unique<Topic>(child, FileFormat::comments_2));
        } catch (const std::exception&) {
            // One broken topic costs itself, not the topics after it; one box is enough.
            if (!reported)
                showError(topicsWindowHandle(), "message.LoadNodeFromFileError", L"Topic", L"comments.xml",
                          archivePath);
            reported = true;
            keepUnreadTopic(child);
        }
    }
    if (unreadFieldCount > 0)
        showWarning(topicsWindowHandle(), "message.UnreadFields", archivePath.empty() ? L"comments.xml" : archivePath);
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

void CommentFile::updateRelatedTopicTexts()
{
    for (const auto& topic : topicList()) {
        topic->relatedTopicTexts.clear();
        for (const std::wstring& guid : topic->RelatedTopics) {
            const Topic* related = topicByGuid(guid);
            topic->relatedTopicTexts.push_back(related ? related->Title + L" (" + guid + L")" : guid);
        }
    }
}

void CommentFile::updateRelatedTopicGuids()
{
    for (const auto& topic : topicList()) {
        topic->RelatedTopics.clear();
        for (const std::wstring& text : topic->relatedTopicTexts) {
            const size_t open = text.rfind(L'(');
            if (open == std::wstring::npos)
                topic->RelatedTopics.push_back(text);
            else
                topic->RelatedTopics.push_back(text.substr(open + 1, text.size() - open - 2));
        }
    }
}
