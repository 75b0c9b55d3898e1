// The entries of topics whose elements did not read.
#include "storage/Unread_topic_entries.h"

#include "framework/Helpfunctions.h"
#include "model/Comments.h"
#include "platform/xml/Xml_document.h"
#include "storage/Container_entries.h"
#include "storage/Zip.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Every attribute value and short text in an element that did not read:
// what the names of its entries are made of.
void gatherNames(const xml::Node& element, std::set<std::wstring>& values)
{
    for (std::wstring& value : element.attributeValues())
        if (!value.empty() && value.size() < MAX_PATH)
            values.insert(std::move(value));
    const std::wstring text = element.text();
    if (!text.empty() && text.size() < MAX_PATH && text.find_first_of(L"\r\n") == std::wstring::npos)
        values.insert(text);
    for (const xml::Node& child : element.children())
        gatherNames(child, values);
}

// The names the entries of a topic element may have, made by the same
// maker the save used. The element did not read, so nothing in it is trusted
// to be in its place: any of its values may be a GUID or what stood for one
// (its own pictures and view states, its comments', its views in a folder
// named by one of the topic's own attributes) or a name (bitmap references,
// documents). Most are not in the container; a miss costs one look-up.
std::set<std::wstring> possibleEntryNames(const xml::Node& topic, const std::set<::Guid>& readGuids)
{
    std::set<std::wstring> values;
    gatherNames(topic, values);
    std::set<std::wstring> names;
    const auto add = [&](EntryKind kind, const std::wstring& guid, const std::wstring& owner) {
        for (std::wstring& name : own_container::ourEntryNames(kind, guid, owner))
            names.insert(std::move(name));
    };
    // A topic's folder is named by a GUID: only a few of its attributes that
    // are GUIDs are tried, so that crafted attributes cannot multiply the
    // names guessed by the values.
    const size_t mostFolders = 4;
    std::vector<std::wstring> folders;
    for (const std::wstring& value : topic.attributeValues())
        if (isGuid(value) && folders.size() < mostFolders)
            folders.push_back(value);
    for (const std::wstring& value : values) {
        // Bitmaps and documents are written under the names the element holds.
        names.insert(value);
        const std::wstring document = absolutePath(toBackslashes(value));
        if (!document.empty())
            names.insert(document);
        // A topic that did read writes its own pictures and view state, or
        // leaves them out on purpose (a picture the user removed); a link to
        // it takes none of them. What stands in this topic's folder is its
        // own, whatever other topic lists a view of the same GUID.
        if (!readGuids.count(::Guid(value)))
            for (EntryKind kind : {EntryKind::topicSnapshot, EntryKind::topicViewState, EntryKind::commentEditedPicture})
                add(kind, value, std::wstring());
        for (const std::wstring& folder : folders)
            for (EntryKind kind : {EntryKind::viewFile, EntryKind::viewSnapshot, EntryKind::viewOriginalSnapshot,
                                   EntryKind::topicCommentPicture, EntryKind::topicCommentEditedPicture,
                                   EntryKind::topicCommentViewState})
                add(kind, folder, value);
    }
    return names;
}

} // namespace

namespace own_container {

// Reads what belongs to the topics that did not read, so that a save can
// write it back with their elements instead of dropping it.
void keepUnreadTopicEntries(EntryReader& entries, CommentFile& file)
{
    file.unreadTopicEntries.clear();
    if (!file.unreadTopics)
        return;
    std::set<::Guid> readGuids;
    for (int32_t i = 0; i < file.topicCount(); ++i) {
        const Topic& topic = *file.topicAt(static_cast<size_t>(i));
        readGuids.insert(topic.Guid);
        for (const auto& comment : topic.comments)
            readGuids.insert(comment->Guid);
        for (const Topic::ListedViewpoint& listed : topic.listedViewpoints)
            readGuids.insert(listed.guid);
    }
    std::set<std::wstring> kept;
    std::string bytes;
    for (const xml::Node& topic : file.unreadTopics->root().children())
        for (const std::wstring& name : possibleEntryNames(topic, readGuids))
            if (kept.insert(foldedEntryName(name)).second && entries.read(name, bytes))
                file.unreadTopicEntries.emplace_back(name, std::move(bytes));
}

} // namespace own_container
