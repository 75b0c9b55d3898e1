/*
 * Ties control objects to Win32 windows. Handle makes a window when first asked, windowProc finds
 * the object again through a window property, and WndProc lets routeMouse take mouse input before
 * the base class sees it; DefaultHandler leads to the system's own procedure. Graphic children
 * have no window, so their parent sends them the mouse and paints them in its own context. The
 * object outlives its window, which can be destroyed and made anew from the kept bounds, style and
 * caption.
 */
#include "platform/vcl/Controls.h"
#include "platform/vcl/Component_place.h"
#include "platform/vcl/Module_instance.h"

#include <windowsx.h>

#include <algorithm>
#include <map>

namespace vcl {

TControl* mouseControl();
void setMouseControl(TControl* control);
// Where the item of that Name is in the system menu being tracked (Menus.cpp).
bool trackedMenuItemPlace(const std::wstring& name, ComponentPlace& place);
bool openMenuItemPlace(const std::wstring& name, ComponentPlace& place);

namespace {

const wchar_t kWindowClass[] = L"RemarkonControl";
const wchar_t kControlProperty[] = L"Remarkon.Control";

// The showing control of that name among the components `owner` owns, at
// any depth (a form owns its controls); null when there is none.
TControl* showingComponent(const TComponent& owner, const std::wstring& name)
{
    // Searches depth first through all components, since one that is no control may own controls.
    // A hidden control of that name does not end the search.
    for (TComponent* c : owner.Components()) {
        auto* control = dynamic_cast<TControl*>(c);
        if (control && c->Name == name && control->Showing())
            return control;
        if (TControl* inner = showingComponent(*c, name))
            return inner;
    }
    return nullptr;
}

// Answers where a named control of the window's form is shown, or an item
// of the popup menu that is open.
LRESULT answerComponentPlace(TWinControl& self, ComponentPlace& place)
{
    TControl* top = &self;
    while (top->Parent())
        top = top->Parent();
    TControl* found = place.name ? showingComponent(*top, place.name) : nullptr;
    // A name that belongs to no showing control is tried as a menu item; 0 tells the asker that no
    // place was found.
    if (!found)
        return place.name && (trackedMenuItemPlace(place.name, place) || openMenuItemPlace(place.name, place)) ? 1 : 0;
    // A windowed control answers with its own window and whole client area, a graphic one with its
    // parent's window and its bounds inside it.
    if (auto* windowed = dynamic_cast<TWinControl*>(found)) {
        place.window = windowed->Handle();
        GetClientRect(place.window, &place.rect);
    } else if (found->Parent()) {
        place.window = found->Parent()->Handle();
        place.rect = found->BoundsRect();
    }
    return place.window ? 1 : 0;
}

// The control whose window is being made: its first messages come before
// WM_NCCREATE carries it.
TWinControl* g_creating = nullptr;

// The class to make the window with, registered once: the library's own, or
// a copy of a system class whose procedure stays the default handler.
const wchar_t* windowClass(const std::wstring& systemClass, WNDPROC procedure, WNDPROC& original)
{
    // Map entries stay where they are when others are added, so the name pointer returned below
    // remains valid for later calls.
    static std::map<std::wstring, std::pair<std::wstring, WNDPROC>> registered;
    auto it = registered.find(systemClass);
    if (it == registered.end()) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        std::wstring name = kWindowClass;
        WNDPROC base = &DefWindowProcW;
        if (systemClass.empty()) {
            wc.style = CS_DBLCLKS;
            wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        } else {
            // Filling wc from the system class also copies its extra window bytes, which the
            // system procedure needs once it becomes the default handler.
            if (!GetClassInfoExW(nullptr, systemClass.c_str(), &wc))
                return nullptr;
            base = wc.lpfnWndProc;
            // The copy gets a name of its own: for a check box, BUTTON gives
            // RemarkonControl.BUTTON.
            name += L"." + systemClass;
            wc.style &= ~CS_GLOBALCLASS;
        }
        wc.lpfnWndProc = procedure;
        wc.hInstance = moduleInstance();
        wc.lpszClassName = name.c_str();
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nullptr;
        it = registered.emplace(systemClass, std::make_pair(name, base)).first;
    }
    original = it->second.second;
    return it->second.first.c_str();
}

// Runs from 0x0200 to 0x0209. The wheel is kept out because it carries screen coordinates and goes
// to mouseWheel instead.
bool isMouseInput(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK && message != WM_MOUSEWHEEL; }

// A double click counts as a press, because it comes in place of the second button-down message.
bool isButtonDown(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
}

bool isButtonUp(UINT message) { return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP; }

bool buttonsHeld(WPARAM keys) { return (keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0; }

} // namespace

// ---- The window

void TWinControl::WindowDeleter::operator()(HWND window) const
{
    // A window that is already gone is left alone.
    if (IsWindow(window))
        DestroyWindow(window);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// Holds the off-screen bitmap of a double-buffered control. Members are initialised in declared
// order, so old must stay below dc and bitmap. The bitmap is made to match the given context,
// since a fresh memory context would yield a monochrome one, and it is selected out again before
// being deleted.
struct TWinControl::PaintBuffer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    int width = 0, height = 0;
    PaintBuffer(HDC like, int w, int h)
        : dc(CreateCompatibleDC(like)), bitmap(CreateCompatibleBitmap(like, w, h)), old(SelectObject(dc, bitmap)),
          width(w), height(h)
    {
    }
    ~PaintBuffer()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    PaintBuffer(const PaintBuffer&) = delete;
    PaintBuffer& operator=(const PaintBuffer&) = delete;
};

TWinControl::~TWinControl()
{
    // A form this one owns has its window owned by this one's, which takes
    // it along when destroyed: the form hears of the end first, while whole.
    ownedHearOfFreeing();
    // The form keeps neither this control nor one inside it as its focused
    // control, nor as the one a focus change under way gives the focus back to.
    const auto forgetFocus = [this] {
        if (containsFocus())
            root()->m_activeControl = nullptr;
        TWinControl* top = root();
        for (const TWinControl* c = top->m_refocus; c; c = c->Parent())
            if (c == this) {
                top->m_refocus = nullptr;
                break;
            }
    };
    forgetFocus();
    // Child controls go with their parent, last first.
    while (!m_controls.empty())
        destroy(m_controls.back());
    // If the window still stands, the messages sent while it dies reach TWinControl's own
    // handlers, as the derived part of the object is already destroyed.
    DestroyHandle();
    // A focused child that went handed the focus up to this control.
    forgetFocus();
    if (m_brush)
        DeleteObject(m_brush);
}

TWinControl* TWinControl::fromHandle(HWND window)
{
    // Null means the window is not one of these controls. The property holds a TWinControl
    // pointer, so it must be read back as exactly that type.
    return window ? static_cast<TWinControl*>(GetPropW(window, kControlProperty)) : nullptr;
}

// Makes the window on first use, parents before children, and answers null when that fails. Calls
// made while the window is being created get the handle that windowProc has already stored.
HWND TWinControl::Handle()
{
    if (m_handle)
        return m_handle;
    if (Parent()) {
        // Making the parent's window runs createChildHandles, which may already have come back to
        // this control; without the second test it would get two windows. A parent that had its
        // window before makes nothing, and the code goes on.
        Parent()->Handle(); // makes this one too
        if (m_handle)
            return m_handle;
    }
    TCreateParams params;
    params.caption = TControl::Text();
    params.x = Left();
    params.y = Top();
    params.width = Width();
    params.height = Height();
    CreateParams(params);
    const wchar_t* className = windowClass(params.winClassName, &TWinControl::windowProc, m_defWndProc);
    if (!className)
        return nullptr;
    m_systemClass = !params.winClassName.empty();
    // Creating one window can run code that creates another, so the outer control is put back
    // afterwards. This also clears g_creating if no message ever claimed it.
    TWinControl* const outer = g_creating;
    g_creating = this;
    HWND window = CreateWindowExW(params.exStyle, className, params.caption.c_str(), params.style, params.x,
                                  params.y, params.width, params.height, params.wndParent, nullptr,
                                  moduleInstance(), this);
    g_creating = outer;
    if (!window)
        return nullptr;
    m_handle = window;
    // Ownership starts only after creation has succeeded. A window that fails midway clears
    // m_handle through WM_NCDESTROY.
    m_window.reset(window);
    if (m_systemClass)
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), FALSE);
    createChildHandles();
    Realign();
    return m_handle;
}

