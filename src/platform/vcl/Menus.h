// Menu items, actions and popup menus. A menu item owns its sub-items; a
// popup menu owns its root item, whose sub-items are what it shows.
#pragma once

#include "platform/vcl/Actions.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Work_area.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace vcl {

class TCanvas;
class TImageList;
class TBitmap;
struct ComponentPlace;

// Finds a named item of a menu that draws its own windows while it is open,
// for the component-place answer of a form (see Component_place.h).
using MenuItemPlaceFinder = bool (*)(const std::wstring& name, ComponentPlace& place);
void setOpenMenuItemPlaceFinder(MenuItemPlaceFinder finder);

// A component with a caption and a hint: menu items.
class TCaptionedComponent : public TComponent {
public:
    using TComponent::TComponent;
    const std::wstring& Caption() const { return m_caption; }
    void setCaption(const std::wstring& caption) { m_caption = caption; }
    const std::wstring& Hint() const { return m_hint; }
    void setHint(const std::wstring& hint) { m_hint = hint; }

private:
    std::wstring m_caption;
    std::wstring m_hint;
};

class TMenuItem : public TCaptionedComponent {
public:
    using DrawItemEvent = std::function<void(TComponent* sender, TCanvas& canvas, RECT rect, bool selected)>;
    using AdvancedDrawItemEvent = std::function<void(TComponent* sender, TCanvas& canvas, RECT rect, UINT state)>;
    using MeasureItemEvent = std::function<void(TComponent* sender, TCanvas& canvas, int& width, int& height)>;

    using TCaptionedComponent::TCaptionedComponent;
    ~TMenuItem() override;

    // Sub-items, in order. Add takes ownership; Clear deletes them all.
    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuItem* Items(int index) const { return m_items.at(static_cast<size_t>(index)); }
    void Add(TMenuItem* item);
    void Remove(TMenuItem* item);
    void Clear();
    TMenuItem* Parent() const { return m_parent; }

    // A linked item takes the action's caption, hint, state, image and
    // shortcut now and after each change of it, and runs it when clicked.
    TAction* Action() const { return m_action; }
    void setAction(TAction* action);

    TShortCut ShortCut = 0;
    bool Checked = false;
    bool Default = false;
    uint8_t GroupIndex = 0;
    int HelpContext = 0;
    bool Enabled = true;
    int ImageIndex = -1;
    bool RadioItem = false;
    bool Visible = true;

    TNotifyEvent OnClick;
    DrawItemEvent OnDrawItem;
    AdvancedDrawItemEvent OnAdvancedDrawItem;
    MeasureItemEvent OnMeasureItem;

    // Runs the linked action, or OnClick without one.
    virtual void Click();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::vector<TMenuItem*> m_items;
    TMenuItem* m_parent = nullptr;
    TAction* m_action = nullptr;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner = nullptr);
    ~TPopupMenu() override;

    TMenuItem* Items() const { return m_items.get(); }

    TImageList* Images() const { return m_images; }
    void setImages(TImageList* images);

    // Runs OnPopup, then shows the items as a system popup menu at the
    // screen point and returns when it closes; the chosen item is clicked
    // after that, once the window that was active and the control that had
    // the focus have them back. A menu that has no room right of or below
    // the point opens left of or above it.
    virtual void Popup(int x, int y);
    // Popup as a control's drop-down: at the bottom-left corner of `owner`
    // (screen), above the control instead where the menu has no room below,
    // and ending at its right edge where it has no room on the right.
    void DropDown(const RECT& owner);
    POINT PopupPoint() const { return m_popupPoint; }
    int PopupCount() const { return m_popupCount; }

    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::unique_ptr<TMenuItem, Destroyer> m_items;
    TImageList* m_images = nullptr;
    POINT m_popupPoint{0, 0};
    int m_popupCount = 0;
    const RECT* m_dropDownOwner = nullptr; // set during DropDown
};

// Where a menu of `size` opens from the owner rectangle it hangs from (a
// point for a context menu): below it, starting at its left edge; above it
// where the work area has no room below, ending at its right edge where it
// has no room on the right; then kept inside the work area.
POINT popupPosition(SIZE size, const RECT& owner, const RECT& workArea);

// A system menu built from menu items: command ids are 1 + the index into
// items(); sub-menus go with the root. Images are copied for the menu's life.
class SystemMenu {
public:
    SystemMenu(const TMenuItem& root, TImageList* images);
    ~SystemMenu();
    SystemMenu(const SystemMenu&) = delete;
    SystemMenu& operator=(const SystemMenu&) = delete;

    HMENU handle() const { return m_menu; }
    const std::vector<TMenuItem*>& items() const { return m_items; }

private:
    HMENU build(const TMenuItem& parent);
    HBITMAP imageOf(int index);

    TImageList* m_images;
    HMENU m_menu = nullptr;
    std::vector<TMenuItem*> m_items;
    std::vector<std::unique_ptr<TBitmap>> m_bitmaps;
};

} // namespace vcl
