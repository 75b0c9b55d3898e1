#include "gui/Gui_topics_availability.h"

#include "model/Topic_picture.h"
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

// The picture the view shows is the one the editor opens. Only its author
// (the comment's, or the topic's for its own) annotates it, unless the user
// may edit everything; a picture without a view has nowhere to go back to.
bool snapshotEditable(const Topic& topic, const CommandState& state)
{
    const TopicPicture picture = shownPictureOf(topic);
    if (!picture.viewpoint)
        return false;
    const std::wstring& author = picture.comment ? picture.comment->Author : topic.CreationAuthor;
    return author == state.userName || state.administrator;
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
    a.buttonEditSnapshot = snapshotEditable(*topic, state);
    return a;
}