void TWinControl::createChildHandles()
{
    // Works on a copy, because making a window runs control code that may change the list.
    const std::vector<TControl*> children = m_controls;
    for (TControl* child : children)
        if (auto* w = dynamic_cast<TWinControl*>(child))
            w->Handle();
}

void TWinControl::DestroyHandle()
{
    m_destroyingHandle = true;
    m_window.reset(); // WM_NCDESTROY clears m_handle, here and in the children
    m_destroyingHandle = false;
    m_handle = nullptr;
}

// Rebuilds the window so that settings read only by CreateParams take effect. Without a window
// there is nothing to do, as the next Handle call reads them anyway.
void TWinControl::RecreateWnd()
{
    if (!m_handle)
        return;
    // The system focus, not the form's record: a control whose exit is
    // running is still the form's active one, while the focus is elsewhere.
    const HWND focus = GetFocus();
    const bool hadFocus = focus && (focus == m_handle || IsChild(m_handle, focus));
    // Destroying the window takes the child windows along; Handle makes them again. The old focus
    // handle is dead by then, so the focus is given back through the form's active control.
    DestroyHandle();
    Handle();
    if (hadFocus)
        if (TWinControl* active = root()->m_activeControl; active && active->m_handle)
            ::SetFocus(active->m_handle);
}

