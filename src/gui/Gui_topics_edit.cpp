// The topics window's open edit: which topic or comment an editor edits,
// taken when it opens, and the commit that stores what it holds there before
// anything else happens to the window or the document.
#include "gui/Gui_topics.h"

#include "controls/Ks_combo.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_multi_edit.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/vcl/Date_time.h"
#include "plugin/Plugin.h"

#include <algorithm>

void Tfrm_topics::beginEdit(vcl::TWinControl* editor, Topic* topic, Comment* comment)
{
    openEdit = EditTarget{};
    if (!editor || !topic)
        return;
    openEdit.editor = editor;
    openEdit.topic = topic;
    openEdit.topicGuid = topic->Guid;
    openEdit.comment = comment;
    if (comment)
        openEdit.commentGuid = comment->Guid;
}

Topic* Tfrm_topics::findTopicAgain(Topic* topic, const std::wstring& guid) const
{
    CommentFile* file = plugin->commentFile.get();
    if (!file || !topic)
        return nullptr;
    if (file->containsTopic(topic) && topic->Guid == guid)
        return topic;
    return guid.empty() ? nullptr : file->topicByGuid(guid);
}

Topic* Tfrm_topics::takeEditTarget(vcl::TWinControl* editor, Comment** comment)
{
    if (comment)
        *comment = nullptr;
    if (!editor || openEdit.editor != editor)
        return nullptr;
    const EditTarget target = std::exchange(openEdit, EditTarget{});
    Topic* topic = findTopicAgain(target.topic, target.topicGuid);
    if (topic && comment)
        *comment = findCommentAgain(topic, target.comment, target.commentGuid);
    return topic;
}

Comment* Tfrm_topics::findCommentAgain(Topic* topic, Comment* comment, const std::wstring& guid)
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
    vcl::TWinControl* editor = openEdit.editor;
    if (!editor)
        return;
    KS_common_grid* grid = editor == editComment ? gridComments : gridInfo;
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
        else if (editor == editComment)
            editCommentOnExit(allow);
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
