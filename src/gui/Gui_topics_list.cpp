// The topic list: rebuilding it, the current topic and what follows from it.
#include "gui/Gui_topics.h"

#include "controls/Ks_common_grid.h"

void Tfrm_topics::refreshTopics(bool)
{
    // The list is not filled yet: no topic is current, and the commands say so.
    updateCommands();
}

bool Tfrm_topics::selectTopic(Topic*) { return false; }
