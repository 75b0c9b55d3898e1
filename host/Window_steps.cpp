/*
 * Finds this process's windows, sends them posted mouse and keyboard input, reads their texts and
 * grid cells, and writes pictures of them. Named controls are located by sending a form the vcl
 * component place message, which fills in a window and a rectangle; press falls back to searching
 * child windows by text. Posted input is handled only after the step returns and the message loop
 * turns, so modifiers set by pressKey stay in the thread's key table until releaseKeys restores
 * it. Pictures come either from the screen or from each window printing itself, and both ways end
 * in a PNG saved through GDI+.
 */
#include "Window_steps.h"

#include "platform/vcl/Component_place.h"

#include <gdiplus.h>
#include <oleacc.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <vector>

namespace steps {

namespace {

bool ownVisible(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId() && IsWindowVisible(window);
}

// The extra character is room for the terminating null. The final size comes from what was really
// copied, since the text may change between the two calls.
std::wstring textOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], length + 1)));
    return text;
}

// Drops each '&' that has a character after it and keeps that character: "&Save && Close" becomes
// "Save & Close". A lone '&' at the end stays.
std::wstring withoutMarks(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

BOOL CALLBACK collectOwnVisible(HWND window, LPARAM list)
{
    if (ownVisible(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    // TRUE keeps EnumWindows going; FALSE would end the list early.
    return TRUE;
}

// The top-level windows of this process, topmost first.
std::vector<HWND> ownTopLevel()
{
    std::vector<HWND> found;
    EnumWindows(&collectOwnVisible, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Searches depth first in z-order, comparing the whole text. A hidden child is skipped with
// everything inside it.
HWND childWithText(HWND parent, const std::wstring& text)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        if (withoutMarks(textOf(child)) == text)
            return child;
        if (HWND inner = childWithText(child, text))
            return inner;
    }
    return nullptr;
}

// `rect` is in the window's client coordinates, as mouse messages expect. The move comes first, as
// it would from a real mouse, and the button messages follow at the same point.
void postClick(HWND window, const RECT& rect)
{
    POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (wcscmp(className, L"#32768") == 0) // a menu's tracking loop reads screen points
        ClientToScreen(window, &middle);
    const LPARAM at = MAKELPARAM(middle.x, middle.y);
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// The thread's key table as it was before the first hold, valid while g_keysHeld is true.
BYTE g_savedKeys[256];
bool g_keysHeld = false;

// Posted key messages do not change the key state that TranslateMessage and GetKeyState read, so
// the modifiers are marked as down in the table itself, by the high bit of their entry.
void hold(const std::vector<UINT>& keys)
{
    BYTE state[256];
    GetKeyboardState(state);
    // A second hold before releaseKeys must not save a table that already has modifiers down, or
    // they would stay pressed after the release.
    if (!g_keysHeld)
        std::copy(state, state + 256, g_savedKeys);
    for (UINT key : keys)
        state[key] |= 0x80;
    SetKeyboardState(state);
    g_keysHeld = true;
}

// Expects the upper-case name that pressKey makes and gives 0 for an unknown one.
UINT virtualKey(const std::wstring& name)
{
    static const std::map<std::wstring, UINT> named = {
        {L"ENTER", VK_RETURN}, {L"ESC", VK_ESCAPE}, {L"TAB", VK_TAB},     {L"SPACE", VK_SPACE},
        {L"UP", VK_UP},        {L"DOWN", VK_DOWN},  {L"LEFT", VK_LEFT},   {L"RIGHT", VK_RIGHT},
        {L"HOME", VK_HOME},    {L"END", VK_END},    {L"DELETE", VK_DELETE}, {L"INSERT", VK_INSERT},
        {L"BACKSPACE", VK_BACK}, {L"PAGEUP", VK_PRIOR}, {L"PAGEDOWN", VK_NEXT}};
    if (auto it = named.find(name); it != named.end())
        return it->second;
    // Letters A to Z and digits have virtual key codes equal to their character codes. A plain "F"
    // ends here as the letter and does not reach the function keys below.
    if (name.size() == 1 && (iswupper(name[0]) || iswdigit(name[0])))
        return name[0];
    if (name.size() >= 2 && name[0] == L'F') {
        const int n = _wtoi(name.c_str() + 1);
        // "F5" gives VK_F1 + 4; "F13" falls through to 0.
        if (n >= 1 && n <= 12)
            return VK_F1 + static_cast<UINT>(n) - 1;
    }
    return 0;
}

int pngEncoder(CLSID* clsid)
{
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    // `size` is in bytes and covers more than `count` records, because the strings they point to
    // lie in the same buffer. GDI+ must be started before this is called.
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            *clsid = codecs[i].Clsid;
            return 1;
        }
    return 0;
}

// Prints the window and its visible children, bottom of the z-order first,
// into `dc` whose origin is the screen point `origin`, each clipped to what
// its parent leaves it. Each window prints into a bitmap of its own size,
// copied to its place: controls that paint at their own origin stay right.
void printTree(HWND window, HDC dc, POINT origin, const RECT& visible)
{
    RECT r, clip;
    GetWindowRect(window, &r);
    // A window wholly outside the visible part is skipped along with its children.
    if (!IntersectRect(&clip, &r, &visible))
        return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC own = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(own, bitmap);
    // PRF_CHILDREN is left out because the recursion below prints the children itself.
    SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(own), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    // Screen points become bitmap points by subtracting the origin: a window at (100, 50) with
    // origin (80, 40) lands at (20, 10). The source offset skips what the clip cut off at the left
    // and top.
    BitBlt(dc, clip.left - origin.x, clip.top - origin.y, clip.right - clip.left, clip.bottom - clip.top, own,
           clip.left - r.left, clip.top - r.top, SRCCOPY);
    SelectObject(own, old);
    DeleteObject(bitmap);
    DeleteDC(own);
    RECT client, inner;
    GetClientRect(window, &client);
    // Turns the client rectangle into screen coordinates, the system `clip` and the children's
    // rectangles use.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    if (!IntersectRect(&inner, &client, &clip))
        return;
    // From the last sibling backwards the walk goes up the z-order, so upper siblings are painted
    // over lower ones.
    HWND first = GetWindow(window, GW_CHILD);
    for (HWND child = first ? GetWindow(first, GW_HWNDLAST) : nullptr; child; child = GetWindow(child, GW_HWNDPREV))
        if (IsWindowVisible(child))
            printTree(child, dc, origin, inner);
}

// COM on this thread for one step; a thread that has it already keeps it.
struct ComApartment {
    // Success includes S_FALSE, for a thread already in such an apartment, and that too must be
    // balanced by CoUninitialize. When the thread has another apartment model the call fails and
    // nothing is undone.
    ComApartment() : joined(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment()
    {
        if (joined)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    const bool joined;
};

// Owns one COM reference. `p` is filled directly as an out parameter and released once, so copying
// is ruled out.
template <class Interface>
struct ComRef {
    ComRef() = default;
    ~ComRef()
    {
        if (p)
            p->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    Interface* p = nullptr;
};

bool savePng(HBITMAP bitmap, const std::wstring& path)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return false;
    bool saved = false;
    {
        Gdiplus::Bitmap image(bitmap, nullptr);
        CLSID png;
        saved = pngEncoder(&png) && image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return saved;
}

} // namespace

HWND findWindow(const std::wstring& caption)
{
    for (HWND window : ownTopLevel())
        if (textOf(window) == caption)
            return window;
    return nullptr;
}

std::wstring shownCaptions()
{
    std::wstring out;
    for (HWND window : ownTopLevel())
        out += (out.empty() ? L"\"" : L", \"") + textOf(window) + L"\"";
    return out;
}

bool press(HWND window, const std::wstring& name)
{
    if (!window)
        return false;
    vcl::ComponentPlace place;
    place.name = name.c_str();
    // The form answers 1 when it knows the name. SendMessage waits for that answer, so `place` and
    // the text it points to may live on this stack.
    if (SendMessageW(window, vcl::componentPlaceMessage(), 0, reinterpret_cast<LPARAM>(&place)) == 1 &&
        place.window) {
        postClick(place.window, place.rect);
        return true;
    }
    if (HWND child = childWithText(window, name)) {
        // The client rectangle starts at 0, 0, so the middle is in the child's own coordinates.
        RECT rect;
        GetClientRect(child, &rect);
        postClick(child, rect);
        return true;
    }
    return false;
}

bool drag(HWND window, const std::wstring& name, POINT from, POINT to)
{
    if (!window)
        return false;
    vcl::ComponentPlace place;
    place.name = name.c_str();
    if (SendMessageW(window, vcl::componentPlaceMessage(), 0, reinterpret_cast<LPARAM>(&place)) != 1 || !place.window)
        return false;
    // The points count from the control's corner, while the messages go to the window that holds
    // its rectangle: a rectangle left of 10 and a point x of 5 give 15.
    auto at = [&](POINT p) { return MAKELPARAM(place.rect.left + p.x, place.rect.top + p.y); };
    const POINT middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
    PostMessageW(place.window, WM_MOUSEMOVE, 0, at(from));
    PostMessageW(place.window, WM_LBUTTONDOWN, MK_LBUTTON, at(from));
    // MK_LBUTTON marks these moves as made with the button down, which is how a control tells a
    // drag from hovering.
    PostMessageW(place.window, WM_MOUSEMOVE, MK_LBUTTON, at(middle));
    PostMessageW(place.window, WM_MOUSEMOVE, MK_LBUTTON, at(to));
    PostMessageW(place.window, WM_LBUTTONUP, 0, at(to));
    return true;
}

bool typeCharacter(wchar_t c)
{
    // GetFocus sees only windows of the calling thread's message queue. The character is posted as
    // WM_CHAR, so no key messages or modifiers take part.
    HWND focus = GetFocus();
    if (!focus)
        return false;
    PostMessageW(focus, WM_CHAR, c, 1);
    return true;
}

bool pressKey(const std::wstring& key)
{
    std::wstring rest;
    for (wchar_t c : key)
        rest += static_cast<wchar_t>(towupper(c));
    std::vector<UINT> modifiers;
    // Strips one modifier per round: "CTRL+SHIFT+A" leaves "SHIFT+A", then "A". A plus at the very
    // end is not a separator and stays in the key name.
    for (;;) {
        const size_t plus = rest.find(L'+');
        if (plus == std::wstring::npos || plus + 1 == rest.size())
            break;
        const std::wstring modifier = rest.substr(0, plus);
        if (modifier == L"CTRL")
            modifiers.push_back(VK_CONTROL);
        else if (modifier == L"SHIFT")
            modifiers.push_back(VK_SHIFT);
        else if (modifier == L"ALT")
            modifiers.push_back(VK_MENU);
        else
            return false;
        rest.erase(0, plus + 1);
    }
    const UINT vk = virtualKey(rest);
    HWND focus = GetFocus() ? GetFocus() : GetActiveWindow();
    if (!vk || !focus)
        return false;
    // Comes after the checks, so a call that fails leaves no modifier held.
    if (!modifiers.empty())
        hold(modifiers);
    const bool alt = std::find(modifiers.begin(), modifiers.end(), VK_MENU) != modifiers.end();
    // The low bits hold a repeat count of 1, bits 16 to 23 the scan code, and bit 29 says that Alt
    // is down.
    const LPARAM down = 1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16) | (alt ? 1 << 29 : 0);
    PostMessageW(focus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down);
    // Bits 30 and 31 say that the key was down before and is now being released.
    PostMessageW(focus, alt ? WM_SYSKEYUP : WM_KEYUP, vk, down | (3u << 30));
    return true;
}

// Call it only after the posted keys were handled; earlier, a "Ctrl+S" would arrive as a plain S.
// Without a hold before it, the key table is left alone.
void releaseKeys()
{
    if (g_keysHeld)
        SetKeyboardState(g_savedKeys);
    g_keysHeld = false;
}

// Puts a child's text before the texts inside it. The window's own caption is not included, and a
// hidden child hides everything below it.
std::wstring windowTexts(HWND window)
{
    std::wstring out;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        const std::wstring text = textOf(child);
        if (!text.empty())
            out += withoutMarks(text) + L"\n";
        out += windowTexts(child);
    }
    return out;
}

bool gridCells(HWND window, const std::wstring& name, std::wstring& rows)
{
    if (!window)
        return false;
    vcl::ComponentPlace place;
    place.name = name.c_str();
    if (SendMessageW(window, vcl::componentPlaceMessage(), 0, reinterpret_cast<LPARAM>(&place)) != 1 ||
        !place.window || !IsWindowVisible(place.window))
        return false;
    // Declared before the two references, so they are released before COM is left.
    const ComApartment apartment;
    ComRef<IAccessible> grid;
    ComRef<IEnumVARIANT> children;
    if (FAILED(AccessibleObjectFromWindow(place.window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&grid.p))) ||
        !grid.p || FAILED(grid.p->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&children.p))))
        return false;
    // The grid numbers its cells row * 1000 + column + 1.
    constexpr LONG kPerRow = 1000;
    // Cleared only after the checks, so a false result leaves the caller's text as it was.
    rows.clear();
    LONG row = -1;
    children.p->Reset();
    // The limit ends the loop even if the enumeration does not.
    for (int n = 0; n < 100000; ++n) {
        VARIANT child;
        VariantInit(&child);
        ULONG fetched = 0;
        if (children.p->Next(1, &child, &fetched) != S_OK || fetched != 1)
            break;
        // Child id 0 stands for the object itself and is no cell.
        if (child.vt == VT_I4 && child.lVal > 0) {
            // Id 2003 gives 2002 / 1000, so row 2; the next cell, 2004, is in the same row and
            // follows after " | ", while 3001 starts a new line.
            const LONG at = (child.lVal - 1) / kPerRow;
            rows += row < 0 ? L"" : at == row ? L" | " : L"\n";
            row = at;
            BSTR text = nullptr;
            if (SUCCEEDED(grid.p->get_accName(child, &text)) && text)
                rows.append(text, SysStringLen(text));
            SysFreeString(text);
        }
        VariantClear(&child);
    }
    if (!rows.empty())
        rows += L"\n";
    // A grid without cells is still a success, with `rows` empty.
    return true;
}