// Sets the style outright, so an override calls this first and then changes bits, as the check box
// does. With neither a Parent nor a ParentWindow the window is top level.
void TWinControl::CreateParams(TCreateParams& params)
{
    params.style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (Visible())
        params.style |= WS_VISIBLE;
    if (!Enabled())
        params.style |= WS_DISABLED;
    if (Parent()) {
        params.style |= WS_CHILD;
        params.wndParent = Parent()->Handle();
    } else if (ParentWindow) {
        params.style |= WS_CHILD;
        params.wndParent = ParentWindow;
    }
}

std::wstring TWinControl::Text() const
{
    if (!m_handle)
        return TControl::Text();
    // GetWindowTextW also writes a closing null, so "abc" needs room for 4 and is cut back to the
    // 3 characters copied. The reported length may be too large, which is why the copied count
    // decides.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(m_handle)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(m_handle, text.data(), static_cast<int>(text.size()))));
    return text;
}

void TWinControl::setBounds(int left, int top, int width, int height)
{
    const RECT fresh{left, top, left + width, top + height};
    if (EqualRect(&fresh, &m_bounds))
        return;
    // Stored before the window moves; WM_MOVE and WM_SIZE then write back the place the window
    // really got. WM_SIZE also realigns the children, so Realign is called directly only when
    // there is no window.
    m_bounds = fresh;
    if (m_handle)
        SetWindowPos(m_handle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    else
        Realign();
    RequestAlign();
}

void TWinControl::setVisible(bool visible)
{
    if (visible == Visible())
        return;
    // Hidden while the focus is already leaving it (from its own exit), the
    // control lets the focus go where it was going.
    if (!visible && containsFocus() && !root()->m_exiting)
        moveFocusToParent();
    TControl::setVisible(visible);
    // A control without a parent gets its window on first showing. The visible flag is already
    // set, so CreateParams includes WS_VISIBLE.
    if (!m_handle && visible && !Parent())
        Handle();
    // Children are shown without activation, while a top-level window may come to the front.
    if (m_handle)
        ShowWindow(m_handle, !visible ? SW_HIDE : (Parent() || ParentWindow) ? SW_SHOWNA : SW_SHOW);
}

void TWinControl::setEnabled(bool enabled)
{
    if (enabled == Enabled())
        return;
    // The focus moves up first, because a disabled window takes no keyboard input.
    if (!enabled && containsFocus())
        moveFocusToParent();
    TControl::setEnabled(enabled);
    if (m_handle)
        EnableWindow(m_handle, enabled);
}

RECT TWinControl::ClientRect() const
{
    RECT r{0, 0, 0, 0};
    if (m_handle) {
        GetClientRect(m_handle, &r);
        return r;
    }
    // Without a window the size is worked out from the bounds: a width of 100 with a border of 2
    // gives 96, and the result never drops below 0.
    r.right = std::max(0, Width() - 2 * nonClientBorder());
    r.bottom = std::max(0, Height() - 2 * nonClientBorder());
    return r;
}

void TWinControl::invalidate()
{
    if (m_handle)
        InvalidateRect(m_handle, nullptr, TRUE);
}

void TWinControl::Repaint()
{
    // RDW_UPDATENOW paints this window and its children before the call returns, whereas
    // invalidate waits for the next WM_PAINT.
    if (m_handle)
        RedrawWindow(m_handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TWinControl::setBorderWidth(int width)
{
    width = std::max(0, width);
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    if (m_handle) {
        // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again; without it the client area
        // would keep the old border until the next resize.
        SetWindowPos(m_handle, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawWindow(m_handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
    }
    Realign();
}

// ---- Messages

LRESULT CALLBACK TWinControl::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A new window has no property at its first message, so it is claimed for the control in
    // g_creating. That pointer is cleared at once, so a window made by a handler is not taken for
    // the same control.
    TWinControl* self = fromHandle(window);
    if (!self && g_creating) {
        self = g_creating;
        g_creating = nullptr;
        SetPropW(window, kControlProperty, self);
        self->m_handle = window;
    }
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // When the system destroys this window along with its parent, m_window still holds the handle;
    // releasing it keeps the deleter off a dead window.
    if (message == WM_NCDESTROY) {
        // The link dies with the window; nothing reaches the control after it.
        RemovePropW(window, kControlProperty);
        (void)self->m_window.release();
        self->m_handle = nullptr;
        return CallWindowProcW(self->m_defWndProc ? self->m_defWndProc : &DefWindowProcW, window, message, wParam,
                               lParam);
    }
    // LParam is used as a plain pointer, so the asker must be in this process.
    if (message == componentPlaceMessage() && lParam)
        return answerComponentPlace(*self, *reinterpret_cast<ComponentPlace*>(lParam));
    TMessage m{message, wParam, lParam, 0};
    try {
        self->WndProc(m);
    } catch (...) {
        // An exception must not travel through the system code that called this procedure.
        handleException(L"window procedure");
        return 0;
    }
    return m.Result;
}

// The focused control hears of a press on any other control first.
static void tellFocusedOfPress(TControl* pressed)
{
    TWinControl* focused = nullptr;
    // The focus may sit in a window inside a control, such as a combo box's edit field, so the
    // walk goes up to the nearest control.
    for (HWND w = GetFocus(); w && !focused; w = GetParent(w))
        focused = TWinControl::fromHandle(w);
    if (focused && focused != pressed)
        focused->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(pressed));
}

void TWinControl::WndProc(TMessage& message)
{
    if (isButtonDown(message.Msg) && m_handle)
        tellFocusedOfPress(this);
    if (isMouseInput(message.Msg) && m_handle && routeMouse(message))
        return;
    TControl::WndProc(message);
}

void TWinControl::DefaultHandler(TMessage& message)
{
    // The CM_ and CN_ numbers are the library's own and stay away from the system's procedure,
    // which could read them as something else.
    if (!m_handle || (message.Msg >= CM_BASE && message.Msg < CN_BASE + 0x400))
        return;
    message.Result = CallWindowProcW(m_defWndProc ? m_defWndProc : &DefWindowProcW, m_handle, message.Msg,
                                     message.WParam, message.LParam);
}

void TWinControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCCALCSIZE:
        DefaultHandler(message);
        if (const int border = nonClientBorder(); border > 0) {
            RECT* r = message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                                     : reinterpret_cast<RECT*>(message.LParam);
            // The border is cut from what the system left as client area. A width of 3 with a
            // border of 2 runs from 2 to 1, and the lines below raise the right edge to 2, making
            // it empty rather than negative.
            InflateRect(r, -border, -border);
            r->right = std::max(r->left, r->right);
            r->bottom = std::max(r->top, r->bottom);
        }
        return;
    case WM_NCPAINT:
        DefaultHandler(message);
        if (nonClientBorder() > 0) {
            HDC dc = GetWindowDC(m_handle);
            paintBorder(dc);
            ReleaseDC(m_handle, dc);
        }
        return;
    case WM_PRINT:
        DefaultHandler(message);
        if ((message.LParam & PRF_NONCLIENT) && nonClientBorder() > 0)
            paintBorder(reinterpret_cast<HDC>(message.WParam));
        if ((message.LParam & PRF_NONCLIENT) && m_systemClass)
            printSystemEdges(reinterpret_cast<HDC>(message.WParam));
        return;
    case WM_ERASEBKGND:
        if (m_systemClass)
            return DefaultHandler(message);
        message.Result = 1;
        // paintHandler passes the buffer in both parameters, which marks an erase to carry out.
        // The system's own erase does not match and is skipped, so the screen does not flash the
        // background before the finished picture.
        if (DoubleBuffered && message.WParam != static_cast<WPARAM>(message.LParam))
            return; // the buffered paint erases
        {
            RECT r = ClientRect();
            HBRUSH brush = CreateSolidBrush(colorToRgb(Color()));
            FillRect(reinterpret_cast<HDC>(message.WParam), &r, brush);
            DeleteObject(brush);
        }
        return;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintHandler(message);
    case WM_MOVE:
    case WM_SIZE: {
        RECT r{};
        GetWindowRect(m_handle, &r);
        // A child's bounds are kept in its parent's coordinates, a top-level window's in screen
        // coordinates. GA_PARENT gives the desktop for the latter, hence the style test.
        if (HWND parent = GetAncestor(m_handle, GA_PARENT);
            parent && (GetWindowLongW(m_handle, GWL_STYLE) & WS_CHILD))
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        m_bounds = r;
        if (message.Msg == WM_SIZE)
            Realign();
        return DefaultHandler(message);
    }
    case WM_SHOWWINDOW:
        // LParam is 0 when ShowWindow caused the message. Other causes, such as a minimised owner,
        // leave the control's own visible state unchanged.
        if (message.LParam == 0 && !Parent())
            m_visible = message.WParam != 0;
        return DefaultHandler(message);
    case WM_SETFOCUS:
        DefaultHandler(message);
        root()->focusChanged(this);
        return;
    case WM_MOUSELEAVE:
        // Only this control or a graphic child directly in it is told. If the mouse has already
        // been recorded over another window's control, that record must stand.
        if (TControl* c = mouseControl(); c == this || (c && c->Parent() == this && !dynamic_cast<TWinControl*>(c))) {
            setMouseControl(nullptr);
            c->Perform(CM_MOUSELEAVE);
        }
        return DefaultHandler(message);
    case WM_CAPTURECHANGED:
        m_captureControl = nullptr;
        return DefaultHandler(message);
    case WM_MOUSEWHEEL:
        return mouseWheel(message);
    case WM_SETCURSOR:
        if (!setCursorMessage(message))
            DefaultHandler(message);
        return;
    case WM_CONTEXTMENU: {
        TControl* start = this;
        const POINT at{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
        // Both coordinates are -1 when the menu was asked for by keyboard; the control itself then
        // answers. Otherwise a graphic child under the mouse gets the first say.
        if (at.x != -1 || at.y != -1)
            if (TControl* graphic = ControlAtPos(ScreenToClient(at)))
                start = graphic;
        if (!start->showPopupMenu(message))
            DefaultHandler(message);
        return;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (!reflect(message))
            DefaultHandler(message);
        return;
    case CM_FONTCHANGED:
        if (m_systemClass && m_handle)
            SendMessageW(m_handle, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), TRUE);
        return TControl::Dispatch(message);
    case CM_ENTER:
        return DoEnter();
    case CM_EXIT:
        return DoExit();
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return keyDownMessage(message);
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return keyUpMessage(message);
    case WM_CHAR:
        return charMessage(message);
    default:
        if (message.Msg >= CN_CTLCOLORMSGBOX && message.Msg <= CN_CTLCOLORSTATIC)
            return ctlColor(message);
        TControl::Dispatch(message);
    }
}

// The sunken edge or the plain border of a system control, which not every
// display driver prints with the window's non-client area.
void TWinControl::printSystemEdges(HDC dc)
{
    RECT r{};
    GetWindowRect(m_handle, &r);
    // A window context has its origin at the window's corner, so a window from 300, 200 to 400,
    // 220 is drawn as 0, 0 to 100, 20.
    OffsetRect(&r, -r.left, -r.top);
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(m_handle, GWL_EXSTYLE));
    if (exStyle & WS_EX_CLIENTEDGE)
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    else if (GetWindowLongW(m_handle, GWL_STYLE) & WS_BORDER)
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// A reflected colour question: the control's own colours.
void TWinControl::ctlColor(TMessage& message)
{
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    SetTextColor(dc, colorToRgb(Font().Color()));
    SetBkColor(dc, colorToRgb(Color()));
    // The system paints with this brush after the message has returned, so it cannot be deleted
    // here. It is kept until the colour changes or the control is destroyed.
    if (!m_brush || m_brushColor != Color()) {
        if (m_brush)
            DeleteObject(m_brush);
        m_brush = CreateSolidBrush(colorToRgb(Color()));
        m_brushColor = Color();
    }
    message.Result = reinterpret_cast<LRESULT>(m_brush);
}

// Hands the messages that a system control sends its parent back to that
// control, as CN_BASE + the message.
bool TWinControl::reflect(TMessage& message)
{
    HWND child = nullptr;
    switch (message.Msg) {
    case WM_NOTIFY:
        child = reinterpret_cast<NMHDR*>(message.LParam)->hwndFrom;
        break;
    case WM_DRAWITEM:
        // For a menu item hwndItem holds a menu, not a window, so the message is not reflected.
        if (auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam); item->CtlType != ODT_MENU)
            child = item->hwndItem;
        break;
    case WM_MEASUREITEM:
        // This structure carries just the control's id, so the window is looked up among the
        // children.
        if (auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam); item->CtlType != ODT_MENU)
            child = GetDlgItem(m_handle, static_cast<int>(item->CtlID));
        break;
    default:
        // LParam is null when the command came from a menu or the scroll from the window's own
        // bar; no target is found and the default handler takes over.
        child = reinterpret_cast<HWND>(message.LParam);
    }
    TWinControl* target = fromHandle(child);
    if (!target || target == this)
        return false;
    // A click on a check box reaches its parent as WM_COMMAND and arrives back here as CN_COMMAND,
    // where TCheckBox::Dispatch reads the new state.
    message.Result = target->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
    return true;
}

