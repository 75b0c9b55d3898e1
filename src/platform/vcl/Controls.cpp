/*
 * Gives controls their common behaviour: messages, clicks, settings taken from a parent, bounds
 * and repainting. A message enters at WndProc, which tells the hint manager of presses and moves;
 * Dispatch then turns it into a virtual method that runs the matching event handler. A setter such
 * as setEnabled stores the value and then Performs a CM_ message, so descendants can react in
 * Dispatch. A control without a window invalidates and draws through its parent's. Handlers may
 * free the control, so mouseButton, which can run several in a row, checks an alive watch between
 * them.
 */
#include "platform/vcl/Controls.h"

#include "platform/vcl/Hint_window.h"

#include <windowsx.h>

#include <algorithm>

namespace vcl {

namespace {

// The control under the mouse, told of its leaving when another one is.
TControl* g_mouseControl = nullptr;

// Double clicks count as presses because Windows sends them in place of the second button-down
// message.
bool isMouseButtonDown(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
}

} // namespace

TControl* mouseControl() { return g_mouseControl; }
void setMouseControl(TControl* control) { g_mouseControl = control; }

// ---- TControl

TControl::TControl(TComponent* owner) : TComponent(owner)
{
    m_font.OnChange = [this](TGraphicsObject&) { fontChanged(); };
}

void TControl::fontChanged()
{
    // While takeParentFont copies the parent's font, the change is not the control's own, so
    // m_parentFont stays on. Any other change ends the following.
    if (!m_takingParentFont)
        m_parentFont = false;
    Perform(CM_FONTCHANGED);
    if (auto* self = dynamic_cast<TWinControl*>(this)) {
        // The loop runs over a copy, since a child's handler may change m_controls and invalidate
        // its iterators.
        const std::vector<TControl*> children = self->m_controls;
        for (TControl* child : children)
            child->Perform(CM_PARENTFONTCHANGED);
    }
}

void TControl::takeParentFont()
{
    if (!m_parentFont || !m_parent)
        return;
    // The flag must be lowered on a throw too; left set, it would make later changes of the
    // control's own font look inherited.
    m_takingParentFont = true;
    try {
        m_font.Assign(static_cast<TControl*>(m_parent)->m_font);
    } catch (...) {
        m_takingParentFont = false;
        throw;
    }
    m_takingParentFont = false;
}

void TControl::setParentFont(bool value)
{
    if (value == m_parentFont)
        return;
    m_parentFont = value;
    if (value)
        takeParentFont();
}

// The derived parts are already gone here, so the dynamic_cast in setParent gives null and its
// focus and window steps are skipped. What remains is leaving the parent's list, its capture and
// its alignment.
TControl::~TControl()
{
    if (g_mouseControl == this)
        g_mouseControl = nullptr;
    HintManager::instance().controlDestroyed(this);
    setParent(nullptr);
}

void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_popupMenu)
        m_popupMenu = nullptr;
    if (operation == opRemove && component == m_action)
        m_action = nullptr;
}

// The old action is unlinked first, so it no longer drives this control. setReference also asks to
// hear of the new action's end, on which Notification clears m_action.
void TControl::setAction(TAction* action)
{
    if (action == m_action)
        return;
    if (m_action)
        m_action->unlink(this);
    setReference(m_action, action);
    if (action)
        action->link(this, [this](const TAction& a) { ActionChange(a); });
}

void TControl::ActionChange(const TAction& action)
{
    setCaption(action.Caption());
    setHint(action.Hint());
    setEnabled(action.Enabled());
    setVisible(action.Visible());
}

