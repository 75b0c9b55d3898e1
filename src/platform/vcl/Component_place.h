// Where a named component of a window's form is, for programs that drive the
// plugin's windows as a user would (the stand-in host's scripts). Header
// only, so such a program needs none of the library:
//   vcl::ComponentPlace place{L"btn_ok"};
//   if (SendMessageW(window, vcl::componentPlaceMessage(), 0, LPARAM(&place)))
//       click the middle of place.rect in place.window
// Any window of a form answers for the whole form.
#pragma once

#include <windows.h>

namespace vcl {

struct ComponentPlace {
    const wchar_t* name = nullptr;
    // Filled when found: the window that shows the component and the
    // component's rectangle in that window's client coordinates.
    HWND window = nullptr;
    RECT rect{};
};

inline UINT componentPlaceMessage()
{
    static const UINT message = RegisterWindowMessageW(L"Remarkon.ComponentPlace");
    return message;
}

} // namespace vcl
