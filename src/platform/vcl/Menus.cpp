/*
 * Keeps a tree of menu items and shows it as a system popup menu. Popup builds a SystemMenu from
 * the visible items, lets the system track it and turns the returned command number into an item
 * to click. A number is the item's position in SystemMenu's list plus one, which leaves 0 for no
 * choice. During tracking, g_trackedMenu lets trackedMenuItemPlace find an item by Name, and
 * MenuPlacer moves the menu window by the rule in popupPosition. Handlers may run meanwhile and
 * change the tree or destroy the menu, so Popup checks both before it goes on.
 */
#include "platform/vcl/Menus.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Component_place.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Module_instance.h"

#include <algorithm>
#include <utility>

namespace vcl {

TMenuItem::~TMenuItem()
{
    Clear();
    // An item destroyed by its parent's Clear arrives here with m_parent already null; one
    // destroyed in another way takes itself out of the parent's list.
    if (m_parent)
        m_parent->Remove(this);
}

// An item has one parent at most, so it leaves the old one before it joins this one. Adding it
// again to the same parent keeps its place.
void TMenuItem::Add(TMenuItem* item)
{
    if (!item || item->m_parent == this)
        return;
    if (item->m_parent)
        item->m_parent->Remove(item);
    m_items.push_back(item);
    item->m_parent = this;
}

// Unlinks a direct sub-item without destroying it; an item that is not in this list is left as it
// is.
void TMenuItem::Remove(TMenuItem* item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    item->m_parent = nullptr;
}

// Sub-items may also have an owner (the form that made them); deleting one
// tells its owner, which lets go of it.
void TMenuItem::Clear()
{
    while (!m_items.empty()) {
        TMenuItem* item = m_items.back();
        m_items.pop_back();
        // Unlinked before it is destroyed, so that its destructor does not call back into Remove.
        item->m_parent = nullptr;
        destroy(item);
    }
}

void TMenuItem::setAction(TAction* action)
{
    if (action == m_action)
        return;
    // The old link is cut while m_action still names the old action.
    if (m_action)
        m_action->unlink(this);
    setReference(m_action, action);
    if (!action)
        return;
    // The callback holds a bare this, and this is also the key by which unlink drops it when the
    // action is replaced.
    action->link(this, [this](const TAction& a) {
        setCaption(a.Caption());
        setHint(a.Hint());
        Enabled = a.Enabled();
        Visible = a.Visible();
        ImageIndex = a.ImageIndex();
        ShortCut = a.ShortCut();
    });
}

void TMenuItem::Click()
{
    // An action takes precedence: while one is set, OnClick is not called from here.
    if (m_action)
        m_action->Execute();
    else if (OnClick)
        OnClick(this);
}

void TMenuItem::Notification(TComponent* component, TOperation operation)
{
    TCaptionedComponent::Notification(component, operation);
    // The action is going away, and Click must not find a pointer to it afterwards.
    if (operation == opRemove && component == m_action)
        m_action = nullptr;
}

namespace {

bool anyVisible(const TMenuItem& parent)
{
    for (int i = 0; i < parent.Count(); ++i)
        if (parent.Items(i)->Visible)
            return true;
    return false;
}

// Searches all levels below parent and compares addresses only. It never reads through item, which
// may therefore point to something already destroyed.
bool contains(const TMenuItem& parent, const TMenuItem* item)
{
    for (int i = 0; i < parent.Count(); ++i)
        if (parent.Items(i) == item || contains(*parent.Items(i), item))
            return true;
    return false;
}

// A hidden window of our own that owns the system menus we track, so that
// their notifications reach no form.
HWND menuOwnerWindow()
{
    // The class is registered and the window made once, on the first call.
    static HWND window = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hInstance = moduleInstance();
        wc.lpszClassName = L"RemarkonMenuOwner";
        RegisterClassExW(&wc);
        return CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               moduleInstance(), nullptr);
    }();
    // Once the window has been destroyed the answer stays null, since the initialiser does not run
    // again. Popup then shows no menu.
    if (!IsWindow(window))
        window = nullptr;
    return window;
}

