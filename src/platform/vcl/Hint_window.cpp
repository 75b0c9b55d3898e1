/*
 * Pops up short texts near the mouse and decides when they come and go. Mouse events reach
 * HintManager, which remembers one anchor control and runs two timers on a message-only window;
 * when the show timer fires, it measures the anchor's Hint, finds an owner window and passes both
 * to a THintWindow, which keeps itself on screen and paints the text. The anchor is a bare
 * pointer, so a dying control must be reported through controlDestroyed().
 */
#include "platform/vcl/Hint_window.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Module_instance.h"
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <map>

namespace vcl {

HintWindowMaker HintWindowClass = &makeHintWindow<THintWindow>;

namespace {

// One registered class per class style the hint windows ask for.
const wchar_t* hintClass(UINT style, WNDPROC procedure)
{
    // Keyed by the style bits, so hints asking for different styles do not share a class. The
    // returned pointer stays good because map nodes do not move and nothing is erased. Style
    // 0x20800 gives the name RemarkonHint.133120.
    static std::map<UINT, std::wstring> classes;
    auto it = classes.find(style);
    if (it != classes.end())
        return it->second.c_str();
    std::wstring name = L"RemarkonHint." + std::to_wstring(style);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = moduleInstance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = name.c_str();
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    return classes.emplace(style, name).first->second.c_str();
}

HFONT hintFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

} // namespace

// ---- THintWindow

THintWindow::~THintWindow() { ReleaseHandle(); }

void THintWindow::ReleaseHandle()
{
    if (m_window) {
        // Cut the link to this object first: messages sent by DestroyWindow then find a null self
        // in windowProc and do not call Paint() on an object that may be half destroyed.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
        m_window = nullptr;
    }
}

RECT THintWindow::CalcHintRect(int maxWidth, const std::wstring& text)
{
    RECT r{0, 0, maxWidth, 0};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, hintFont());
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Room for the one-pixel border on both sides plus the insets of Paint(): 2 + 2 * 2 = 6 across
    // and 2 + 2 * 1 = 4 down. Change these together with the InflateRect there.
    r.right += 6;
    r.bottom += 4;
    return r;
}

