// The application object's message hook: the control library offers some key
// strokes to it before handling them itself. Nothing installs one by default.
#pragma once

#include <windows.h>

#include <functional>

namespace vcl {

struct TApplication {
    // Set `handled` to take the message.
    std::function<void(MSG& message, bool& handled)> OnMessage;
};

extern TApplication Application;

// Modifier keys held with a key stroke.
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = unsigned;

} // namespace vcl
