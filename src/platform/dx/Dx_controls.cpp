/*
 * Paints the ribbon skins' parts and runs the bar items, their manager and the popup menus that
 * show them. The skins differ only in their colour tables; the shared drawing code looks a colour
 * up by state. An item registers itself with its manager, can take its looks and its click from an
 * action, and appears in bars and menus through links. Objects point at each other freely, so the
 * Notification overrides drop a pointer when its target is removed, and handlers are copied before
 * they run.
 */
#include "platform/dx/Dx_controls.h"

#include "platform/dx/Dx_popup_window.h"

#include <algorithm>

namespace {

// A state outside 0 to 7 takes the first colour, so no caller can read past the table.
COLORREF fromTable(const COLORREF (&table)[8], int state)
{
    return table[(state >= 0 && state < 8) ? state : 0];
}

// Deletes the GDI object when the scope ends. By then it must no longer be selected into a device
// context, or the deletion fails.
class GdiObject {
public:
    explicit GdiObject(HGDIOBJ object) : m_object(object) {}
    ~GdiObject() { DeleteObject(m_object); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    HGDIOBJ get() const { return m_object; }

private:
    HGDIOBJ m_object;
};

} // namespace

// Colour 0 doubles as the frame colour, whatever the state. The frame is drawn after the fill
// because it lies on the rectangle's outermost pixels.
void TdxCustomRibbonSkin::fillPart(HDC dc, const RECT& r, int state, bool framed)
{
    GdiObject brush(CreateSolidBrush(stateColor(state)));
    FillRect(dc, &r, static_cast<HBRUSH>(brush.get()));
    if (framed) {
        GdiObject frame(CreateSolidBrush(stateColor(0)));
        FrameRect(dc, &r, static_cast<HBRUSH>(frame.get()));
    }
}

void TdxCustomRibbonSkin::DrawItemSeparator(HDC dc, const RECT& r, bool horizontal)
{
    RECT line = r;
    if (horizontal) {
        // The line is one pixel thick at the middle: top 10 and bottom 15 give a line from 12 to
        // 13.
        line.top = (r.top + r.bottom) / 2;
        line.bottom = line.top + 1;
    } else {
        line.left = (r.left + r.right) / 2;
        line.right = line.left + 1;
    }
    fillPart(dc, line, 0, false);
}

// Large parts get a frame and small ones do not; the unnamed argument is ignored here and in the
// variants below.
void TdxCustomRibbonSkin::DrawLargeButton(HDC dc, const RECT& r, int, int state) { fillPart(dc, r, state, true); }

void TdxCustomRibbonSkin::DrawSmallButton(HDC dc, const RECT& r, int, int state) { fillPart(dc, r, state, false); }

void TdxCustomRibbonSkin::DrawLargeButtonDropButtonMainPart(HDC dc, const RECT& r, int, int state)
{
    fillPart(dc, r, state, true);
}

void TdxCustomRibbonSkin::DrawLargeButtonDropButtonArrowPart(HDC dc, const RECT& r, int, int state)
{
    fillPart(dc, r, state, true);
}

void TdxCustomRibbonSkin::DrawSmallButtonDropButtonMainPart(HDC dc, const RECT& r, int, int state)
{
    fillPart(dc, r, state, false);
}

void TdxCustomRibbonSkin::DrawSmallButtonDropButtonArrowPart(HDC dc, const RECT& r, int, int state)
{
    fillPart(dc, r, state, false);
}

void TdxCustomRibbonSkin::DrawArrowDown(HDC dc, const RECT& r, int state)
{
    // A triangle pointing down, its base along the rectangle's top.
    const POINT points[3] = {{r.left, r.top}, {r.right - 1, r.top}, {(r.left + r.right - 1) / 2, r.bottom - 1}};
    const COLORREF colour = state == 4 ? RGB(0, 0, 0) : RGB(64, 64, 64);
    GdiObject brush(CreateSolidBrush(colour));
    GdiObject pen(CreatePen(PS_SOLID, 1, colour));
    HGDIOBJ oldBrush = SelectObject(dc, brush.get());
    HGDIOBJ oldPen = SelectObject(dc, pen.get());
    Polygon(dc, points, 3);
    // The old objects go back in before the wrappers delete the new ones at the end of the scope.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

// The table is indexed by state; its first entry also colours frames and separators, in this skin
// and in those below.
COLORREF TdxWhiteRibbon2013Skin::stateColor(int state) const
{
    static const COLORREF table[8] = {RGB(171, 171, 171), RGB(255, 255, 255), RGB(213, 225, 242), RGB(243, 243, 243),
                                      RGB(163, 189, 227), RGB(255, 255, 255), RGB(194, 213, 242), RGB(205, 205, 205)};
    return fromTable(table, state);
}

COLORREF TdxBlueRibbonSkin::stateColor(int state) const
{
    static const COLORREF table[8] = {RGB(101, 147, 207), RGB(191, 219, 255), RGB(255, 231, 150), RGB(213, 228, 242),
                                      RGB(251, 181, 85),  RGB(191, 219, 255), RGB(252, 201, 110), RGB(255, 214, 120)};
    return fromTable(table, state);
}

COLORREF TdxBlackRibbon2010Skin::stateColor(int state) const
{
    static const COLORREF table[8] = {RGB(30, 30, 30),  RGB(84, 84, 84),   RGB(120, 120, 120), RGB(70, 70, 70),
                                      RGB(40, 40, 40), RGB(84, 84, 84), RGB(100, 100, 100), RGB(56, 56, 56)};
    return fromTable(table, state);
}

TdxRibbon::~TdxRibbon()
{
    // Gives back the reference that setColorScheme took.
    if (m_colorScheme)
        m_colorScheme->RemoveReference();
}

void TdxRibbon::setColorScheme(std::unique_ptr<TdxCustomRibbonSkin> skin)
{
    // The old skin's reference is given back while the member still points to it. A null skin is
    // allowed and leaves the ribbon without a scheme.
    if (m_colorScheme)
        m_colorScheme->RemoveReference();
    m_colorScheme = std::move(skin);
    if (m_colorScheme)
        m_colorScheme->AddReference();
    invalidate();
}


// ---- Bar items

TdxBarItemLink* TdxBarItemLinks::Add(TdxBarItem* item, bool beginGroup)
{
    if (!item)
        return nullptr;
    // Each link is allocated on its own, so the returned pointer stays valid when the vector
    // grows, until the link is removed.
    m_links.push_back(std::make_unique<TdxBarItemLink>(TdxBarItemLink{item, beginGroup}));
    // Asks for the holder to be told when the item goes, so it can call removeItem; the link would
    // otherwise keep pointing at a freed item.
    if (m_holder)
        m_holder->FreeNotification(item);
    return m_links.back().get();
}

void TdxBarItemLinks::removeItem(const vcl::TComponent* item)
{
    // Removes every link to the item, as one item may be linked more than once. Only addresses are
    // compared, so a component that is being destroyed is not looked into.
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                 [item](const std::unique_ptr<TdxBarItemLink>& link) { return link->Item == item; }),
                  m_links.end());
}

