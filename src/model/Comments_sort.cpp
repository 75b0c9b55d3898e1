// The order of the topic list: by one of the window's columns, and by Index.
#include "model/Comments.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <functional>
#include <string_view>

namespace {

bool isDateColumn(SortColumn column)
{
    return column == SortColumn::Date || column == SortColumn::DueDate || column == SortColumn::ModifiedDate;
}

// Every element followed by one blank.
std::wstring joined(const std::vector<std::wstring>& texts)
{
    std::wstring text;
    for (const std::wstring& t : texts)
        text += t + L" ";
    return text;
}

std::wstring textOf(const Topic& topic, SortColumn column)
{
    switch (column) {
    case SortColumn::Title: return topic.Title;
    case SortColumn::Description: return topic.Description;
    case SortColumn::Type: return topic.TopicType;
    case SortColumn::Author: return topic.CreationAuthor;
    case SortColumn::Status: return topic.TopicStatus;
    case SortColumn::Priority: return topic.Priority;
    case SortColumn::Stage: return topic.Stage;
    case SortColumn::Labels: return joined(topic.Labels);
    case SortColumn::AssignedTo: return topic.AssignedTo;
    case SortColumn::ModifiedAuthor: return topic.ModifiedAuthor;
    case SortColumn::BimSnippetReference: return topic.bimSnippet ? topic.bimSnippet->Reference : std::wstring();
    case SortColumn::BimSnippetType: return topic.bimSnippet ? topic.bimSnippet->SnippetType : std::wstring();
    case SortColumn::DocumentReferences: return joined(documentDescriptions(topic.DocumentReferences));
    case SortColumn::RelatedTopics: return joined(topic.relatedTopicTexts);
    default: return std::wstring();
    }
}

double dateOf(const Topic& topic, SortColumn column)
{
    switch (column) {
    case SortColumn::Date: return topic.CreationDate;
    case SortColumn::DueDate: return topic.DueDate;
    default: return topic.ModifiedDate;
    }
}

struct SortEntry {
    std::unique_ptr<Topic> topic;
    std::wstring text;
    double date = 0;
};

// Below 0, 0 or above 0 as a goes before, with or after b in ascending order.
int compare(const SortEntry& a, const SortEntry& b, bool byDate)
{
    if (byDate)
        return a.date < b.date ? -1 : (b.date < a.date ? 1 : 0);
    // The shell's order: letter case ignored, digit runs by their value.
    return StrCmpLogicalW(a.text.c_str(), b.text.c_str());
}

// In order with no pair the wrong way round, and every Index its position.
template <typename Before>
bool alreadySorted(const std::vector<std::unique_ptr<Topic>>& topics, SortColumn column, const Before& before)
{
    const bool byDate = isDateColumn(column);
    SortEntry previous, current;
    for (size_t i = 0; i < topics.size(); ++i) {
        const Topic& topic = *topics[i];
        if (topic.Index != static_cast<int32_t>(i))
            return false;
        if (byDate)
            current.date = dateOf(topic, column);
        else
            current.text = textOf(topic, column);
        if (i > 0 && before(current, previous))
            return false;
        std::swap(previous, current);
    }
    return true;
}

// The sort text of a column that is one field of the topic, else null.
const std::wstring* fieldOf(const Topic& topic, SortColumn column)
{
    switch (column) {
    case SortColumn::Title: return &topic.Title;
    case SortColumn::Description: return &topic.Description;
    case SortColumn::Type: return &topic.TopicType;
    case SortColumn::Author: return &topic.CreationAuthor;
    case SortColumn::Status: return &topic.TopicStatus;
    case SortColumn::Priority: return &topic.Priority;
    case SortColumn::Stage: return &topic.Stage;
    case SortColumn::AssignedTo: return &topic.AssignedTo;
    case SortColumn::ModifiedAuthor: return &topic.ModifiedAuthor;
    default: return nullptr;
    }
}

// A 64-bit digest of each place's Index and sort key, in list order.
uint64_t fingerprint(const std::vector<std::unique_ptr<Topic>>& topics, SortColumn column)
{
    uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](const void* bytes, size_t size) {
        const auto* b = static_cast<const unsigned char*>(bytes);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ b[i]) * 1099511628211ull;
    };
    const bool byDate = isDateColumn(column);
    for (const auto& topic : topics) {
        add(&topic->Index, sizeof topic->Index);
        if (byDate) {
            const double date = dateOf(*topic, column);
            add(&date, sizeof date);
        } else {
            // The key text by reference where the topic holds it as it is.
            std::wstring made;
            const std::wstring* text = fieldOf(*topic, column);
            if (!text) {
                made = textOf(*topic, column);
                text = &made;
            }
            const uint64_t digest = std::hash<std::wstring_view>{}(*text);
            add(&digest, sizeof digest);
        }
    }
    return hash;
}

} // namespace

void VLCommentFile::sortTopics(SortColumn column, SortType order)
{
    const auto value = static_cast<int32_t>(column);
    if (value <= 0 || value > static_cast<int32_t>(SortColumn::RelatedTopics))
        return;
    const bool byDate = isDateColumn(column);
    const bool ascending = order == SortType::Ascending;
    const auto before = [&](const SortEntry& a, const SortEntry& b) {
        const int result = compare(a, b, byDate);
        return ascending ? result < 0 : result > 0;
    };
    // A stable sort leaves a list in order as it is: a refresh after each
    // keystroke then costs a digest, or one pass, instead of a sort.
    const SortedList seen{value, static_cast<int32_t>(order), fingerprint(m_topics, column)};
    if (seen.column == m_sorted.column && seen.order == m_sorted.order && seen.fingerprint == m_sorted.fingerprint)
        return;
    if (alreadySorted(m_topics, column, before)) {
        m_sorted = seen;
        return;
    }

    std::vector<SortEntry> entries;
    entries.reserve(m_topics.size());
    for (auto& topic : m_topics) {
        SortEntry entry;
        if (byDate)
            entry.date = dateOf(*topic, column);
        else
            entry.text = textOf(*topic, column);
        entry.topic = std::move(topic);
        entries.push_back(std::move(entry));
    }
    // A merge sort stays within the list whatever the comparison answers.
    std::stable_sort(entries.begin(), entries.end(), before);
    for (size_t i = 0; i < entries.size(); ++i) {
        m_topics[i] = std::move(entries[i].topic);
        m_topics[i]->Index = static_cast<int32_t>(i);
    }
    invalidateIndex(); // the first of two equal GUIDs may have changed
    m_sorted = SortedList{value, static_cast<int32_t>(order), fingerprint(m_topics, column)};
}

void CommentFile::sortTopicsByIndex()
{
    auto& topics = topicList();
    std::stable_sort(topics.begin(), topics.end(), [](const std::unique_ptr<Topic>& a, const std::unique_ptr<Topic>& b) {
        return a->Index < b->Index;
    });
}
