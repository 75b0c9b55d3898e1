/*
 * Lays out the plugin's buttons as owner-drawn child windows of a parent and turns their clicks
 * into host::click calls. create() makes one window for each button of a group and records it in
 * g_placed, which ties a window handle to a button id. The parent's window procedure passes its
 * command and draw messages to onCommand() and onDrawItem(), which find the button through that
 * list and read its current data from host::state(). After a command, refresh() compares the list
 * with the host's state and repaints what differs. Pictures are loaded on first use and kept until
 * destroy(), which has to run while GDI+ is still up.
 */
#include "Ribbon.h"

#include "Host.h"

#include <gdiplus.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ribbon {

namespace {

constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 86;
constexpr int kArrowStrip = 14;
constexpr int kCaptionHeight = 18;
constexpr int kGap = 4;
// Control ids count up from here in order of creation; clicks and drawing are matched by window
// handle, not by this id.
constexpr UINT_PTR kFirstControl = 0x4000;

// One button window with the text and enabled state it last showed; refresh() compares these
// copies with the host's button to see whether a repaint is due.
struct Placed {
    HWND window;
    int32_t id;
    std::wstring text;
    bool enabled;
};

std::vector<Placed> g_placed;
std::vector<HWND> g_captions;
// Keyed by path. A null entry records a file that could not be loaded, so it is not tried again at
// each repaint.
std::map<std::wstring, std::unique_ptr<Gdiplus::Bitmap>> g_images;
// Destroying a menu does not delete the bitmaps set on its items, so they are kept here for
// destroy() to delete.
std::vector<HBITMAP> g_menuBitmaps;

// The returned pointer belongs to g_images and holds until destroy(). An empty path or a file GDI+
// cannot load gives null, which callers take as "draw no picture".
Gdiplus::Bitmap* image(const std::wstring& path)
{
    if (path.empty())
        return nullptr;
    auto it = g_images.find(path);
    if (it == g_images.end()) {
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(path.c_str());
        if (bitmap->GetLastStatus() != Gdiplus::Ok)
            bitmap.reset();
        it = g_images.emplace(path, std::move(bitmap)).first;
    }
    return it->second.get();
}

bool hasMenu(const host::Button& b) { return !b.children.empty(); }

// A 32-bit bitmap with alpha for a menu entry, or null.
HBITMAP menuBitmap(const std::wstring& path)
{
    Gdiplus::Bitmap* source = image(path);
    if (!source)
        return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 16;
    // A negative height makes the DIB top-down, so its first row in memory is the top one,
    // matching the positive stride of 16 * 4 = 64 bytes given to the GDI+ bitmap below.
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    // Drawn onto the DIB's own memory: premultiplied, as menus want it.
    Gdiplus::Bitmap target(16, 16, 16 * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits));
    Gdiplus::Graphics g(&target);
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    g.DrawImage(source, 0, 0, 16, 16);
    g_menuBitmaps.push_back(bitmap);
    return bitmap;
}

// Runs the menu modally below the control. Each entry's command id is the child button's own id,
// so the chosen command can go straight to host::click().
void showMenu(HWND parent, HWND control, const host::Button& b)
{
    HMENU menu = CreatePopupMenu();
    for (int32_t child : b.children) {
        if (child == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const host::Button& entry = host::state().buttons[child];
        AppendMenuW(menu, MF_STRING | (entry.enabled ? 0 : MF_GRAYED), static_cast<UINT_PTR>(child),
                    entry.text.c_str());
        if (HBITMAP bitmap = menuBitmap(entry.smallImage)) {
            MENUITEMINFOW item = {};
            item.cbSize = sizeof(item);
            item.fMask = MIIM_BITMAP;
            item.hbmpItem = bitmap;
            SetMenuItemInfoW(menu, static_cast<UINT>(child), FALSE, &item);
        }
    }
    RECT r;
    GetWindowRect(control, &r);
    // With TPM_RETURNCMD the choice comes back as the result instead of as a WM_COMMAND to the
    // parent; 0 means the menu was dismissed, and then nothing is clicked.
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0,
                                      parent, nullptr);
    DestroyMenu(menu);
    if (chosen > 0)
        host::click(chosen);
}