// Mouse input over a graphic child goes to that child, in its coordinates,
// and stays with it while a button it took is held.
bool TWinControl::routeMouse(TMessage& message)
{
    // The signed macros matter while the mouse is captured, since it may then be left of or above
    // the window, at negative coordinates.
    const POINT p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    TControl* target = m_captureControl;
    if (!target)
        target = ControlAtPos(p);
    if (message.Msg == WM_MOUSEMOVE || isButtonDown(message.Msg))
        trackMouse(target ? target : this);
    if (!target) {
        // Capture keeps moves and the release coming when a drag leaves the window. The answer is
        // still false, so the control handles the message itself.
        if (isButtonDown(message.Msg) && CaptureMouse && !m_systemClass)
            SetCapture(m_handle);
        else if (isButtonUp(message.Msg) && !buttonsHeld(message.WParam) && GetCapture() == m_handle &&
                 !m_systemClass)
            ReleaseCapture(); // a system control releases its own, after it has seen the button go up
        return false;
    }
    if (isButtonDown(message.Msg) && target->CaptureMouse && m_captureControl != target) {
        // SetCapture comes before the target is recorded, because the WM_CAPTURECHANGED it can
        // cause clears m_captureControl.
        SetCapture(m_handle);
        m_captureControl = target;
    }
    TMessage forwarded = message;
    // For a child at 10, 20 a mouse position of 15, 28 becomes 5, 8.
    forwarded.LParam = MAKELPARAM(p.x - target->Left(), p.y - target->Top());
    // The child's handler may free this control. After the call, no member may be touched until
    // the watch has been asked; message belongs to the caller and can still be written.
    const AliveToken::Watch alive = aliveWatch();
    target->WndProc(forwarded);
    message.Result = forwarded.Result;
    if (!alive)
        return true;
    // The target keeps the mouse until the last button is up: releasing the right one while the
    // left is held changes nothing.
    if (isButtonUp(message.Msg) && !buttonsHeld(message.WParam) && m_captureControl) {
        m_captureControl = nullptr;
        if (GetCapture() == m_handle)
            ReleaseCapture();
    }
    return true;
}