TdxBarItem::TdxBarItem(vcl::TComponent* owner) : vcl::TComponent(owner)
{
    // An owner that is no manager, or no owner at all, leaves the item unregistered.
    setBarManager(dynamic_cast<TdxBarManager*>(owner));
}

TdxBarItem::~TdxBarItem() { setBarManager(nullptr); }

// Keeps both sides in step: the item is in the list of the manager it points to, once, and in no
// other. Asking for the current manager again returns early, which prevents a second entry.
void TdxBarItem::setBarManager(TdxBarManager* manager)
{
    if (manager == m_manager)
        return;
    if (m_manager) {
        auto& items = m_manager->m_items;
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
    }
    m_manager = manager;
    if (m_manager)
        m_manager->m_items.push_back(this);
}

void TdxBarItem::setAction(vcl::TAction* action)
{
    if (action == m_action)
        return;
    // The old action is unlinked while the member still points to it.
    if (m_action)
        m_action->unlink(this);
    setReference(m_action, action);
    if (!action)
        return;
    // Each run of this callback overwrites all five properties, so values set by hand last only
    // until the next one.
    action->link(this, [this](const vcl::TAction& a) {
        Caption = a.Caption();
        Hint = a.Hint();
        Enabled = a.Enabled();
        Visible = a.Visible();
        ImageIndex = a.ImageIndex();
    });
}

void TdxBarItem::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    vcl::TComponent::Notification(component, operation);
    if (operation == vcl::opRemove && component == m_action)
        m_action = nullptr;
}

void TdxBarItem::Click()
{
    // An action takes the click over completely; OnClick runs only when there is none.
    if (m_action) {
        m_action->Execute();
        return;
    }
    if (!OnClick)
        return;
    // A copy: the handler may delete the item and its event with it.
    const vcl::TNotifyEvent handler = OnClick;
    handler(this);
}