// The system menu being tracked, for programs that drive it by Name.
const SystemMenu* g_trackedMenu = nullptr;

struct ItemSearch {
    UINT id = 0;
    ComponentPlace* place = nullptr;
};

// Called for each top-level window of the thread: TRUE goes on to the next, FALSE ends the search
// with place filled in.
BOOL CALLBACK findItemWindow(HWND window, LPARAM search)
{
    auto& s = *reinterpret_cast<ItemSearch*>(search);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    // This is the system's window class for menus. An open sub-menu has a window of its own, so
    // its items are found by the same walk.
    if (wcscmp(className, L"#32768") != 0 || !IsWindowVisible(window))
        return TRUE;
    auto* menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    for (int pos = 0; menu && pos < GetMenuItemCount(menu); ++pos) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID;
        RECT rect;
        if (GetMenuItemInfoW(menu, static_cast<UINT>(pos), TRUE, &info) && info.wID == s.id &&
            GetMenuItemRect(window, menu, static_cast<UINT>(pos), &rect)) {
            // The item's rectangle comes in screen coordinates and is turned into client
            // coordinates of the menu window.
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
            s.place->window = window;
            s.place->rect = rect;
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace

bool trackedMenuItemPlace(const std::wstring& name, ComponentPlace& place)
{
    if (!g_trackedMenu)
        return false;
    ItemSearch search;
    search.place = &place;
    const auto& items = g_trackedMenu->items();
    // The first item with the name wins. Its position plus one is the number that build gave it,
    // and 0 still means not found.
    for (size_t i = 0; i < items.size() && !search.id; ++i)
        if (items[i]->Name == name)
            search.id = static_cast<UINT>(i + 1);
    if (!search.id)
        return false;
    EnumThreadWindows(GetCurrentThreadId(), &findItemWindow, reinterpret_cast<LPARAM>(&search));
    // Only a hit sets the window, so place.window must be null on entry for a miss to answer
    // false.
    return place.window != nullptr;
}

namespace {
MenuItemPlaceFinder g_openMenuFinder = nullptr;
}

void setOpenMenuItemPlaceFinder(MenuItemPlaceFinder finder) { g_openMenuFinder = finder; }

bool openMenuItemPlace(const std::wstring& name, ComponentPlace& place)
{
    return g_openMenuFinder && g_openMenuFinder(name, place);
}

SystemMenu::SystemMenu(const TMenuItem& root, TImageList* images) : m_images(images) { m_menu = build(root); }

SystemMenu::~SystemMenu()
{
    // Sub-menus go with the menu they hang from. This body runs before the members are destroyed,
    // so the menu is gone before the bitmaps it shows.
    if (m_menu)
        DestroyMenu(m_menu);
}

HMENU SystemMenu::build(const TMenuItem& parent)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        if (!item->Visible)
            continue;
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        if (item->Caption() == L"-") {
            info.fMask = MIIM_FTYPE;
            info.fType = MFT_SEPARATOR;
            InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
            // A separator gets no number and no entry in m_items.
            continue;
        }
        m_items.push_back(item);
        std::wstring caption = item->Caption();
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        info.fType = item->RadioItem ? MFT_RADIOCHECK : 0;
        info.fState = (item->Checked ? MFS_CHECKED : 0) | (item->Enabled ? 0 : MFS_DISABLED) |
                      (item->Default ? MFS_DEFAULT : 0);
        // Read before the recursion below makes the list longer. An item A with a sub-item A1,
        // followed by B, gives A 1, A1 2 and B 3, so numbers are unique across all levels.
        info.wID = static_cast<UINT>(m_items.size());
        info.dwTypeData = caption.data();
        // An item whose sub-items are all hidden becomes an ordinary entry and opens no empty
        // sub-menu.
        if (item->Count() > 0 && anyVisible(*item)) {
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = build(*item);
        }
        if (HBITMAP image = imageOf(item->ImageIndex)) {
            info.fMask |= MIIM_BITMAP;
            info.hbmpItem = image;
        }
        // A sub-menu belongs to its parent menu only after the insertion; if that fails, it has to
        // be destroyed here.
        if (!InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info) && info.hSubMenu)
            DestroyMenu(info.hSubMenu);
    }
    return menu;
}

