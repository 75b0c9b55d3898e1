/*
 * Shows the model in a child window and turns mouse input into host state and plugin events. A
 * paint renders the picture into an off-screen bitmap, fires on_draw, then draws the lines, images
 * and labels that host::state() holds after it, and copies the result to the screen at once. Left
 * and right clicks change shared host state, tell the plugin, and then invalidate the window, so
 * their effect becomes visible with the next WM_PAINT. Picking depends on the view rectangle that
 * WM_SIZE stores.
 */
#include "View_window.h"

#include "Host.h"
#include "Ribbon.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

namespace view {

namespace {

const wchar_t kClassName[] = L"VistrelStandInView";

// Owns a GDI object and keeps it selected for one scope. The old object goes back first, because
// GDI does not delete a pen or brush that is still selected. Two of these in one scope are undone
// in reverse order.
class DeviceObject {
public:
    DeviceObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_object(object), m_old(SelectObject(dc, object)) {}
    ~DeviceObject()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_object);
    }
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_object;
    HGDIOBJ m_old;
};

// The rendered picture as a bottom-up DIB: rows padded to four bytes, blue first.
void paintPicture(HDC dc, int width, int height)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    host::renderPicture(width, height, rgb.data());
    // Rounds the row up to a multiple of four: width 5 needs 15 bytes and gets 16, width 4 needs
    // 12 and stays 12.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> dib(stride * height);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const uint8_t* source = &rgb[(static_cast<size_t>(row) * width + x) * 3];
            uint8_t* target = &dib[row * stride + static_cast<size_t>(x) * 3];
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A positive height makes the first row in memory the bottom one, so row 0 of the rendered
    // buffer appears at the lower edge of the view.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, dib.data(), &info, DIB_RGB_COLORS);
}

POINT pointIn(int width, int height, const double model[3])
{
    double x = 0, y = 0;
    host::pictureAt(width, height, model, x, y);
    // The cast drops the fraction, so 12.9 becomes 12.
    return {static_cast<LONG>(x), static_cast<LONG>(y)};
}

// A label: a dot at its anchor and its lines in a box above it (below it
// with the bottom flag), in the label's colour.
void paintLabel(HDC dc, int width, int height, const host::DrawnLabel& label)
{
    const POINT anchor = pointIn(width, height, label.record.anchor.position);
    // The top byte is no part of a COLORREF's colour. 0xFF3366CC becomes 0x3366CC, which GDI reads
    // as red 0xCC, green 0x66, blue 0x33.
    const COLORREF colour = static_cast<COLORREF>(label.record.colour) & 0xFFFFFF;
    std::wstring text = label.line1;
    // The line break goes in only between two texts, so a label with just its second line gets no
    // blank first line.
    if (!label.line2.empty())
        text += (text.empty() ? L"" : L"\n") + label.line2;
    RECT box = {0, 0, 0, 0};
    // Only measures with the font selected in dc. The box starts at 0, 0, so its right and bottom
    // are the text's width and height.
    DrawTextW(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_NOPREFIX);
    const LONG boxWidth = box.right + 8, boxHeight = box.bottom + 6;
    // With the anchor at y 100 and text 26 high, boxHeight is 32: the box spans 60 to 92 above the
    // anchor, or 108 to 140 below it.
    const LONG top = label.record.bottom ? anchor.y + 8 : anchor.y - 8 - boxHeight;
    box = {anchor.x - boxWidth / 2, top, anchor.x - boxWidth / 2 + boxWidth, top + boxHeight};

    DeviceObject brush(dc, CreateSolidBrush(colour));
    DeviceObject pen(dc, CreatePen(PS_SOLID, 1, RGB(0x40, 0x40, 0x40)));
    MoveToEx(dc, anchor.x, anchor.y, nullptr);
    LineTo(dc, anchor.x, label.record.bottom ? box.top : box.bottom);
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    // GDI leaves out the right and bottom edge of the bounds, so -3 and +4 give a dot 7 pixels
    // wide, centred on the anchor.
    Ellipse(dc, anchor.x - 3, anchor.y - 3, anchor.x + 4, anchor.y + 4);
    // The insets of 4 and 3 match the 8 and 6 added to the measured size; change them together or
    // the text is cut off.
    RECT inner = {box.left + 4, box.top + 3, box.right - 4, box.bottom - 3};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0x20, 0x20, 0x20));
    DrawTextW(dc, text.c_str(), -1, &inner, DT_NOPREFIX);
}

void paintLine(HDC dc, int width, int height, const viewer::LineRecord& line)
{
    DeviceObject pen(dc, CreatePen(PS_SOLID, 2, RGB(line.colour[0], line.colour[1], line.colour[2])));
    const POINT start = pointIn(width, height, line.start);
    const POINT end = pointIn(width, height, line.end);
    MoveToEx(dc, start.x, start.y, nullptr);
    LineTo(dc, end.x, end.y);
}

