// The component pack's ribbon skins, look-and-feel settings, page and tab
// controls, ribbon, bar manager with its items, and popup menus, as far as
// the plugin's windows use them.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Image_list.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// A ribbon skin paints ribbon parts in the states the pack numbers (2 hot,
// 3 normal part of a split button, 4 pressed, 6 hot and checked, 7 checked).
// It is shared by reference: AddReference / RemoveReference count users.
class TdxCustomRibbonSkin {
public:
    virtual ~TdxCustomRibbonSkin() = default;

    virtual const wchar_t* Name() const = 0;

    void AddReference() { ++m_references; }
    void RemoveReference() { --m_references; }
    int References() const { return m_references; }

    virtual void DrawItemSeparator(HDC dc, const RECT& r, bool horizontal);
    virtual void DrawLargeButton(HDC dc, const RECT& r, int accent, int state);
    virtual void DrawSmallButton(HDC dc, const RECT& r, int accent, int state);
    virtual void DrawLargeButtonDropButtonMainPart(HDC dc, const RECT& r, int accent, int state);
    virtual void DrawLargeButtonDropButtonArrowPart(HDC dc, const RECT& r, int accent, int state);
    virtual void DrawSmallButtonDropButtonMainPart(HDC dc, const RECT& r, int accent, int state);
    virtual void DrawSmallButtonDropButtonArrowPart(HDC dc, const RECT& r, int accent, int state);
    virtual void DrawArrowDown(HDC dc, const RECT& r, int state);

    // The fill of a button part in a state; red in the low byte.
    virtual COLORREF stateColor(int state) const = 0;

private:
    void fillPart(HDC dc, const RECT& r, int state, bool framed);

    int m_references = 0;
};

class TdxWhiteRibbon2013Skin : public TdxCustomRibbonSkin {
public:
    const wchar_t* Name() const override { return L"White2013"; }
    COLORREF stateColor(int state) const override;
};

class TdxBlueRibbonSkin : public TdxCustomRibbonSkin {
public:
    const wchar_t* Name() const override { return L"Blue"; }
    COLORREF stateColor(int state) const override;
};

class TdxBlackRibbon2010Skin : public TdxCustomRibbonSkin {
public:
    const wchar_t* Name() const override { return L"Black2010"; }
    COLORREF stateColor(int state) const override;
};

struct TcxLookAndFeel {
    bool NativeStyle = true;
    std::wstring SkinName;
};

class TcxPageControl : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
    TcxLookAndFeel LookAndFeel;
};

class TcxTabControl : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
    TcxLookAndFeel LookAndFeel;
    struct {
        std::vector<std::wstring> Tabs;
    } Properties;
};

class TcxColorComboBox : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
};

struct TdxRibbonTab {
    std::wstring Caption;
};

struct TdxRibbonContext {
    std::wstring Caption;
};

enum TdxRibbonStyle : int { rs2007 = 0, rs2010 = 1, rs2013 = 2 };
enum TdxRibbonColorSchemeAccent : int { rcsaYellow = 0, rcsaBlue = 1 };

class TdxRibbon : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
    ~TdxRibbon() override;

    TdxRibbonStyle Style = rs2007;
    TdxRibbonColorSchemeAccent ColorSchemeAccent = rcsaYellow;

    // The ribbon takes the skin and keeps a reference to it while it uses it.
    void setColorScheme(std::unique_ptr<TdxCustomRibbonSkin> skin);
    TdxCustomRibbonSkin* ColorScheme() const { return m_colorScheme.get(); }

    std::vector<TdxRibbonTab> Tabs;
    std::vector<TdxRibbonContext> Contexts;
    struct {
        std::wstring Text;
    } ApplicationButton;

private:
    std::unique_ptr<TdxCustomRibbonSkin> m_colorScheme;
};

class TdxBarManager;
class TdxBarItem;
class TdxBarPopupWindow;

// One place of an item in a menu; an item can be linked into several menus
// and keeps one state.
struct TdxBarItemLink {
    TdxBarItem* Item = nullptr;
    // A line above the item.
    bool BeginGroup = false;
};

// The links of a menu or a sub-menu. A link goes when its item is deleted:
// the holder asks to hear of that and passes it on (removeItem).
class TdxBarItemLinks {
public:
    explicit TdxBarItemLinks(vcl::TComponent* holder) : m_holder(holder) {}
    TdxBarItemLinks(const TdxBarItemLinks&) = delete;
    TdxBarItemLinks& operator=(const TdxBarItemLinks&) = delete;

    TdxBarItemLink* Add(TdxBarItem* item, bool beginGroup = false);
    int Count() const { return static_cast<int>(m_links.size()); }
    TdxBarItemLink* Items(int index) const { return m_links.at(static_cast<size_t>(index)).get(); }
    void Clear() { m_links.clear(); }
    void removeItem(const vcl::TComponent* item);

private:
    vcl::TComponent* m_holder;
    std::vector<std::unique_ptr<TdxBarItemLink>> m_links;
};

// An item of the bar manager it is created for (its owner when that is a
// manager); buttons of one GroupIndex are grouped within their manager.
class TdxBarItem : public vcl::TComponent {
public:
    explicit TdxBarItem(vcl::TComponent* owner = nullptr);
    ~TdxBarItem() override;

    TdxBarManager* BarManager() const { return m_manager; }
    void setBarManager(TdxBarManager* manager);