// Paints the whole button from the host's current data: face and frame, picture in rows 6 to 37,
// text from row 42 down, then the arrow and the focus mark. The copies in g_placed are not used
// here.
void drawButton(const DRAWITEMSTRUCT* item, const host::Button& b)
{
    Gdiplus::Graphics g(item->hDC);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const RECT& rc = item->rcItem;
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;

    Gdiplus::SolidBrush face(pressed ? Gdiplus::Color(255, 204, 228, 247) : Gdiplus::Color(255, 250, 250, 250));
    g.FillRectangle(&face, 0, 0, width, height);
    Gdiplus::Pen frame(Gdiplus::Color(255, 190, 190, 190));
    g.DrawRectangle(&frame, 0, 0, width - 1, height - 1);

    if (Gdiplus::Bitmap* picture = image(b.image)) {
        const Gdiplus::Rect target((width - 32) / 2, 6, 32, 32);
        if (b.enabled) {
            // A GDI+ colour matrix multiplies a row vector, so each of the first three rows
            // spreads one source channel equally over red, green and blue. The fourth row scales
            // alpha to 0.45.
            g.DrawImage(picture, target);
        } else {
            // Grey and faint, as a disabled ribbon button looks.
            Gdiplus::ColorMatrix grey = {{{0.3f, 0.3f, 0.3f, 0, 0},
                                          {0.59f, 0.59f, 0.59f, 0, 0},
                                          {0.11f, 0.11f, 0.11f, 0, 0},
                                          {0, 0, 0, 0.45f, 0},
                                          {0, 0, 0, 0, 1}}};
            Gdiplus::ImageAttributes attributes;
            attributes.SetColorMatrix(&grey);
            g.DrawImage(picture, target, 0, 0, static_cast<INT>(picture->GetWidth()),
                        static_cast<INT>(picture->GetHeight()), Gdiplus::UnitPixel, &attributes);
        }
    }

    // The text stops above the arrow strip when there is one: at a height of 86 it ends at 72,
    // otherwise at 84.
    const int textBottom = hasMenu(b) ? height - kArrowStrip : height - 2;
    RECT text = {2, 42, width - 2, textBottom};
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, b.enabled ? RGB(0x20, 0x20, 0x20) : RGB(0xA0, 0xA0, 0xA0));
    HGDIOBJ oldFont = SelectObject(item->hDC, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextW(item->hDC, b.text.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(item->hDC, oldFont);

    if (hasMenu(b)) {
        // For a button of 84 by 86 the centre is (42, 79), giving a triangle with corners (38,
        // 77), (46, 77) and (42, 81).
        const float cx = width / 2.0f;
        const float cy = static_cast<float>(height - kArrowStrip / 2);
        const Gdiplus::PointF arrow[] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
        Gdiplus::SolidBrush ink(b.enabled ? Gdiplus::Color(255, 64, 64, 64) : Gdiplus::Color(255, 170, 170, 170));
        g.FillPolygon(&ink, arrow, 3);
        // Only a drop-down gets the dividing line, since its strip and the rest of its face act
        // differently in onCommand().
        if (b.kind == host::ButtonKind::Dropdown) {
            Gdiplus::Pen divider(Gdiplus::Color(255, 215, 215, 215));
            g.DrawLine(&divider, 4, height - kArrowStrip, width - 5, height - kArrowStrip);
        }
    }
    if (item->itemState & ODS_FOCUS) {
        RECT focus = {3, 3, width - 3, height - 3};
        DrawFocusRect(item->hDC, &focus);
    }
}

// The pointer goes into g_placed, so it holds only until create() or destroy() changes that list.
// Null means the window is not one of the ribbon's buttons.
Placed* placedFor(HWND window)
{
    for (auto& p : g_placed)
        if (p.window == window)
            return &p;
    return nullptr;
}

} // namespace