HBITMAP SystemMenu::imageOf(int index)
{
    if (!m_images || index < 0 || index >= m_images->Count())
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>(m_images->Width, m_images->Height);
    if (bitmap->Empty())
        return nullptr;
    m_images->Draw(bitmap->Canvas(), 0, 0, index);
    HBITMAP handle = bitmap->Handle();
    // The menu entry uses only the handle, so the bitmap is kept for as long as the SystemMenu
    // lives.
    m_bitmaps.push_back(std::move(bitmap));
    return handle;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), m_items(create<TMenuItem>()) {}

// Popup and DropDown may still be running when a handler destroys the menu; their watches tell
// them to touch no member after this.
TPopupMenu::~TPopupMenu() { endAlive(); }

void TPopupMenu::setImages(TImageList* images) { setReference(m_images, images); }

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_images)
        m_images = nullptr;
}

void TPopupMenu::DropDown(const RECT& owner)
{
    const AliveToken::Watch alive = aliveWatch();
    // Points at the caller's rectangle, which is good only during this call. Popup returns after
    // the menu has closed, and the pointer is then cleared.
    m_dropDownOwner = &owner;
    Popup(owner.left, owner.bottom);
    if (alive)
        m_dropDownOwner = nullptr;
}

namespace {

// The window that was active and the control that had the focus before a
// system menu ran get them back after it, when they still exist.
class KeptFocus {
public:
    KeptFocus() : m_active(GetActiveWindow()), m_focus(GetFocus()) {}
    void restore() const
    {
        // Activation comes first, because activating a window can itself move the focus.
        if (m_active && IsWindow(m_active) && GetActiveWindow() != m_active)
            SetActiveWindow(m_active);
        if (m_focus && IsWindow(m_focus) && GetFocus() != m_focus && IsWindowVisible(m_focus) &&
            IsWindowEnabled(m_focus))
            SetFocus(m_focus);
    }
    // The menu's owner: the active window, so that neither activation nor
    // focus moves while the menu runs; our hidden window when none of ours
    // is active.
    HWND menuOwner() const { return m_active && IsWindowEnabled(m_active) ? m_active : menuOwnerWindow(); }

private:
    HWND m_active;
    HWND m_focus;
};

// Places the menu the system shows, once its size is known, by the same
// rule as our own menus: the system's own rule differs between versions
// (some merely slide a menu onto the screen, over its control).
class MenuPlacer {
public:
    // The hook procedure takes no pointer of ours, so it finds the placer through s_current. A
    // nested menu's placer puts the outer one back when it ends.
    explicit MenuPlacer(const RECT& owner) : m_owner(owner), m_outer(s_current)
    {
        s_current = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &shown, nullptr, GetCurrentThreadId());
    }
    ~MenuPlacer()
    {
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
        s_current = m_outer;
    }
    MenuPlacer(const MenuPlacer&) = delete;
    MenuPlacer& operator=(const MenuPlacer&) = delete;

private:
    // The first menu window to show is the menu itself; sub-menus follow it.
    static LRESULT CALLBACK shown(int code, WPARAM wParam, LPARAM lParam)
    {
        MenuPlacer* self = s_current;
        if (code == HC_ACTION && self && !self->m_done) {
            const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
            // By this message the window has its final size, which popupPosition needs.
            if (message->message == WM_WINDOWPOSCHANGED &&
                (reinterpret_cast<const WINDOWPOS*>(message->lParam)->flags & SWP_SHOWWINDOW) &&
                isMenuWindow(message->hwnd)) {
                // Set before place, whose SetWindowPos sends messages through this same hook.
                self->m_done = true;
                self->place(message->hwnd);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static bool isMenuWindow(HWND window)
    {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        return std::wstring(name) == L"#32768";
    }
    void place(HWND window) const
    {
        RECT shown{};
        GetWindowRect(window, &shown);
        const SIZE size{shown.right - shown.left, shown.bottom - shown.top};
        const POINT at = popupPosition(size, m_owner, workAreaAt(POINT{m_owner.left, m_owner.bottom}));
        if (at.x != shown.left || at.y != shown.top)
            SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    static MenuPlacer* s_current;
    RECT m_owner;
    MenuPlacer* m_outer;
    HHOOK m_hook = nullptr;
    bool m_done = false;
};
MenuPlacer* MenuPlacer::s_current = nullptr;

} // namespace

void TPopupMenu::Popup(int x, int y)
{
    m_popupPoint = POINT{x, y};
    ++m_popupCount;
    const AliveToken::Watch alive = aliveWatch();
    // Runs before the menu is built, so the handler can still add, hide or change items.
    if (OnPopup)
        OnPopup(this);
    // The watch is tested first, since m_items may be gone along with the menu.
    if (!alive || !anyVisible(*m_items))
        return;
    const KeptFocus kept;
    TMenuItem* chosen = nullptr;
    {
        // The block ends the system menu, its bitmaps and the hook before the chosen item's
        // handler runs.
        SystemMenu menu(*m_items, m_images);
        HWND owner = kept.menuOwner();
        if (!menu.handle() || !owner)
            return;
        // A menu only closes on a click elsewhere while its owner is in front.
        if (GetForegroundWindow() != owner)
            SetForegroundWindow(owner);
        // DropDown passes its rectangle's lower left corner, so a match means the menu hangs from
        // that rectangle. Otherwise the owner is the bare point, a rectangle of no size.
        const RECT hangsFrom = m_dropDownOwner && m_dropDownOwner->left == x && m_dropDownOwner->bottom == y
                                   ? *m_dropDownOwner
                                   : RECT{x, y, x, y};
        const MenuPlacer placer(hangsFrom);
        // A handler may open a second menu while this one is tracked, so the outer one is
        // remembered and put back.
        const SystemMenu* const outer = g_trackedMenu;
        g_trackedMenu = &menu;
        // TPM_RETURNCMD makes the call answer the chosen number instead of posting a command; 0
        // means that the menu was closed without a choice.
        const UINT id = static_cast<UINT>(TrackPopupMenuEx(
            menu.handle(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, x, y,
            owner, nullptr));
        g_trackedMenu = outer;
        // An empty message that stirs the owner's queue after tracking, without which the next
        // menu may close as soon as it opens.
        PostMessageW(owner, WM_NULL, 0, 0);
        kept.restore();
        if (!alive || id == 0 || id > menu.items().size())
            return;
        chosen = menu.items()[id - 1];
    }
    // Handlers that ran while the menu was open may have taken the item away.
    if (contains(*m_items, chosen) && chosen->Enabled)
        chosen->Click();
}

// ---- Placement

POINT popupPosition(SIZE size, const RECT& owner, const RECT& workArea)
{
    // Left edges are lined up if the menu fits, otherwise right edges. With a work area of 220 by
    // 280 from 0, an owner from (150, 180) to (210, 200) and a menu of 80 by 100, 150 + 80 passes
    // 220, so left is 210 - 80 = 130.
    LONG left = owner.left;
    if (left + size.cx > workArea.right)
        left = owner.right - size.cx;
    LONG top = owner.bottom;
    // Below the owner if there is room, otherwise above it: in the same example 200 + 100 passes
    // 280, so top is 180 - 100 = 80.
    if (top + size.cy > workArea.bottom)
        top = owner.top - size.cy;
    // The outer max decides last, so a menu larger than the work area keeps its left and top edges
    // inside and runs over on the far side.
    left = std::max(workArea.left, std::min(left, workArea.right - size.cx));
    top = std::max(workArea.top, std::min(top, workArea.bottom - size.cy));
    return POINT{left, top};
}

} // namespace vcl
