/*
 * Lets a modal step store its result only in a target that still exists and that the user may
 * still change. run() checks the rights, keeps the target with hold(), runs the loop and leaves
 * the rest to findAgain(), which checks the rights anew. The count of replacements kept with the
 * target exposes a replaced document even at the same address. commitTarget() does the like for an
 * in-place edit, but reports a CommitEnd instead of showing a message.
 */
#include "gui/window/Modal_step.h"

#include "framework/Ks_plugin_base.h"
#include "gui/window/Edit_target.h"
#include "plugin/Plugin.h"

std::optional<StepTarget> ModalSteps::run(const StepTarget& asked, Change change, const std::function<bool()>& loop)
{
    if (!allowed(change, asked))
        return std::nullopt;
    // Only GUIDs and plain addresses are kept: nothing held is followed
    // after the loop unless it is found again.
    const Held held = hold(asked);
    const AliveToken::Watch stepsAlive = alive.watch();
    // The watch is a local, so it can still be asked when this object went away inside the loop;
    // members may be used only after it.
    if (!loop() || !stepsAlive)
        return std::nullopt;
    return findAgain(held, change);
}

ModalSteps::Held ModalSteps::hold(const StepTarget& target) const
{
    return Held{target, HeldTarget(target.topic, target.comment), replacements};
}

std::optional<StepTarget> ModalSteps::findAgain(const Held& held, Change change)
{
    const StepTarget& asked = held.asked;
    StepTarget found;
    found.document = plugin.document();
    const bool sameDocument = found.document == asked.document && replacements == held.replacements;
    if (sameDocument && asked.topic)
        found.topic = held.kept.findAgain(found.document, &found.comment);
    // A step for the whole document passes with both pointers null. A lost comment drops the step
    // even when its topic was found.
    if (!sameDocument || (asked.topic && !found.topic) || (asked.comment && !found.comment)) {
        dropped();
        return std::nullopt;
    }
    if (!allowed(change, found)) {
        refused();
        return std::nullopt;
    }
    return found;
}

bool ModalSteps::allowed(Change change, const StepTarget& target) const
{
    const User user = plugin.currentUser();
    return mayChange(change, ViewTarget{target.topic, target.comment}, UserRights{user.name, user.editEverything});
}

CommitTarget ModalSteps::commitTarget(EditTarget& edit, vcl::TWinControl* editor, Change change) const
{
    CommitTarget found;
    if (!editor || edit.editor != editor)
        return found;
    // Noted before take() ends the edit, to tell a lost comment from an edit of the topic itself.
    const bool forComment = edit.comment != nullptr;
    Comment* comment = nullptr;
    Topic* topic = edit.take(editor, plugin.document(), &comment);
    if (!topic)
        found.end = CommitEnd::topicGone;
    else if (forComment && !comment)
        found.end = CommitEnd::commentGone;
    else if (!allowed(change, StepTarget{plugin.document(), topic, comment}))
        found.end = CommitEnd::refused;
    else
        found = CommitTarget{topic, comment, CommitEnd::stored};
    return found;
}

const char* notStoredWord(CommitEnd end, bool typed)
{
    switch (end) {
    case CommitEnd::topicGone:
        return typed ? "message.TypedTextTopicGone" : "message.TopicGoneDuringDialog";
    case CommitEnd::commentGone:
        return typed ? "message.TypedTextCommentGone" : "message.TopicGoneDuringDialog";
    case CommitEnd::refused:
        return typed ? "message.TypedTextLocked" : "message.TopicLockedDuringDialog";
    case CommitEnd::stored:
    case CommitEnd::notOpen:
        break;
    }
    // Null means there is nothing to tell, so callers must check before using it as a key.
    return nullptr;
}

void ModalSteps::dropped() { showError(boxOwner ? boxOwner() : nullptr, "message.TopicGoneDuringDialog"); }

void ModalSteps::refused() { showError(boxOwner ? boxOwner() : nullptr, "message.TopicLockedDuringDialog"); }

StepTarget ModalSteps::target(Topic* topic, Comment* comment) const
{
    // A comment is dropped when no topic is given, because it is looked for within its topic.
    return StepTarget{plugin.document(), topic, topic ? comment : nullptr};
}