int create(HWND parent, int x, int y)
{
    const auto& state = host::state();
    int left = x;
    for (size_t g = 0; g < state.groups.size(); ++g) {
        // Buttons name their group by a number counted from 1, so groups[0] takes the buttons
        // whose group is 1.
        const int32_t group = static_cast<int32_t>(g + 1);
        int column = left;
        for (int32_t id : state.buttonOrder) {
            const host::Button& b = state.buttons.at(id);
            if (b.group != group)
                continue;
            const UINT_PTR control = kFirstControl + g_placed.size();
            HWND w = CreateWindowW(L"BUTTON", b.text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                                   column, y, kButtonWidth, kButtonHeight, parent,
                                   reinterpret_cast<HMENU>(control), nullptr, nullptr);
            EnableWindow(w, b.enabled);
            g_placed.push_back({w, id, b.text, b.enabled});
            column += kButtonWidth + kGap;
        }
        // The caption spans its group's buttons without the gap after the last one: two buttons
        // advance the column by 176, and the caption is 172 wide. It is never narrower than one
        // button.
        const int width = std::max(column - left - kGap, kButtonWidth);
        HWND caption = CreateWindowW(L"STATIC", state.groups[g].c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, left,
                                     y + kButtonHeight + 2, width, kCaptionHeight - 2, parent, nullptr, nullptr,
                                     nullptr);
        SendMessageW(caption, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        g_captions.push_back(caption);
        left = column + 3 * kGap;
    }
    return kButtonHeight + kCaptionHeight + 2;
}

bool onCommand(HWND parent, WPARAM wParam, LPARAM lParam)
{
    Placed* p = placedFor(reinterpret_cast<HWND>(lParam));
    if (!p || HIWORD(wParam) != BN_CLICKED)
        return false;
    // This reference and p are used again after host::click() has run plugin code, so a click must
    // not lead to create() or destroy().
    const host::Button& b = host::state().buttons[p->id];
    POINT cursor;
    // BN_CLICKED carries no position, so the mouse is asked for one. In a client area 86 high, the
    // arrow strip starts at y = 72.
    GetCursorPos(&cursor);
    ScreenToClient(p->window, &cursor);
    RECT r;
    GetClientRect(p->window, &r);
    const bool onArrow = cursor.y >= r.bottom - kArrowStrip;
    switch (b.kind) {
    case host::ButtonKind::Sub: // a menu and nothing else
        showMenu(parent, p->window, b);
        break;
    case host::ButtonKind::Sub2: // the button's own click, then its menu
        host::click(p->id);
        refresh();
        // Looked up anew after the click, so the menu shows the children as the plugin's callback
        // left them.
        showMenu(parent, p->window, host::state().buttons[p->id]);
        break;
    default: // a drop-down opens its menu from the arrow strip only
        if (hasMenu(b) && onArrow)
            showMenu(parent, p->window, b);
        else
            host::click(p->id);
        break;
    }
    // A callback may have changed any button, not just the clicked one, so the whole list is
    // compared.
    refresh();
    return true;
}

bool onDrawItem(const DRAWITEMSTRUCT* item)
{
    Placed* p = item ? placedFor(item->hwndItem) : nullptr;
    if (!p)
        return false;
    drawButton(item, host::state().buttons[p->id]);
    return true;
}

// Touches only windows whose text or enabled state differs from the copy, so unchanged buttons do
// not flicker. The window's own caption stays as created, because drawButton() takes the text from
// the host.
void refresh()
{
    for (auto& p : g_placed) {
        const host::Button& b = host::state().buttons[p.id];
        if (b.text == p.text && b.enabled == p.enabled)
            continue;
        p.text = b.text;
        p.enabled = b.enabled;
        EnableWindow(p.window, b.enabled);
        InvalidateRect(p.window, nullptr, TRUE);
    }
}

void destroy()
{
    // GDI+ bitmaps must be gone before GdiplusShutdown. The child windows are not destroyed here;
    // they go with their parent.
    g_images.clear();
    for (HBITMAP bitmap : g_menuBitmaps)
        DeleteObject(bitmap);
    g_menuBitmaps.clear();
    g_placed.clear();
    g_captions.clear();
}

} // namespace ribbon
