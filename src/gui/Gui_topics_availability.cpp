#include "gui/Gui_topics_availability.h"

#include "model/Comments.h"
#include "model/Topic.h"

Comment* commentAt(const Topic* topic, int row, int currentRow)
{
    if (row == -1)
        row = currentRow;
    if (!topic || row < 0)
        return nullptr;
    return topic->commentAt(static_cast<size_t>(row));
}

namespace {

// Only the author edits a comment's snapshot, unless the user may edit
// everything; a comment without a view has no snapshot to edit.
bool snapshotEditable(const Comment* comment, const CommandState& state)
{
    return comment && comment->viewpoint()
           && (comment->Author == state.userName || state.administrator);
}

} // namespace

CommandAvailability availableCommands(const CommandState& state)
{
    CommandAvailability a;
    const Topic* topic = state.topic;
    if (!topic)
        return a;
    const bool open = !topic->locked;
    const bool model = state.modelLoaded;
    const Comment* rowComment = commentAt(topic, -1, state.commentRow);
    a.buttonRemoveTopic = open;
    a.buttonMenuRemoveTopic = open;
    a.buttonAddComment = true;
    a.buttonRemoveComment = rowComment && !rowComment->locked;
    a.buttonGotoView = model;
    a.buttonMenuGotoView = true;
    a.buttonReplaceView = open && model;
    a.buttonMenuReplaceView = open;
    a.buttonTooltip = open && model;
    a.buttonMenuTooltip = open;
    a.buttonExportExcel = true;
    a.buttonShowDocuments = topic->currentComment() != nullptr;
    a.buttonEditSnapshot = snapshotEditable(topic->currentComment(), state);
    return a;
}
