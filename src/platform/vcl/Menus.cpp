#include "platform/vcl/Menus.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Module_instance.h"

#include <algorithm>

namespace vcl {

TMenuItem::~TMenuItem()
{
    Clear();
    if (m_parent)
        m_parent->Remove(this);
}

void TMenuItem::Add(TMenuItem* item)
{
    if (!item || item->m_parent == this)
        return;
    if (item->m_parent)
        item->m_parent->Remove(item);
    m_items.push_back(item);
    item->m_parent = this;
}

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
        item->m_parent = nullptr;
        delete item;
    }
}

void TMenuItem::setAction(TAction* action)
{
    if (action == m_action)
        return;
    if (m_action)
        m_action->unlink(this);
    setReference(m_action, action);
    if (!action)
        return;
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
    if (m_action)
        m_action->Execute();
    else if (OnClick)
        OnClick(this);
}

void TMenuItem::Notification(TComponent* component, TOperation operation)
{
    TCaptionedComponent::Notification(component, operation);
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
    if (!IsWindow(window))
        window = nullptr;
    return window;
}

} // namespace

SystemMenu::SystemMenu(const TMenuItem& root, TImageList* images) : m_images(images) { m_menu = build(root); }

SystemMenu::~SystemMenu()
{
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
            continue;
        }
        m_items.push_back(item);
        std::wstring caption = item->Caption();
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        info.fType = item->RadioItem ? MFT_RADIOCHECK : 0;
        info.fState = (item->Checked ? MFS_CHECKED : 0) | (item->Enabled ? 0 : MFS_DISABLED) |
                      (item->Default ? MFS_DEFAULT : 0);
        info.wID = static_cast<UINT>(m_items.size());
        info.dwTypeData = caption.data();
        if (item->Count() > 0 && anyVisible(*item)) {
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = build(*item);
        }
        if (HBITMAP image = imageOf(item->ImageIndex)) {
            info.fMask |= MIIM_BITMAP;
            info.hbmpItem = image;
        }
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
    m_bitmaps.push_back(std::move(bitmap));
    return handle;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), m_items(std::make_unique<TMenuItem>()) {}

TPopupMenu::~TPopupMenu() { *m_alive = false; }

void TPopupMenu::setImages(TImageList* images) { setReference(m_images, images); }

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_images)
        m_images = nullptr;
}

void TPopupMenu::Popup(int x, int y)
{
    m_popupPoint = POINT{x, y};
    ++m_popupCount;
    const std::shared_ptr<bool> alive = m_alive;
    if (OnPopup)
        OnPopup(this);
    if (!*alive || !anyVisible(*m_items))
        return;
    TMenuItem* chosen = nullptr;
    {
        SystemMenu menu(*m_items, m_images);
        HWND owner = menuOwnerWindow();
        if (!menu.handle() || !owner)
            return;
        // A menu only closes on a click elsewhere while its owner is in front.
        SetForegroundWindow(owner);
        const UINT id = static_cast<UINT>(TrackPopupMenuEx(
            menu.handle(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, x, y,
            owner, nullptr));
        PostMessageW(owner, WM_NULL, 0, 0);
        if (!*alive || id == 0 || id > menu.items().size())
            return;
        chosen = menu.items()[id - 1];
    }
    // Handlers that ran while the menu was open may have taken the item away.
    if (contains(*m_items, chosen) && chosen->Enabled)
        chosen->Click();
}

} // namespace vcl
