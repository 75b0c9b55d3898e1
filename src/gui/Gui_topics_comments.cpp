// The comments grid of the current topic.
#include "gui/Gui_topics.h"

void Tfrm_topics::layoutComments(bool) {}

void Tfrm_topics::updateCommentCount() {}
