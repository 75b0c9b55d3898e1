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
    const HeldTarget held(asked.topic, asked.comment);
    const unsigned replacementsBefore = replacements;
    if (!loop())
        return std::nullopt;
    StepTarget found;
    found.document = plugin.document();
    const bool sameDocument = found.document == asked.document && replacements == replacementsBefore;
    if (sameDocument && asked.topic)
        found.topic = held.findAgain(found.document, &found.comment);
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

void ModalSteps::dropped() { showError(boxOwner ? boxOwner() : nullptr, "message.TopicGoneDuringDialog"); }

void ModalSteps::refused() { showError(boxOwner ? boxOwner() : nullptr, "message.TopicLockedDuringDialog"); }

StepTarget ModalSteps::target(Topic* topic, Comment* comment) const
{
    return StepTarget{plugin.document(), topic, topic ? comment : nullptr};
}
