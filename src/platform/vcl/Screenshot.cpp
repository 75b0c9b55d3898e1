/*
 * Renders a window into a memory bitmap by asking windows to print themselves, then encodes the
 * pixels as PNG and writes them to disk. captureToPng drives it: for the window and then for its
 * owned popups it paints a substitute frame and lets printWindow paint over it, going down into
 * the children. Rectangles start out in screen coordinates and become bitmap coordinates by
 * subtracting `origin`, the captured window's rectangle. The device context is the state the
 * painting steps share, so printWindow puts back the clip and origin it changes.
 */
#include "platform/vcl/Screenshot.h"

#include "platform/Replacing_file.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"

#include <gdiplus.h>

#include <cstdio>
#include <vector>

namespace vcl {

namespace {

// GDI+ for the encoding, whether or not someone else runs it.
class GdiplusScope {
public:
    GdiplusScope()
    {
        Gdiplus::GdiplusStartupInput input;
        // A failed start leaves the token at 0, which running() and the destructor test, so
        // shutdown only follows a successful start.
        if (Gdiplus::GdiplusStartup(&m_token, &input, nullptr) != Gdiplus::Ok)
            m_token = 0;
    }
    ~GdiplusScope()
    {
        if (m_token)
            Gdiplus::GdiplusShutdown(m_token);
    }
    bool running() const { return m_token != 0; }

private:
    ULONG_PTR m_token = 0;
};

// Prints one window at its place; `visible` is the part of the picture its
// ancestors leave it.
void printWindow(HDC dc, HWND window, const RECT& origin, const RECT& visible)
{
    RECT r;
    GetWindowRect(window, &r);
    // With no overlap nothing of the window can show, nor of its children, so the whole subtree is
    // skipped.
    RECT clip;
    if (!IntersectRect(&clip, &r, &visible))
        return;
    const int saved = SaveDC(dc);
    // The clip is given in the coordinates in force at the call, so it must be set before the
    // viewport origin moves. With `origin` at (100, 50) and a child at (130, 90), the child's own
    // (0, 0) then lands on (30, 40).
    IntersectClipRect(dc, clip.left - origin.left, clip.top - origin.top, clip.right - origin.left,
                      clip.bottom - origin.top);
    SetViewportOrgEx(dc, r.left - origin.left, r.top - origin.top, nullptr);
    SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT);
    RestoreDC(dc, saved);

    // The client area at its own origin: not every system's WM_PRINT moves
    // it past the frame and caption.
    RECT client;
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT inner;
    if (!IntersectRect(&inner, &client, &clip))
        return;
    const int savedClient = SaveDC(dc);
    IntersectClipRect(dc, inner.left - origin.left, inner.top - origin.top, inner.right - origin.left,
                      inner.bottom - origin.top);
    SetViewportOrgEx(dc, client.left - origin.left, client.top - origin.top, nullptr);
    // PRF_CHILDREN is left out because the recursion below prints the children, each clipped to
    // `inner`.
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    RestoreDC(dc, savedClient);

    // Children inside the client area, the bottom one first.
    for (HWND child = GetWindow(GetWindow(window, GW_CHILD), GW_HWNDLAST); child; child = GetWindow(child, GW_HWNDPREV))
        if (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)
            printWindow(dc, child, origin, inner);
}

BOOL CALLBACK collectWindow(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// Visible top-level windows owned by the window or by one they own, bottom first.
std::vector<HWND> ownedPopups(HWND owner)
{
    std::vector<HWND> all;
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&all));
    std::vector<HWND> popups;
    // EnumWindows delivers the topmost window first, so walking backwards gives the painting
    // order.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!IsWindowVisible(*it))
            continue;
        // Starts at the candidate's owner, so the captured window itself is not listed.
        for (HWND o = GetWindow(*it, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
            if (o == owner) {
                popups.push_back(*it);
                break;
            }
    }
    return popups;
}

// A plain frame and caption under the window, for display drivers that
// print no non-client area; a driver that does paints over it.
void paintFrame(HDC dc, HWND window, const RECT& origin)
{
    RECT client;
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -origin.left, -origin.top);
    RECT all;
    GetWindowRect(window, &all);
    OffsetRect(&all, -origin.left, -origin.top);
    fillOpaque(dc, all, GetSysColor(COLOR_ACTIVEBORDER));
    // A gap of 4 pixels or less holds no caption; one of 26 gives a bar 22 high.
    if (client.top - all.top <= 4)
        return;
    RECT caption{client.left, all.top + 2, client.right, client.top - 2};
    fillOpaque(dc, caption, GetSysColor(COLOR_ACTIVECAPTION));
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    SetBkMode(dc, TRANSPARENT);
    caption.left += 6;
    DrawTextW(dc, title, -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The font must leave the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
}

bool writeFile(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    ReplacingFile file(path);
    FILE* out = _wfopen(file.temporaryPath().c_str(), L"wb");
    if (!out)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Closing flushes the buffered bytes, so its failure counts as a failed write. It also comes
    // first in the test, so the file is closed on either path.
    if (fclose(out) != 0 || !written) {
        file.discard();
        return false;
    }
    return file.commit();
}

} // namespace

bool captureToPng(HWND window, const std::wstring& path)
{
    if (!IsWindow(window))
        return false;
    RECT origin;
    GetWindowRect(window, &origin);
    const int width = origin.right - origin.left, height = origin.bottom - origin.top;
    TBitmap picture(width, height);
    if (picture.Empty())
        return false;
    HDC dc = picture.Canvas().Handle();
    paintFrame(dc, window, origin);
    printWindow(dc, window, origin, origin);
    // Popups are clipped to the captured window's rectangle; what hangs outside it is not in the
    // picture.
    for (HWND popup : ownedPopups(window)) {
        paintFrame(dc, popup, origin);
        printWindow(dc, popup, origin, origin);
    }
    // GDI may batch drawing calls, and the pixels are read straight from memory below.
    GdiFlush();

    GdiplusScope gdiplus;
    if (!gdiplus.running())
        return false;
    const auto png = png::PngImage::fromTopDownPixels(picture.ScanLine(0), width, height);
    return png && writeFile(path, png->bytes());
}

} // namespace vcl