void TWinControl::trackMouse(TControl* target)
{
    TControl* old = mouseControl();
    if (target == old)
        return;
    setMouseControl(target);
    if (old)
        old->Perform(CM_MOUSELEAVE);
    // The leave handler may have changed the record, so the target hears of the mouse only if it
    // is still the current one.
    if (mouseControl() == target)
        target->Perform(CM_MOUSEENTER);
    // TME_LEAVE answers once and then lapses. WM_MOUSELEAVE clears the record, so the next move
    // gets past the early return and asks again.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_handle, 0};
    TrackMouseEvent(&track);
}

// The cursor of the graphic child under the mouse, else this control's;
// false leaves the question to the system (crDefault).
bool TWinControl::setCursorMessage(TMessage& message)
{
    // A child window's cursor question is passed up to its parent first; WParam then names the
    // child, and the parent must not answer with its own cursor.
    if (reinterpret_cast<HWND>(message.WParam) != m_handle || LOWORD(message.LParam) != HTCLIENT)
        return false;
    POINT p{};
    GetCursorPos(&p);
    ::ScreenToClient(m_handle, &p);
    const TControl* graphic = ControlAtPos(p);
    const TCursor cursor = graphic && graphic->Cursor() != crDefault ? graphic->Cursor() : Cursor();
    if (cursor == crDefault)
        return false;
    SetCursor(systemCursor(cursor));
    message.Result = TRUE;
    return true;
}

