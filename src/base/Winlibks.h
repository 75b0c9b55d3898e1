// Helpers the control library's edits share.
#pragma once

#include "platform/vcl/Application.h"

#include <cstdint>

namespace vcl {
class TControl;
}

// The message offered to the application's hook for the Insert key.
constexpr UINT kInsertKeyMessage = 5032;

// The Insert key without Shift, Alt and Ctrl is offered to the application's
// message hook (lParam 1 while typing overwrites, 0 while it inserts); when
// the hook takes it, the key is cleared and the answer is true.
bool forwardInsertKey(bool insertMode, uint16_t& key, vcl::TShiftState shift);

// Sets the typing mode of every library edit and combo box below `control`,
// depth first.
void setInsertModeAll(vcl::TControl* control, bool insertMode);