void THintWindow::ActivateHint(RECT rect, const std::wstring& text, HWND owner, const RECT* anchor)
{
    m_text = text;
    {
        const RECT work = anchor ? workAreaOf(*anchor) : workAreaFor(rect, owner);
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        // Slides the rectangle without resizing it. With a work area from 0 to 1920, a hint 100
        // wide at 1900 gets min(1900, 1820) = 1820. The max is applied last, so a hint larger than
        // the area keeps its left and top edges in view.
        rect.left = std::max(work.left, std::min(rect.left, work.right - w));
        rect.top = std::max(work.top, std::min(rect.top, work.bottom - h));
        rect.right = rect.left + w;
        rect.bottom = rect.top + h;
    }
    if (m_window && !IsWindow(m_window))
        m_window = nullptr; // went with the window that owned it
    if (!m_window) {
        const wchar_t* cls = hintClass(classStyle(), &THintWindow::windowProc);
        if (!cls)
            return;
        m_window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, cls, L"", windowStyle(),
                                   0, 0, 0, 0, owner, nullptr, moduleInstance(), nullptr);
        if (!m_window)
            return;
        // Set only after creation, so messages sent by CreateWindowExW itself meet a null self and
        // get default handling.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    } else {
        SetWindowLongPtrW(m_window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    }
    SetWindowTextW(m_window, text.c_str());
    SetWindowPos(m_window, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Paint() draws m_text, and a window shown again at the same place and size would not repaint
    // by itself for new text.
    InvalidateRect(m_window, nullptr, TRUE);
}

RECT THintWindow::workAreaFor(const RECT& rect, HWND owner) const
{
    return owner ? workAreaOf(owner) : workAreaAt(POINT{rect.left, rect.top});
}

void THintWindow::Paint(HDC dc)
{
    RECT r{};
    GetClientRect(m_window, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
    HGDIOBJ old = SelectObject(dc, hintFont());
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    SetBkMode(dc, TRANSPARENT);
    InflateRect(&r, -2, -1);
    DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
}

LRESULT CALLBACK THintWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<THintWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    // Paint() fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        if (self) {
            PAINTSTRUCT ps{};
            HDC dc = message == WM_PAINT ? BeginPaint(window, &ps) : reinterpret_cast<HDC>(wParam);
            guardedCallback(L"hint window", [&] { self->Paint(dc); });
            if (message == WM_PAINT)
                EndPaint(window, &ps);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- HintManager

HintManager& HintManager::instance()
{
    static HintManager manager;
    return manager;
}

HWND HintManager::Handle()
{
    if (m_handle)
        return m_handle;
    static const wchar_t kClass[] = L"RemarkonHintManager";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &HintManager::windowProc;
    wc.hInstance = moduleInstance();
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    m_handle = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, moduleInstance(), nullptr);
    return m_handle;
}

LRESULT CALLBACK HintManager::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        guardedCallback(L"hint timer", [wParam] { instance().timer(wParam); });
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void HintManager::mouseEntered(TControl* control)
{
    if (control == m_anchor)
        return;
    hide();
    m_anchor = nullptr;
    if (!control || control->Hint().empty() || !control->hintEnabled())
        return;
    m_anchor = control;
    GetCursorPos(&m_lastMouse);
    SetTimer(Handle(), kShowTimer, kShowPause, nullptr);
}

void HintManager::mouseMoved(TControl* control)
{
    if (control != m_anchor || showing())
        return;
    POINT now{};
    GetCursorPos(&now);
    // Windows also sends mouse moves when the cursor has not moved; counting them would keep
    // putting the hint off.
    if (now.x == m_lastMouse.x && now.y == m_lastMouse.y)
        return;
    m_lastMouse = now;
    SetTimer(Handle(), kShowTimer, kShowPause, nullptr); // restarts the pause
}

void HintManager::mouseLeft(TControl* control)
{
    if (control != m_anchor)
        return;
    hide();
    m_anchor = nullptr;
}

void HintManager::hintChanged(TControl* control)
{
    // Must be read before hide(), which makes showing() false.
    const bool wasShowing = control == m_anchor && showing();
    hide();
    m_anchor = nullptr;
    if (!control || control->Hint().empty() || !control->hintEnabled())
        return;
    m_anchor = control;
    GetCursorPos(&m_lastMouse);
    if (wasShowing)
        show();
    else
        SetTimer(Handle(), kShowTimer, kShowPause, nullptr);
}

void HintManager::pressed()
{
    // Without an anchor mouseMoved() does nothing, so the hint stays away until a control is
    // entered anew or reports a changed Hint.
    hide();
    m_anchor = nullptr;
}

void HintManager::controlDestroyed(TControl* control)
{
    if (control == m_anchor)
        pressed();
}

void HintManager::hide()
{
    // Tests m_handle and not Handle(), which would create the window just to stop timers it cannot
    // have.
    if (m_handle) {
        KillTimer(m_handle, kShowTimer);
        KillTimer(m_handle, kHideTimer);
    }
    if (m_window && m_window->Handle())
        ShowWindow(m_window->Handle(), SW_HIDE);
}

void HintManager::release()
{
    hide();
    m_anchor = nullptr;
    m_window.reset();
    m_maker = nullptr;
    if (m_handle) {
        DestroyWindow(m_handle);
        m_handle = nullptr;
    }
}

void HintManager::timer(UINT_PTR id)
{
    // A Windows timer repeats until killed, and each pause is to end once. A WM_TIMER already
    // queued outlives KillTimer, so the show branch checks the anchor, which may be gone by then.
    KillTimer(Handle(), id);
    if (id == kShowTimer && m_anchor)
        show();
    else if (id == kHideTimer)
        hide();
}

void HintManager::show()
{
    // A changed HintWindowClass is noticed here, by comparing it with the maker of the present
    // window; assigning the new window destroys the old one.
    if (!m_window || m_maker != HintWindowClass) {
        m_window = HintWindowClass();
        m_maker = HintWindowClass;
    }
    if (!m_window)
        return;
    POINT at{};
    GetCursorPos(&at);
    const std::wstring text = m_anchor->Hint();
    RECT r = m_window->CalcHintRect(300, text);
    // Moves the rectangle from the origin to 20 pixels below the cursor: a cursor at (500, 400)
    // puts the top left corner at (500, 420).
    OffsetRect(&r, at.x, at.y + 20);
    // A control without a window handle passes the question up to its parent; if none has a
    // handle, the hint is shown without an owner.
    HWND owner = nullptr;
    for (TControl* c = m_anchor; c && !owner; c = c->Parent())
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->HandleAllocated())
            owner = GetAncestor(w->Handle(), GA_ROOT);
    // The hint stays on the anchor's monitor, even where the cursor's
    // offset would carry it onto the next one.
    const POINT topLeft = m_anchor->ClientToScreen(POINT{0, 0});
    const RECT anchor{topLeft.x, topLeft.y, topLeft.x + m_anchor->Width(), topLeft.y + m_anchor->Height()};
    m_window->ActivateHint(r, text, owner, &anchor);
    SetTimer(Handle(), kHideTimer, kHidePause, nullptr);
}

} // namespace vcl
