// The picture of the current topic or comment.
#include "gui/Gui_topics.h"

void Tfrm_topics::showPicture(vcl::MemoryStream*, vcl::MemoryStream*) {}

void Tfrm_topics::clearPicture() { showPicture(nullptr, nullptr); }

void Tfrm_topics::resetPictureView() {}
