// A window's controls and menu items found as a test reaches them from the
// window: by the name each carries among what the window holds (its bar
// manager's items too), and menu items clicked where their open menu shows them.
#pragma once

#include "controls/Ks_custom_button.h"
#include "platform/Text_helpers.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Ext_ctrls.h"

#include <windows.h>

#include <initializer_list>
#include <stdexcept>
#include <string>

namespace window_controls {

inline void pumpWindowMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The component named `name` among those `owner` holds, at any depth; null
// when there is none.
inline vcl::TComponent* findNamed(const vcl::TComponent& owner, const std::wstring& name)
{
    for (vcl::TComponent* c : owner.Components()) {
        if (c->Name == name)
            return c;
        if (vcl::TComponent* inside = findNamed(*c, name))
            return inside;
    }
    return nullptr;
}

// The component of class T named `name` in `window`; a missing one fails the
// test (the exception ends it).
template <class T>
T* named(const vcl::TComponent& window, const std::wstring& name)
{
    T* found = dynamic_cast<T*>(findNamed(window, name));
    if (!found)
        throw std::runtime_error("the window holds no " + wideToUtf8(name) + " of the class asked for");
    return found;
}

// The button, and the menu item, named `name` in `window`.
inline KS_custom_button* windowButton(const vcl::TComponent& window, const std::wstring& name)
{
    return named<KS_custom_button>(window, name);
}
inline TdxBarButton* menuItem(const vcl::TComponent& window, const std::wstring& name)
{
    return named<TdxBarButton>(window, name);
}

// Clicks an item where an open level of the menu shows it, with the mouse;
// false when no open level shows it.
inline bool clickMenuItem(TdxBarCustomPopupMenu& menu, TdxBarItem* item)
{
    RECT screen{};
    if (!menu.itemRect(item, screen))
        return false;
    const POINT centre{(screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2};
    for (HWND level : menu.openWindows()) {
        RECT r{};
        GetWindowRect(level, &r);
        if (!PtInRect(&r, centre))
            continue;
        POINT p = centre;
        ScreenToClient(level, &p);
        SendMessageW(level, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        SendMessageW(level, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageW(level, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        pumpWindowMessages();
        return true;
    }
    return false;
}

// A left click in the middle of the control, sent to its parent as a mouse
// would (the buttons are drawn by the panel they sit on).
inline void clickControl(vcl::TControl& control)
{
    const RECT b = control.BoundsRect();
    const HWND parent = control.Parent()->Handle();
    const LPARAM at = MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    SendMessageW(parent, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(parent, WM_LBUTTONUP, 0, at);
    pumpWindowMessages();
}

// Drags `splitter` `distance` pixels along the side it moves (right or down)
// with the mouse: pressed on its middle, moved and released there, sent to
// the parent that draws it.
inline void dragSplitter(vcl::TSplitter& splitter, int distance)
{
    const RECT b = splitter.BoundsRect();
    const HWND parent = splitter.Parent()->Handle();
    const bool sideways = splitter.Align() == vcl::alLeft || splitter.Align() == vcl::alRight;
    const POINT from{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    const POINT to{sideways ? from.x + distance : from.x, sideways ? from.y : from.y + distance};
    SendMessageW(parent, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessageW(parent, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageW(parent, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    pumpWindowMessages();
}

// Opens the menu `menuName` by a click on the button `buttonName`; null when
// it did not open.
inline TdxBarCustomPopupMenu* openMenu(const vcl::TComponent& window, const std::wstring& buttonName,
                                       const std::wstring& menuName)
{
    auto* menu = named<TdxBarCustomPopupMenu>(window, menuName);
    clickControl(*named<vcl::TControl>(window, buttonName));
    return menu->openWindows().empty() ? nullptr : menu;
}

// Clicks the items named in `path` one after the other where the open `menu`
// shows them (a sub-menu's item opens it for the next), then closes what is
// still open; false when one of them did not show.
inline bool chooseInMenu(const vcl::TComponent& window, TdxBarCustomPopupMenu& menu,
                         std::initializer_list<std::wstring> path)
{
    bool clicked = !menu.openWindows().empty();
    for (auto name = path.begin(); clicked && name != path.end(); ++name)
        clicked = clickMenuItem(menu, named<TdxBarItem>(window, *name));
    menu.CloseUp();
    pumpWindowMessages();
    return clicked;
}

// Opens the menu `menuName` by a click on the button `buttonName`, clicks the
// item `itemName` in it and closes what is still open; false when the menu
// did not open or did not show the item.
inline bool chooseFromMenu(const vcl::TComponent& window, const std::wstring& buttonName,
                           const std::wstring& menuName, const std::wstring& itemName)
{
    openMenu(window, buttonName, menuName);
    return chooseInMenu(window, *named<TdxBarCustomPopupMenu>(window, menuName), {itemName});
}

} // namespace window_controls