void TdxBarButton::setDown(bool down)
{
    if (down == m_down)
        return;
    m_down = down;
    // Only pressing affects the group; releasing a button presses no other. Group 0 means no
    // group, and without a manager there is no list of siblings to search.
    if (!down || GroupIndex == 0 || !BarManager())
        return;
    for (TdxBarItem* item : BarManager()->Items()) {
        auto* other = dynamic_cast<TdxBarButton*>(item);
        // Written directly, since releasing a sibling has nothing further to do: when B of group 2
        // goes down, A of group 2 comes up and buttons of other groups stay.
        if (other && other != this && other->GroupIndex == GroupIndex)
            other->m_down = false;
    }
}

void TdxBarButton::Click()
{
    // A grouped button that is down stays down when clicked, unless AllowAllUp lets the group have
    // none pressed. The state changes before the click is passed on, so the handler sees the new
    // one; the click is passed on even when nothing changed.
    if (ButtonStyle == bsChecked && !(GroupIndex != 0 && m_down && !AllowAllUp))
        setDown(!m_down);
    TdxBarItem::Click();
}

void TdxBarSubItem::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    TdxBarItem::Notification(component, operation);
    if (operation == vcl::opRemove)
        ItemLinks.removeItem(component);
}

void TdxBarEdit::setText(const std::wstring& text)
{
    // A MaxLength of 0 or less means no limit. The cut comes before the comparison: with a limit
    // of 3 and "abc" in place, setting "abcd" changes nothing and raises no event.
    std::wstring cut = MaxLength > 0 && static_cast<int>(text.size()) > MaxLength
                           ? text.substr(0, static_cast<size_t>(MaxLength))
                           : text;
    if (cut == m_text)
        return;
    m_text = std::move(cut);
    if (OnChange) {
        const vcl::TNotifyEvent handler = OnChange;
        handler(this);
    }
}

TdxBarManager::~TdxBarManager()
{
    // Owned items go after this body; none may reach back here.
    for (TdxBarItem* item : m_items)
        item->m_manager = nullptr;
    m_items.clear();
}

void TdxBarManager::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    vcl::TComponent::Notification(component, operation);
    if (operation == vcl::opRemove && component == m_images)
        m_images = nullptr;
}

// ---- Popup menus

TdxBarCustomPopupMenu::TdxBarCustomPopupMenu(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TdxBarCustomPopupMenu::~TdxBarCustomPopupMenu()
{
    // Ends the watch first, so a PopupEx still waiting for its handler finds the menu gone and
    // returns without touching it.
    endAlive(); // closing may run handlers
    CloseUp();
}

void TdxBarCustomPopupMenu::PopupEx(const TdxPopupPlacement& placement)
{
    CloseUp();
    const AliveToken::Watch alive = aliveWatch();
    // The handler runs before the window is made, so it can still change the links the window will
    // show. It may also delete the menu, hence the test right after it.
    if (OnPopup) {
        const vcl::TNotifyEvent handler = OnPopup;
        handler(this);
        if (!alive)
            return;
    }
    m_window = std::make_unique<TdxBarPopupWindow>(*this, placement);
    // A window that did not open is dropped, so the queries below answer as for a closed menu.
    if (!m_window->isOpen())
        m_window.reset();
}

void TdxBarCustomPopupMenu::Popup(int x, int y)
{
    TdxPopupPlacement placement;
    placement.x = x;
    placement.y = y;
    PopupEx(placement);
}

void TdxBarCustomPopupMenu::CloseUp()
{
    // The member is already null while the window is being destroyed, so a handler that calls
    // CloseUp again finds nothing to close.
    std::unique_ptr<TdxBarPopupWindow> window = std::move(m_window);
}

std::vector<HWND> TdxBarCustomPopupMenu::openWindows() const
{
    return m_window ? m_window->windows() : std::vector<HWND>();
}

bool TdxBarCustomPopupMenu::itemRect(const TdxBarItem* item, RECT& screen) const
{
    // When the menu is closed the answer is false and the rectangle is left as it was.
    return m_window && m_window->itemRect(item, screen);
}

void TdxBarCustomPopupMenu::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    vcl::TComponent::Notification(component, operation);
    if (operation != vcl::opRemove)
        return;
    // Any removed component may come by here; one without a link changes nothing.
    ItemLinks.removeItem(component);
    if (component == m_manager)
        m_manager = nullptr;
}

void TdxRibbonPopupMenu::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    TdxBarCustomPopupMenu::Notification(component, operation);
    if (operation == vcl::opRemove && component == m_ribbon)
        m_ribbon = nullptr;
}