    std::wstring Caption;
    std::wstring Hint;
    bool Enabled = true;
    bool Visible = true;
    int ImageIndex = -1;
    // A key with its shift bits (vcl::ShortCut) that clicks the item; 0: none.
    uint16_t ShortCut = 0;
    vcl::TNotifyEvent OnClick;

    // A linked item takes the action's caption, hint, state and image now
    // and after each change of it, and runs it when clicked.
    vcl::TAction* Action() const { return m_action; }
    void setAction(vcl::TAction* action);

    // Runs the linked action, or OnClick without one; a handler may delete
    // the item.
    virtual void Click();

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    friend class TdxBarManager;
    TdxBarManager* m_manager = nullptr;
    vcl::TAction* m_action = nullptr;
};

enum TdxBarButtonStyle : int { bsDefault = 0, bsChecked = 1 };

class TdxBarButton : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;

    TdxBarButtonStyle ButtonStyle = bsDefault;
    // Buttons of one group (not 0) are down one at a time; with AllowAllUp
    // the one down can also go up.
    int GroupIndex = 0;
    bool AllowAllUp = false;
    // Off: a check button toggles in its open menu, which stays open.
    bool CloseSubMenuOnClick = true;

    bool Down() const { return m_down; }
    // Going down puts the others of the group up.
    void setDown(bool down);

    // A check button toggles Down first.
    void Click() override;

private:
    bool m_down = false;
};

class TdxBarLargeButton : public TdxBarButton {
public:
    using TdxBarButton::TdxBarButton;
};

class TdxBarSubItem : public TdxBarItem {
public:
    explicit TdxBarSubItem(vcl::TComponent* owner = nullptr) : TdxBarItem(owner) {}
    TdxBarItemLinks ItemLinks{this};
    // Runs before the sub-menu shows.
    vcl::TNotifyEvent OnPopup;

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
};

class TdxBarStatic : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
    // In a tool bar; 0: as wide as its caption.
    int Width = 0;
};

// A line in a tool bar; in a menu, with ShowCaption, a group header.
class TdxBarSeparator : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
    bool ShowCaption = true;
};

// A text field: Caption before it, Width pixels wide.
class TdxBarEdit : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;

    int Width = 100;
    // 0: no limit.
    int MaxLength = 0;
    const std::wstring& Text() const { return m_text; }
    // Cut to MaxLength; OnChange when it changes.
    void setText(const std::wstring& text);
    vcl::TNotifyEvent OnChange;

private:
    std::wstring m_text;
};

struct TdxBar {
    std::wstring Caption;
};

class TdxBarManager : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    ~TdxBarManager() override;

    TcxLookAndFeel LookAndFeel;
    std::vector<TdxBar> Bars;

    vcl::TImageList* Images() const { return m_images; }
    void setImages(vcl::TImageList* images) { setReference(m_images, images); }

    // The items made for this manager, in order.
    const std::vector<TdxBarItem*>& Items() const { return m_items; }

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    friend class TdxBarItem;
    std::vector<TdxBarItem*> m_items;
    vcl::TImageList* m_images = nullptr;
};

// Where and how a popup menu opens; see TdxBarCustomPopupMenu::PopupEx.
struct TdxPopupPlacement {
    int x = 0;
    int y = 0;
    int ownerWidth = 0;
    int ownerHeight = 0;
    vcl::TControl* ownerControl = nullptr;
    bool ownMessageLoop = false;
    const RECT* ownerBounds = nullptr;
    bool animate = false;
};

// A menu of item links shown in a window of our own. PopupEx opens it and
// returns at once; the thread's message loop drives it. It closes on a click
// outside, when the application loses activation, when the form it belongs
// to hides or closes, and when it is deleted.
class TdxBarCustomPopupMenu : public vcl::TComponent {
public:
    explicit TdxBarCustomPopupMenu(vcl::TComponent* owner = nullptr);
    ~TdxBarCustomPopupMenu() override;

    TdxBarItemLinks ItemLinks{this};
    TdxBarManager* BarManager() const { return m_manager; }
    void setBarManager(TdxBarManager* manager) { setReference(m_manager, manager); }
    vcl::TNotifyEvent OnPopup;

    // Opens the menu at the screen point: rightwards and down, leftwards
    // (its right edge at x) for a negative owner width, and above the owner
    // (y less the owner height) when there is no room below; always on the
    // point's monitor. OnPopup runs first.
    virtual void PopupEx(const TdxPopupPlacement& placement);
    void Popup(int x, int y);
    void CloseUp();

    // The open menu windows, the menu first and its open sub-menus after it.
    std::vector<HWND> openWindows() const;
    // Where an open level shows the item (screen coordinates); false when none does.
    bool itemRect(const TdxBarItem* item, RECT& screen) const;

    // The palette the menu is drawn in; null for the system's colours.
    virtual TdxCustomRibbonSkin* skin() const { return nullptr; }

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    TdxBarManager* m_manager = nullptr;
    std::unique_ptr<TdxBarPopupWindow> m_window;
};

class TdxRibbonPopupMenu : public TdxBarCustomPopupMenu {
public:
    using TdxBarCustomPopupMenu::TdxBarCustomPopupMenu;

    // The ribbon whose skin the menu is drawn in.
    TdxRibbon* Ribbon() const { return m_ribbon; }
    void setRibbon(TdxRibbon* ribbon) { setReference(m_ribbon, ribbon); }
    TdxCustomRibbonSkin* skin() const override { return m_ribbon ? m_ribbon->ColorScheme() : nullptr; }

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    TdxRibbon* m_ribbon = nullptr;
};
