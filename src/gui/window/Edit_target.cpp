// What an edit works on, and finding it again when it ends.
#include "gui/window/Edit_target.h"

#include "model/Comments.h"
#include "model/Topic.h"

#include <memory>
#include <utility>

// Holds an edit's topic and comment as pointers with their GUIDs, so both can be found again after
// the document's objects were replaced. The GUIDs are read at construction, while the objects
// live; later a pointer is matched first, then its GUID. EditTarget::begin fills the target, take
// empties it and searches.
HeldTarget::HeldTarget(Topic* topic_, Comment* comment_) : topic(topic_), comment(topic_ ? comment_ : nullptr)
{
    if (topic)
        topicGuid = topic->Guid;
    if (comment)
        commentGuid = comment->Guid;
}

Topic* HeldTarget::findAgain(const CommentFile* file, Comment** comment_) const
{
    if (comment_)
        *comment_ = nullptr;
    Topic* found = findTopicAgain(file, topic, topicGuid);
    if (found && comment_)
        *comment_ = findCommentAgain(found, comment, commentGuid);
    return found;
}

void EditTarget::begin(vcl::TWinControl* editor_, Topic* topic_, Comment* comment_)
{
    *this = EditTarget{};
    if (!editor_ || !topic_)
        return;
    static_cast<HeldTarget&>(*this) = HeldTarget(topic_, comment_);
    editor = editor_;
}

Topic* findTopicAgain(const CommentFile* file, Topic* topic, const ::Guid& guid)
{
    if (!file || !topic)
        return nullptr;
    // The topic may be deleted by now, so containsTopic must come first; the GUID then rules out a
    // new topic at the old address.
    if (file->containsTopic(topic) && topic->Guid == guid)
        return topic;
    return guid.empty() ? nullptr : file->topicByGuid(guid);
}

Topic* EditTarget::take(vcl::TWinControl* editor_, const CommentFile* file, Comment** comment_)
{
    if (comment_)
        *comment_ = nullptr;
    if (!editor_ || editor != editor_)
        return nullptr;
    // Emptied before the search, so a second take for the same editor gives null.
    const EditTarget target = std::exchange(*this, EditTarget{});
    return target.findAgain(file, comment_);
}

Comment* findCommentAgain(Topic* topic, Comment* comment, const ::Guid& guid)
{
    if (!topic || !comment)
        return nullptr;
    for (const std::unique_ptr<Comment>& c : topic->comments)
        if (c.get() == comment && c->Guid == guid)
            return c.get();
    // Without this, another comment that also lacks a GUID would match below.
    if (guid.empty())
        return nullptr;
    for (const std::unique_ptr<Comment>& c : topic->comments)
        if (c->Guid == guid)
            return c.get();
    return nullptr;
}