namespace {

bool captureRect(HWND window, RECT area, const std::wstring& path, bool fromScreen)
{
    const int w = area.right - area.left, h = area.bottom - area.top;
    // Also catches the empty area that captureWithWindowsOver gets for a window wholly off the
    // screen.
    if (w <= 0 || h <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (fromScreen) {
        BitBlt(memory, 0, 0, w, h, screen, area.left, area.top, SRCCOPY);
    } else {
        const RECT all{0, 0, w, h};
        FillRect(memory, &all, GetSysColorBrush(COLOR_APPWORKSPACE)); // where no window is
        const std::vector<HWND> windows = ownTopLevel();
        const POINT origin{area.left, area.top};
        // The list is walked from the bottom up, so printing starts with `window` and goes on with
        // those over it. If `window` is not among the visible top-level windows, only the
        // background is saved.
        bool under = false; // the windows below `window` are hidden by it
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            under = under || *it == window;
            if (under)
                printTree(*it, memory, origin, area);
        }
    }
    // GDI+ must not be given a bitmap that is still selected into a device context.
    SelectObject(memory, old);
    const bool saved = savePng(bitmap, path);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

} // namespace

bool captureArea(HWND window, const std::wstring& path, bool fromScreen)
{
    RECT area;
    if (!IsWindow(window) || !GetWindowRect(window, &area))
        return false;
    return captureRect(window, area, path, fromScreen);
}

bool captureWithWindowsOver(HWND window, const std::wstring& path, bool fromScreen)
{
    RECT area;
    if (!IsWindow(window) || !GetWindowRect(window, &area))
        return false;
    // Windows below the target do not widen the area; the loop ends when it reaches the target.
    for (HWND over : ownTopLevel()) { // topmost first, down to the window
        if (over == window)
            break;
        RECT r;
        if (GetWindowRect(over, &r))
            UnionRect(&area, &area, &r);
    }
    if (fromScreen) { // nothing is seen past the screen's edges
        // The virtual screen spans all monitors, and its left or top is negative when one stands
        // left of or above the primary.
        const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                          GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                          GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        IntersectRect(&area, &area, &screen);
    }
    return captureRect(window, area, path, fromScreen);
}

} // namespace steps
