// The topics window's open edit: which topic or comment an editor edits,
// taken when it opens, and the commit that stores what it holds there before
// anything else happens to the window or the document.
#include "gui/Gui_topics.h"
#include "gui/Edit_target.h"

#include "controls/Ks_combo.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_multi_edit.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/vcl/Date_time.h"
#include "plugin/Plugin.h"

#include <algorithm>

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

Topic* findTopicAgain(const CommentFile* file, Topic* topic, const std::wstring& guid)
{
    if (!file || !topic)
        return nullptr;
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
    const EditTarget target = std::exchange(*this, EditTarget{});
    Topic* found = findTopicAgain(file, target.topic, target.topicGuid);
    if (found && comment_)
        *comment_ = findCommentAgain(found, target.comment, target.commentGuid);
    return found;
}

Comment* findCommentAgain(Topic* topic, Comment* comment, const std::wstring& guid)
{
    if (!topic || !comment)
        return nullptr;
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

void Tfrm_topics::beginEdit(vcl::TWinControl* editor, Topic* topic)
{
    // One editor is open at a time: the comments' edit, if any, was left.
    commentsPane->forgetEdit();
    openEdit.begin(editor, topic);
}

Topic* Tfrm_topics::takeEditTarget(vcl::TWinControl* editor)
{
    return openEdit.take(editor, plugin->commentFile.get());
}

Topic* Tfrm_topics::findTopicAgain(Topic* topic, const std::wstring& guid) const
{
    return ::findTopicAgain(plugin->commentFile.get(), topic, guid);
}

void Tfrm_topics::afterTopicCommit(Topic* topic)
{
    if (topic && topic != currentTopic && topic->modified) {
        // Not shown again now: stamped as its showing would have.
        topic->ModifiedDate = vcl::now();
        topic->ModifiedAuthor = plugin->currentUser().name;
        topic->modified = false;
    }
    refreshTopics(false);
}

void Tfrm_topics::commitPendingEdit()
{
    if (commentsPane->hasOpenEdit()) {
        commentsPane->commitEdit();
        return;
    }
    vcl::TWinControl* editor = openEdit.editor;
    if (!editor)
        return;
    KS_common_grid* grid = gridInfo;
    // Left as the person leaves it, its exit storing it; an editor without
    // the focus is stored directly.
    if (editor->Focused())
        setActiveControl(grid);
    if (openEdit.editor == editor) {
        bool allow = true;
        if (editor == editTitle)
            editTitleOnExit(allow);
        else if (editor == editDescription)
            editDescriptionOnExit(allow);
        else if (editor == editAssignedTo)
            editAssignedToOnExit(allow);
        else if (editor == editBimsnippetReference)
            editBimsnippetReferenceExit(allow);
        else if (editor == comboStatus)
            comboStatusOnExit();
        else if (editor == comboType)
            comboTypeOnExit();
        else if (editor == comboStage)
            comboStageOnExit();
        else if (editor == comboPriority)
            comboPriorityOnExit();
        else if (editor == comboSnippetType)
            comboSnippetTypeExit();
    }
    openEdit = EditTarget{};

    // Closed, and the grid out of its editing, whether or not the commit's
    // refresh hid it already: a click on a cell then selects, not edits.
    if (auto* combo = dynamic_cast<KS_combo*>(editor); combo && combo->DroppedDown())
        combo->setDroppedDown(false);
    editor->setVisible(false);
    if (grid->EditorMode())
        grid->setEditorMode(false);
}