// A bitmap stands in the view as a framed square at its location.
void paintImage(HDC dc, int width, int height, const host::DrawnImage& image)
{
    const POINT at = pointIn(width, height, image.record.location);
    // Dotted pens need a width of 1; a wider one of this kind is drawn solid.
    DeviceObject pen(dc, CreatePen(PS_DOT, 1, RGB(0x20, 0x20, 0x80)));
    // Leaves the square unfilled so that the picture shows through.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, at.x - 8, at.y - 8, at.x + 8, at.y + 8);
}

void paint(HWND window)
{
    PAINTSTRUCT ps;
    HDC screen = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    // A view without area has nothing to draw, but BeginPaint must still run: it clears the update
    // region, and without that WM_PAINT would keep coming.
    if (width > 0 && height > 0) {
        // Drawn off-screen, then shown at once.
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(dc, bitmap);
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        paintPicture(dc, width, height);

        auto& state = host::state();
        // Emptied before the event, so that what an earlier draw left behind is not painted again.
        state.drawnLabels.clear();
        state.drawnLines.clear();
        state.drawnImages.clear();
        host::fire("on_draw");
        for (const auto& line : state.drawnLines)
            paintLine(dc, width, height, line);
        for (const auto& image : state.drawnImages)
            paintImage(dc, width, height, image);
        // Labels come last and so cover the lines and images they overlap.
        for (const auto& label : state.drawnLabels)
            paintLabel(dc, width, height, label);

        BitBlt(screen, 0, 0, width, height, dc, 0, 0, SRCCOPY);
        // The bitmap must be out of the device context before it can be deleted.
        SelectObject(dc, oldFont);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    EndPaint(window, &ps);
}

// The number of "invalidate" calls in the host's log when redrawIfAsked last looked.
size_t g_redrawsSeen = 0;

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        auto& rect = host::state().viewRect;
        rect[0] = rect[1] = 0;
        rect[2] = LOWORD(lParam);
        rect[3] = HIWORD(lParam);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    // Claims the background is erased. paint covers the whole client area, so a real erase would
    // only flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_LBUTTONDOWN:
        click(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_RBUTTONUP:
        showContextMenu(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

HWND create(HWND parent, int x, int y, int width, int height)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = viewProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
    wc.lpszClassName = kClassName;
    // The result is not checked: a second call fails because the class exists, and the window is
    // then made from the existing class.
    RegisterClassW(&wc);
    return CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                           nullptr, wc.hInstance, nullptr);
}

void click(HWND window, int x, int y)
{
    auto& state = host::state();
    viewer::PickRecord pick{};
    state.clickPicked = host::pickAt(state.viewRect[2], state.viewRect[3], x, y, pick);
    state.click = pick;
    // A miss deselects everything. This runs before the event, so the plugin's handler already
    // finds the new selection and click in the host's state.
    for (auto& o : state.objects)
        o.selected = state.clickPicked && o.id == pick.objectId;
    host::fire("on_selection_change");
    InvalidateRect(window, nullptr, FALSE);
}

std::vector<int32_t> contextEntries()
{
    auto& state = host::state();
    for (auto& [id, b] : state.buttons)
        b.inContextMenu = false;
    // The log position before the event tells this click's add_context_button calls from earlier
    // ones.
    const size_t before = state.calls.size();
    host::fire("on_context_menu");
    // What this right click added, in the order the plugin added it.
    std::vector<int32_t> ids;
    for (size_t i = before; i < state.calls.size(); ++i) {
        const host::Call& c = state.calls[i];
        if (c.name != "add_context_button")
            continue;
        // The id follows the first comma and blank: arguments starting "3, 17" give 17.
        const int32_t id = std::stoi(c.args.substr(c.args.find(L", ") + 2));
        // An id without a button is skipped, and one added twice keeps its first place.
        // showContextMenu relies on this when it looks up buttons by id.
        if (state.buttons.count(id) && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}

void showContextMenu(HWND window, int x, int y)
{
    const std::vector<int32_t> ids = contextEntries();
    HMENU menu = CreatePopupMenu();
    for (int32_t id : ids) {
        const host::Button& b = host::state().buttons[id];
        AppendMenuW(menu, MF_STRING | (b.enabled ? 0 : MF_GRAYED), static_cast<UINT_PTR>(id), b.text.c_str());
    }
    if (ids.empty())
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, L"(nothing to do here)");
    POINT at = {x, y};
    ClientToScreen(window, &at);
    // TPM_RETURNCMD returns the chosen id instead of sending WM_COMMAND. A menu closed without a
    // choice gives 0, which is also the id of the greyed placeholder.
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, window,
                                      nullptr);
    DestroyMenu(menu);
    if (chosen > 0)
        host::click(chosen);
    ribbon::refresh();
    InvalidateRect(window, nullptr, FALSE);
}

void redrawIfAsked(HWND window)
{
    const size_t redraws = host::callNames({"invalidate"}).size();
    // Several requests since the last call lead to one repaint.
    if (redraws != g_redrawsSeen) {
        g_redrawsSeen = redraws;
        InvalidateRect(window, nullptr, FALSE);
    }
}

} // namespace view