// Runs the message synchronously, past the message queue. The result is 0 unless a handler sets
// it.
LRESULT TControl::Perform(UINT message, WPARAM wParam, LPARAM lParam)
{
    TMessage m{message, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& message)
{
    HintManager& hints = HintManager::instance();
    // The hint manager is told before Dispatch, because a handler run there may free this control;
    // nothing touches it afterwards.
    if (isMouseButtonDown(message.Msg))
        hints.pressed();
    else if (message.Msg == WM_MOUSEMOVE)
        hints.mouseMoved(this);
    Dispatch(message);
}

void TControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
        return mouseButton(message, mbLeft, true, false);
    case WM_RBUTTONDOWN:
        return mouseButton(message, mbRight, true, false);
    case WM_MBUTTONDOWN:
        return mouseButton(message, mbMiddle, true, false);
    case WM_LBUTTONDBLCLK:
        return mouseButton(message, mbLeft, true, true);
    case WM_RBUTTONDBLCLK:
        return mouseButton(message, mbRight, true, true);
    case WM_MBUTTONDBLCLK:
        return mouseButton(message, mbMiddle, true, true);
    case WM_LBUTTONUP:
        return mouseButton(message, mbLeft, false, false);
    case WM_RBUTTONUP:
        return mouseButton(message, mbRight, false, false);
    case WM_MBUTTONUP:
        return mouseButton(message, mbMiddle, false, false);
    case WM_MOUSEMOVE:
        MouseMove(shiftFromMouseKeys(message.WParam), GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        DefaultHandler(message);
        return;
    case WM_CONTEXTMENU:
        if (!showPopupMenu(message))
            DefaultHandler(message);
        return;
    case CM_MOUSEENTER:
        HintManager::instance().mouseEntered(this);
        MouseEnter();
        return;
    case CM_MOUSELEAVE:
        HintManager::instance().mouseLeft(this);
        MouseLeave();
        return;
    case CM_MOUSEWHEEL: {
        const POINT pos{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
        message.Result = DoMouseWheel(shiftFromMouseKeys(GET_KEYSTATE_WPARAM(message.WParam)),
                                      GET_WHEEL_DELTA_WPARAM(message.WParam), pos)
                             ? 1
                             : 0;
        return;
    }
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_VISIBLECHANGED:
        invalidate();
        return;
    case CM_PARENTCOLORCHANGED:
        if (m_parentColor && m_parent) {
            // The field is written directly because setColor would turn m_parentColor off.
            m_color = static_cast<TControl*>(m_parent)->m_color;
            Perform(CM_COLORCHANGED);
        }
        return;
    case CM_PARENTFONTCHANGED:
        takeParentFont();
        return;
    case CM_FONTCHANGED:
        invalidate();
        return;
    case CM_PARENTSHOWHINTCHANGED:
    case CM_TEXTCHANGED:
    case CM_SHOWHINTCHANGED:
    case CM_HITTEST:
        // By default every point of the control counts as hit; the other three notifications need
        // no work here and answer 0.
        message.Result = message.Msg == CM_HITTEST ? 1 : 0;
        return;
    default:
        DefaultHandler(message);
    }
}

void TControl::DefaultHandler(TMessage&) {}

// Only a single left press arms m_clicked. A double click arrives as down, up, double-click, up,
// so it gives one Click and one DblClick: the last release finds m_clicked false.
void TControl::mouseButton(TMessage& message, TMouseButton button, bool down, bool doubleClick)
{
    TShiftState shift = shiftFromMouseKeys(message.WParam);
    const int x = GET_X_LPARAM(message.LParam);
    const int y = GET_Y_LPARAM(message.LParam);
    // A handler may free the control (a menu it opened, a click that closes its form).
    const AliveToken::Watch alive = aliveWatch();
    if (down) {
        if (doubleClick) {
            shift |= ssDouble;
            if (button == mbLeft)
                DblClick();
        } else if (button == mbLeft && ClickEvents) {
            m_clicked = true;
        }
        if (!alive)
            return;
        MouseDown(button, shift, x, y);
    } else {
        if (button == mbLeft && m_clicked) {
            // Cleared before Click, which may free the control or run a message loop of its own.
            m_clicked = false;
            const RECT r = ClientRect();
            // The right and bottom edges are outside: on a control 80 wide, a release at x = 79
            // clicks and one at x = 80 does not.
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                Click();
        }
        if (!alive)
            return;
        MouseUp(button, shift, x, y);
    }
    if (alive)
        DefaultHandler(message);
}

bool TControl::showPopupMenu(TMessage& message)
{
    POINT at{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    for (TControl* c = this; c; c = c->m_parent) {
        TPopupMenu* menu = c->m_popupMenu;
        if (!menu)
            continue;
        // The keyboard sends -1, -1 as the position. The menu then opens at the middle of the
        // control that got the message, even when the menu belongs to a parent: for 80 by 20, at
        // client point 40, 10.
        if (at.x == -1 && at.y == -1) // from the keyboard
            at = ClientToScreen(POINT{Width() / 2, Height() / 2});
        menu->Popup(at.x, at.y);
        message.Result = 1;
        return true;
    }
    return false;
}

void TControl::Click()
{
    if (m_action)
        m_action->Execute();
    else if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TControl::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

bool TControl::DoMouseWheel(TShiftState shift, int delta, POINT mousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, delta, mousePos, handled);
    return handled;
}

bool TControl::MouseInControl() const { return g_mouseControl == this; }

HCURSOR systemCursor(TCursor cursor)
{
    LPCWSTR id = nullptr;
    switch (cursor) {
    case crDefault:
        return nullptr;
    case crHSplit:
    case crSizeWE:
        id = IDC_SIZEWE;
        break;
    case crHandPoint:
        id = IDC_HAND;
        break;
    case crSizeAll:
        id = IDC_SIZEALL;
        break;
    default:
        id = IDC_ARROW;
    }
    // Cursors loaded with a null instance are shared by the system, so the caller must not destroy
    // them.
    return LoadCursorW(nullptr, id);
}

void TControl::setCursor(TCursor cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    // Set at once, as WM_SETCURSOR would otherwise wait for the mouse to move. crDefault needs the
    // arrow here: systemCursor gives null for it, and SetCursor with null hides the cursor.
    if (MouseInControl())
        SetCursor(cursor == crDefault ? LoadCursorW(nullptr, IDC_ARROW) : systemCursor(cursor));
}

// Each control up to the root must have its visible flag set. If the root has a window, the system
// then decides, which also takes in the windows that hold it.
bool TControl::Showing() const
{
    for (const TControl* c = this; c; c = c->m_parent) {
        if (!c->m_visible)
            return false;
        if (!c->m_parent) {
            auto* w = dynamic_cast<const TWinControl*>(c);
            return !w || !w->m_handle || IsWindowVisible(w->m_handle);
        }
    }
    return false;
}

// Leaves the old parent completely before joining the new one. Focus moves out first, while the
// control is still linked to the old window tree; the old parent realigns last, when its list no
// longer has this control.
void TControl::setParent(TWinControl* parent)
{
    if (parent == m_parent)
        return;
    auto* self = dynamic_cast<TWinControl*>(this);
    if (m_parent) {
        TWinControl* old = m_parent;
        if (self && self->containsFocus())
            self->moveFocusToParent();
        auto& list = old->m_controls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (old->m_captureControl == this)
            old->m_captureControl = nullptr;
        if (self)
            self->DestroyHandle(); // its window lived inside the old parent's
        else
            old->invalidate();
        m_parent = nullptr;
        if (m_align != alNone)
            old->Realign();
    }
    m_parent = parent;
    if (!parent)
        return;
    parent->m_controls.push_back(this);
    // Colour and font are taken before the window is made and the parent realigns, so both steps
    // work with the inherited settings.
    if (m_parentColor)
        m_color = static_cast<TControl*>(parent)->m_color;
    takeParentFont();
    if (self && parent->HandleAllocated())
        self->Handle();
    if (m_align != alNone)
        parent->Realign();
    invalidate();
}

void TControl::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    if (!visible)
        invalidate(); // the parent repaints the area it leaves
    m_visible = visible;
    // The base handler invalidates again, which gets a control that has just appeared painted.
    Perform(CM_VISIBLECHANGED, visible ? 1 : 0);
    RequestAlign();
}

void TControl::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::setColor(TColor colour)
{
    // Cleared even when the colour is the same: a control that already shows the parent's red and
    // is set to red keeps it when the parent later turns blue.
    m_parentColor = false;
    if (colour == m_color)
        return;
    m_color = colour;
    Perform(CM_COLORCHANGED);
    if (auto* self = dynamic_cast<TWinControl*>(this)) {
        const std::vector<TControl*> children = self->m_controls;
        for (TControl* child : children)
            child->Perform(CM_PARENTCOLORCHANGED);
    }
}

void TControl::setParentColor(bool value)
{
    if (value == m_parentColor)
        return;
    // Turning this off keeps the last colour taken; turning it on fetches the parent's at once
    // through the message.
    m_parentColor = value;
    if (value)
        Perform(CM_PARENTCOLORCHANGED);
}

void TControl::setText(const std::wstring& text)
{
    // Compares with the virtual Text(), which windowed controls override, rather than with m_text.
    if (text == Text())
        return;
    m_text = text;
    if (auto* self = dynamic_cast<TWinControl*>(this); self && self->m_handle)
        SetWindowTextW(self->m_handle, text.c_str());
    Perform(CM_TEXTCHANGED);
}

void TControl::setShowHint(bool value)
{
    m_parentShowHint = false;
    if (value == m_showHint)
        return;
    m_showHint = value;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::setParentShowHint(bool value)
{
    if (value == m_parentShowHint)
        return;
    m_parentShowHint = value;
    Perform(CM_PARENTSHOWHINTCHANGED);
}

bool TControl::hintEnabled() const
{
    // Climbs to the first control with a setting of its own. A button and its panel that both
    // follow their parent answer with the form's ShowHint; a root without a parent answers with
    // its own.
    const TControl* c = this;
    while (c->m_parentShowHint && c->m_parent)
        c = c->m_parent;
    return c->m_showHint;
}

void TControl::setBounds(int left, int top, int width, int height)
{
    const RECT fresh{left, top, left + width, top + height};
    if (EqualRect(&fresh, &m_bounds))
        return;
    // Invalidated before and after the move, so both the area left and the area taken are
    // repainted.
    invalidate();
    m_bounds = fresh;
    invalidate();
    RequestAlign();
}

POINT TControl::ClientToScreen(POINT point) const
{
    // Adds offsets up to the nearest control with a window, then lets the system finish. Point 5,
    // 5 in a graphic control at 10, 20 becomes 15, 25 in its parent's window. Without any window,
    // the sum of the offsets is the answer.
    for (const TControl* c = this; c; c = c->m_parent) {
        if (auto* w = dynamic_cast<const TWinControl*>(c); w && w->m_handle) {
            ::ClientToScreen(w->m_handle, &point);
            return point;
        }
        point.x += c->Left();
        point.y += c->Top();
    }
    return point;
}

POINT TControl::ScreenToClient(POINT point) const
{
    // Subtracts the screen position of the client origin: with the origin at 300, 200, the point
    // 310, 205 becomes 10, 5.
    const POINT origin = ClientToScreen(POINT{0, 0});
    return POINT{point.x - origin.x, point.y - origin.y};
}

void TControl::setAlign(TAlign align)
{
    if (align == m_align)
        return;
    m_align = align;
    // Realigns directly rather than through RequestAlign, which ignores alNone: a control that
    // stops being aligned still gives its room back to the others.
    if (m_parent)
        m_parent->Realign();
}

void TControl::setAlignWithMargins(bool value)
{
    if (value == m_alignWithMargins)
        return;
    m_alignWithMargins = value;
    RequestAlign();
}

void TControl::setMargins(const TMargins& margins)
{
    m_margins = margins;
    RequestAlign();
}

void TControl::setAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    m_autoSize = value;
    if (value)
        AdjustSize();
}

void TControl::RequestAlign()
{
    // m_aligning keeps a child's setBounds, called while the parent is placing its children, from
    // starting another Realign inside the running one.
    if (m_parent && m_align != alNone && !m_parent->m_aligning)
        m_parent->Realign();
}

HWND TControl::paintWindow() const { return m_parent ? m_parent->m_handle : nullptr; }

void TControl::invalidate()
{
    // m_bounds is already in the parent's client coordinates. Without a parent window there is
    // nothing to repaint, and none is created for it.
    if (m_parent && m_parent->HandleAllocated()) {
        RECT r = m_bounds;
        InvalidateRect(m_parent->m_handle, &r, TRUE);
    }
}

void TControl::Repaint()
{
    invalidate();
    // UpdateWindow paints immediately whatever is pending in that window, not just this control's
    // area.
    if (HWND window = paintWindow())
        UpdateWindow(window);
}

// ---- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

void TGraphicControl::Dispatch(TMessage& message)
{
    if (message.Msg != WM_PAINT)
        return TControl::Dispatch(message);
    // For a graphic control, WM_PAINT carries the device context in WParam. The canvas borrows it
    // only during Paint, and the previous handle is put back even on a throw, so the canvas does
    // not keep a context its painter has finished with and a nested paint leaves the outer one
    // intact.
    const HDC saved = m_canvas.Handle();
    m_canvas.setHandle(reinterpret_cast<HDC>(message.WParam));
    try {
        Paint();
    } catch (...) {
        m_canvas.setHandle(saved);
        throw;
    }
    m_canvas.setHandle(saved);
}

} // namespace vcl
