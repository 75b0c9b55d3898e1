// The component pack's ribbon skins, look-and-feel settings, page and tab
// controls, ribbon, bar manager with its items, and popup menus, as far as
// the plugin's windows use them.
#pragma once

#include "platform/vcl/Controls.h"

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

class TdxRibbon : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
    ~TdxRibbon() override;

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

class TdxBarItem : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    std::wstring Caption;
    std::wstring Hint;
};

class TdxBarButton : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
};

class TdxBarLargeButton : public TdxBarButton {
public:
    using TdxBarButton::TdxBarButton;
};

class TdxBarSubItem : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
};

class TdxBarStatic : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
};

class TdxBarSeparator : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
};

struct TdxBar {
    std::wstring Caption;
};

class TdxBarManager : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    TcxLookAndFeel LookAndFeel;
    std::vector<TdxBar> Bars;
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

class TdxBarCustomPopupMenu : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    // Opens the menu at the point; a negative owner width opens it leftwards.
    virtual void PopupEx(const TdxPopupPlacement& placement);
};

class TdxRibbonPopupMenu : public TdxBarCustomPopupMenu {
public:
    using TdxBarCustomPopupMenu::TdxBarCustomPopupMenu;
    TdxRibbon* Ribbon = nullptr;
};
