// What an open in-cell editor edits, and finding it again when it closes.
#include "gui/Edit_target.h"

#include "model/Comments.h"
#include "model/Topic.h"

#include <memory>
#include <utility>

// Clears first, so a call without an editor or a topic also drops the edit that was open before.
void EditTarget::begin(vcl::TWinControl* editor_, Topic* topic_, Comment* comment_)
{
    *this = EditTarget{};
    if (!editor_ || !topic_)
        return;
    editor = editor_;
    topic = topic_;
    topicGuid = topic_->Guid;
    comment = comment_;
    if (comment_)
        commentGuid = comment_->Guid;
}

Topic* findTopicAgain(const CommentFile* file, Topic* topic, const ::Guid& guid)
{
    if (!file || !topic)
        return nullptr;
    // Membership is tested before the GUID is read, so a deleted topic's pointer is not followed.
    // The GUID test rejects a new topic that happens to sit at the old address.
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
    // Emptied before the search, so the edit is closed even when the topic is gone.
    const EditTarget target = std::exchange(*this, EditTarget{});
    Topic* found = findTopicAgain(file, target.topic, target.topicGuid);
    if (found && comment_)
        *comment_ = findCommentAgain(found, target.comment, target.commentGuid);
    return found;
}

Comment* findCommentAgain(Topic* topic, Comment* comment, const ::Guid& guid)
{
    if (!topic || !comment)
        return nullptr;
    // The first pass prefers the very same comment; only without it does the second accept another
    // with that GUID.
    for (const std::unique_ptr<Comment>& c : topic->comments)
        if (c.get() == comment && c->Guid == guid)
            return c.get();
    if (guid.empty())
        return nullptr;
    for (const std::unique_ptr<Comment>& c : topic->comments)
        if (c->Guid == guid)
            return c.get();
    return nullptr;
}