void TWinControl::mouseWheel(TMessage& message)
{
    // The wheel goes to the form's active control, not the one under the mouse, and climbs through
    // the parents until one answers nonzero.
    TControl* c = root()->m_activeControl;
    if (!c)
        c = this;
    for (; c; c = c->Parent()) {
        if (c->Perform(CM_MOUSEWHEEL, message.WParam, message.LParam)) {
            message.Result = 0;
            return;
        }
    }
}

// ---- Painting

namespace {

struct PaintScope {
    HWND window;
    // Must stay declared above dc: BeginPaint fills ps while dc is initialised, and a later
    // initialisation of ps would wipe that out.
    PAINTSTRUCT ps{};
    HDC dc;
    // A given context leaves window null, so EndPaint is called only for a BeginPaint made here.
    PaintScope(HWND w, HDC given) : window(given ? nullptr : w), dc(given ? given : BeginPaint(w, &ps)) {}
    ~PaintScope()
    {
        if (window)
            EndPaint(window, &ps);
    }
};

struct MemoryDc {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    MemoryDc(HDC like, int width, int height)
        : dc(CreateCompatibleDC(like)), bitmap(CreateCompatibleBitmap(like, std::max(1, width), std::max(1, height))),
          old(SelectObject(dc, bitmap))
    {
    }
    ~MemoryDc()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

} // namespace

void TWinControl::paintHandler(TMessage& message)
{
    const bool hasGraphic = std::any_of(m_controls.begin(), m_controls.end(),
                                        [](TControl* c) { return !dynamic_cast<TWinControl*>(c); });
    HDC given = reinterpret_cast<HDC>(message.WParam);
    // Passing the context twice gets the erase past the double-buffering test in Dispatch.
    if (message.Msg == WM_PRINTCLIENT && (message.LParam & PRF_ERASEBKGND))
        Perform(WM_ERASEBKGND, message.WParam, message.WParam);
    if (m_systemClass && given)
        return printSystemWindow(message, hasGraphic);
    // Without graphic children the system's procedure does the whole paint, including its own
    // BeginPaint. With them, this control opens the context so that they can be drawn on top.
    if (m_systemClass && !hasGraphic)
        return DefaultHandler(message);
    PaintScope scope(m_handle, given);
    if (DoubleBuffered && !given) {
        // Making the buffer costs more than most paints into it.
        const RECT r = ClientRect();
        const int w = std::max<int>(1, r.right), h = std::max<int>(1, r.bottom);
        if (!m_paintBuffer || m_paintBuffer->width != w || m_paintBuffer->height != h) {
            m_paintBuffer.reset();
            m_paintBuffer = std::make_unique<PaintBuffer>(scope.dc, w, h);
        }
        const HDC buffer = m_paintBuffer->dc;
        // The buffer lives on between paints, so clipping or fonts left by one paint must not
        // reach the next.
        const int saved = SaveDC(buffer);
        // Background, the control's own content and graphic children go into the buffer in that
        // order, and the screen sees only the finished copy.
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(buffer), reinterpret_cast<LPARAM>(buffer));
        PaintWindow(buffer);
        PaintControls(buffer);
        RestoreDC(buffer, saved);
        BitBlt(scope.dc, 0, 0, r.right, r.bottom, buffer, 0, 0, SRCCOPY);
        return;
    }
    PaintWindow(scope.dc);
    PaintControls(scope.dc);
}

