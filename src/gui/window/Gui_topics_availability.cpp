#include "gui/window/Gui_topics_availability.h"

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

ViewTarget viewTargetOf(Topic* topic)
{
    return ViewTarget{topic, topic ? topic->currentComment() : nullptr};
}

TopicPicture editedPictureOf(const ViewTarget& target)
{
    if (!target.topic)
        return TopicPicture{};
    // The pane shows the topic's picture for a comment without one of its
    // own; that picture is not the comment's to annotate.
    const TopicPicture shown = shownPictureOf(*target.topic);
    if (target.comment && shown.comment != target.comment)
        return TopicPicture{};
    return shown;
}

namespace {

// Only the author of the picture's owner (the comment's, or the topic's for
// its own) annotates it, unless the user may edit everything; a picture
// without a view has nowhere to go back to.
bool snapshotEditable(Topic& topic, const CommandState& state)
{
    const TopicPicture picture = editedPictureOf(viewTargetOf(&topic));
    if (!picture.viewpoint)
        return false;
    const std::wstring& author = picture.comment ? picture.comment->Author : topic.CreationAuthor;
    return author == state.userName || state.administrator;
}

} // namespace

CommandAvailability availableCommands(const CommandState& state)
{
    CommandAvailability a;
    Topic* topic = state.topic;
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
