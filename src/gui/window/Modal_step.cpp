#include "gui/window/Modal_step.h"

#include "framework/Ks_plugin_base.h"
#include "gui/window/Edit_target.h"
#include "plugin/Plugin.h"

std::optional<StepTarget> ModalSteps::run(const StepTarget& asked, const std::function<bool()>& loop)
{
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
    return found;
}

void ModalSteps::dropped() { showError(boxOwner ? boxOwner() : nullptr, "message.TopicGoneDuringDialog"); }

StepTarget ModalSteps::target(Topic* topic, Comment* comment) const
{
    return StepTarget{plugin.document(), topic, topic ? comment : nullptr};
}