// A system control paints a given context as if its origin were the
// window's own (its clipping ignores the context's origin), so it paints
// into a buffer that starts as what lies there already.
void TWinControl::printSystemWindow(TMessage& message, bool withGraphic)
{
    HDC target = reinterpret_cast<HDC>(message.WParam);
    const RECT r = ClientRect();
    MemoryDc buffer(target, r.right, r.bottom);
    BitBlt(buffer.dc, 0, 0, r.right, r.bottom, target, 0, 0, SRCCOPY);
    TMessage inner = message;
    inner.WParam = reinterpret_cast<WPARAM>(buffer.dc);
    // A system control may leave its own clipping in the context (a memo
    // clips to its text's rectangle), which would hide the graphic children.
    const int saved = SaveDC(buffer.dc);
    DefaultHandler(inner);
    RestoreDC(buffer.dc, saved);
    if (withGraphic)
        PaintControls(buffer.dc);
    BitBlt(target, 0, 0, r.right, r.bottom, buffer.dc, 0, 0, SRCCOPY);
    message.Result = inner.Result;
}

void TWinControl::PaintWindow(HDC dc)
{
    // A control of the library's own class has nothing to paint here; TCustomControl overrides
    // this to run Paint.
    if (!m_systemClass)
        return;
    TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    const int saved = SaveDC(dc);
    DefaultHandler(paint);
    RestoreDC(dc, saved);
}

