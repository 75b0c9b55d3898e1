/*
 * Works out which commands may run on the current topic and which picture an annotation would
 * change. viewTargetOf pairs the topic with its current comment, mayChange applies the rights rule
 * to that pair, and availableCommands joins the answers with the model and picture state into one
 * set of switches. The functions keep no state between calls, so the rule can be asked again on
 * another target at any time.
 */
#include "gui/window/Gui_topics_availability.h"

#include "model/Topic_picture.h"
#include "model/Comments.h"
#include "model/Topic.h"

Comment* commentAt(const Topic* topic, int row, int currentRow)
{
    if (row == -1)
        row = currentRow;
    // Tested after the substitution, so a `currentRow` of -1 also ends here; cast to size_t it
    // would become a huge index. Row -1 with current row 2 gives the comment at 2, row -1 with
    // current row -1 gives null.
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
    if (target.comment) {
        const TopicPicture own = pictureOfComment(target.comment);
        return own ? own : TopicPicture{};
    }
    return pictureOfTopic(*target.topic);
}

bool knownEditedPictureOf(const ViewTarget& target, TopicPicture& picture, const vcl::MemoryStream*& unjudged)
{
    // Both outputs are cleared before the first return, so nothing from an earlier call survives
    // in them. Without a topic the answer is already known: no picture.
    picture = TopicPicture{};
    unjudged = nullptr;
    if (!target.topic)
        return true;
    if (target.comment) {
        const bool known = knownPictureOfComment(target.comment, picture, unjudged);
        // Only the picture is blanked; the verdict and `unjudged` still reach the caller as they
        // were found.
        if (!picture)
            picture = TopicPicture{};
        return known;
    }
    return knownPictureOfTopic(*target.topic, picture, unjudged);
}

namespace {

// Only the author of the picture's owner (the comment's, or the topic's for
// its own) annotates it, unless the user may edit everything; a picture
// without a view has nowhere to go back to.
bool mayAnnotate(const ViewTarget& target, const UserRights& user)
{
    const TopicPicture picture = editedPictureOf(target);
    if (!picture.viewpoint)
        return false;
    // The names are compared exactly, so a difference in case alone makes another author.
    const std::wstring& author = picture.comment ? picture.comment->Author : target.topic->CreationAuthor;
    return author == user.name || user.administrator;
}

} // namespace

bool mayChange(Change change, const ViewTarget& target, const UserRights& user)
{
    switch (change) {
    case Change::none:
        return true;
    case Change::topic:
        return target.topic && !target.topic->locked;
    case Change::status:
        return target.topic != nullptr;
    case Change::comment:
        return target.topic && target.comment && !target.comment->locked;
    case Change::picture:
        return target.topic && mayAnnotate(target, user);
    }
    return false;
}

CommandAvailability availableCommands(const CommandState& state)
{
    CommandAvailability a;
    Topic* topic = state.topic;
    if (!topic)
        return a;
    const ViewTarget target = viewTargetOf(topic);
    const UserRights user{state.userName, state.administrator};
    const bool open = mayChange(Change::topic, target, user);
    const bool model = state.modelLoaded;
    a.buttonRemoveTopic = open;
    a.buttonMenuRemoveTopic = open;
    a.buttonAddComment = true;
    // The topic's lock plays no part here: with a locked topic and an unlocked comment, removing
    // the topic is off while removing the comment stays on.
    a.buttonRemoveComment = mayChange(Change::comment, target, user);
    a.buttonGotoView = model;
    a.buttonMenuGotoView = true;
    a.buttonReplaceView = open && model;
    a.buttonMenuReplaceView = open;
    a.buttonTooltip = open && model;
    a.buttonMenuTooltip = open;
    a.buttonExportExcel = true;
    a.buttonShowDocuments = target.comment != nullptr;
    // The flag is tested first, so the picture is not looked up for the rights rule while its
    // verdict is still being decoded.
    a.buttonEditSnapshot = !state.pictureComing && mayChange(Change::picture, target, user);
    return a;
}