void TWinControl::PaintControls(HDC dc)
{
    // Copied because a child's paint code may change the list.
    const std::vector<TControl*> children = m_controls;
    for (TControl* child : children) {
        if (dynamic_cast<TWinControl*>(child) || !child->Visible())
            continue;
        const RECT r = child->BoundsRect();
        const int saved = SaveDC(dc);
        // Clipping comes before the origin moves, as both work in the context's current
        // coordinates. For a child at 10, 20 the other order would clip from 20, 40. A child
        // wholly outside the clip is not painted.
        if (IntersectClipRect(dc, r.left, r.top, r.right, r.bottom) != NULLREGION) {
            OffsetViewportOrgEx(dc, r.left, r.top, nullptr);
            child->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc));
        }
        RestoreDC(dc, saved);
    }
}

void TWinControl::paintBorder(HDC dc)
{
    RECT window{};
    GetWindowRect(m_handle, &window);
    RECT outer{0, 0, window.right - window.left, window.bottom - window.top};
    RECT inner = outer;
    InflateRect(&inner, -nonClientBorder(), -nonClientBorder());
    const int saved = SaveDC(dc);
    // Cutting out the inside leaves just the frame for the fill: a 100 by 50 window with a border
    // of 2 keeps 2, 2 to 98, 48 untouched.
    ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    HBRUSH brush = CreateSolidBrush(colorToRgb(Color()));
    FillRect(dc, &outer, brush);
    DeleteObject(brush);
    RestoreDC(dc, saved);
}

// ---- TCustomControl

void TCustomControl::PaintWindow(HDC dc)
{
    // The canvas only borrows the context for the length of Paint. Its former handle is put back
    // on an exception too, so it never keeps a context that the caller is about to release.
    const HDC saved = m_canvas.Handle();
    m_canvas.setHandle(dc);
    try {
        Paint();
    } catch (...) {
        m_canvas.setHandle(saved);
        throw;
    }
    m_canvas.setHandle(saved);
}

} // namespace vcl
