/*
 * Builds real windows and in-memory pictures, runs them through the screen capture and the image
 * list, and checks single pixels of the result. The capture test goes the whole way: windows
 * filled with flat colours are captured to a PNG in a temporary folder, which is read back and
 * decoded. Each window's colour is unlike its neighbours', so one pixel tells which window was
 * drawn there. The image list test draws onto a white bitmap and reads its rows directly.
 */
#include "Png_fixture.h"
#include "Temp_folder.h"

#include "platform/png/Png_image.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Screenshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Windows that fill themselves with the colour kept in their user data,
// whether painted or printed.
LRESULT CALLBACK solidProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // ETO_OPAQUE with no text fills the rectangle with the background colour, so there is no brush
    // to create and free.
    auto fill = [window](HDC dc) {
        RECT r;
        GetClientRect(window, &r);
        SetBkColor(dc, static_cast<COLORREF>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
    };
    switch (message) {
    // Claims the background is erased, so the colour comes from the paint and print paths alone.
    case WM_ERASEBKGND:
        return 1;
    // A print request brings its own device context in wParam. BeginPaint would ignore it and draw
    // to the screen instead.
    case WM_PRINTCLIENT:
        fill(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        fill(BeginPaint(window, &ps));
        EndPaint(window, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND solidWindow(DWORD style, HWND parent, int x, int y, int w, int h, COLORREF colour)
{
    // A class name can be registered once per process, so the static initialiser does it on the
    // first call only.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = solidProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"RemarkonSolidTestWindow";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    HWND window = CreateWindowExW(0, L"RemarkonSolidTestWindow", L"", style, x, y, w, h, parent, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    // The colour is stored only after creation, so messages handled inside CreateWindowExW still
    // find zero there.
    SetWindowLongPtrW(window, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    return window;
}

// The picture's pixel as COLORREF.
COLORREF pixelAt(const std::vector<uint32_t>& pixels, int width, int x, int y)
{
    const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    // Swaps red and blue: a red pixel 0xFFFF0000 becomes 0x0000FF, and the alpha byte is dropped.
    return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
}

class Screenshot : public GdiplusTest {};

} // namespace

TEST_F(Screenshot, WindowChildrenAndOwnedPopupsAreDrawnAtTheirPlacesBottomFirst)
{
    // Its corner is at (50, 60) on the screen, so a picture position is the screen position minus
    // that.
    HWND top = solidWindow(WS_POPUP | WS_VISIBLE, nullptr, 50, 60, 100, 80, 0x0000FF);
    HWND lower = solidWindow(WS_CHILD | WS_VISIBLE, top, 10, 10, 40, 30, 0x00FF00);
    // Starts at (15, 15) in the picture and would reach x = 75, but its parent ends at x = 50.
    HWND inner = solidWindow(WS_CHILD | WS_VISIBLE, lower, 5, 5, 60, 6, 0xFF0000); // sticks out of its parent
    solidWindow(WS_CHILD, top, 0, 0, 100, 80, 0x00FFFF);                            // hidden
    HWND upper = solidWindow(WS_CHILD | WS_VISIBLE, top, 30, 30, 20, 20, 0xFF00FF);
    // A new child starts below its siblings, so it has to be raised to cover the lower one.
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // For a WS_POPUP window the parent argument names the owner and the position is in screen
    // coordinates. This one lands at (80, 70) in the picture, and only 20 by 10 pixels of it fit.
    HWND popup = solidWindow(WS_POPUP | WS_VISIBLE, top, 50 + 80, 60 + 70, 40, 40, 0x808080);
    HWND stranger = solidWindow(WS_POPUP | WS_VISIBLE, nullptr, 50 + 80, 60 + 0, 20, 20, 0x404040);

    TempFolder folder;
    const std::wstring path = (folder.path() / L"shot.png").wstring();
    ASSERT_TRUE(vcl::captureToPng(top, path));
    std::ifstream in(folder.path() / L"shot.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto png = png::PngImage::fromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width(), 100);
    ASSERT_EQ(png->height(), 80);
    const std::vector<uint32_t> pixels = png->premultipliedPixels();
    const struct {
        int x, y;
        COLORREF colour;
        const char* what;
    } expected[] = {
        {2, 2, 0x0000FF, "the window"},
        {12, 12, 0x00FF00, "a child at its offset"},
        {16, 16, 0xFF0000, "a grandchild inside its parent"},
        {52, 16, 0x0000FF, "a grandchild clipped by its parent"},
        {35, 35, 0xFF00FF, "the upper sibling over the lower"},
        {49, 39, 0xFF00FF, "the upper sibling's last pixel"},
        {85, 75, 0x808080, "an owned popup at its offset"},
        {79, 69, 0x0000FF, "just outside the popup"},
        {85, 5, 0x0000FF, "a window it does not own is left out"},
        {90, 40, 0x0000FF, "a hidden child is left out"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(pixelAt(pixels, 100, e.x, e.y), e.colour) << e.what;
    (void)inner;

    EXPECT_FALSE(vcl::captureToPng(nullptr, path));
    // The popup goes before its owner, because destroying the owner destroys it too and would
    // leave a stale handle.
    for (HWND w : {stranger, popup, top})
        DestroyWindow(w);
}

TEST_F(Screenshot, ImageListBlendsByAlphaAndGreysDisabledImages)
{
    vcl::TImageList images;
    // Colours are already multiplied by alpha: half-opaque full green has 0x80 in both the alpha
    // and the green byte.
    const uint32_t pixels[] = {0xFFFF0000, 0x80008000}; // opaque red; green at half opacity
    EXPECT_EQ(images.addPremultiplied(pixels, 2, 1), 0);
    const std::vector<uint8_t> png = makePng(3, 3, 0xff3366cc);
    EXPECT_EQ(images.addPng(png.data(), png.size()), 1);
    EXPECT_EQ(images.addPng("no picture", 10), -1);
    EXPECT_EQ(images.Count(), 2);

    vcl::TBitmap target(10, 4);
    vcl::TCanvas& canvas = target.Canvas();
    canvas.Brush.setColor(vcl::clWhite);
    canvas.FillRect(RECT{0, 0, 10, 4});
    images.Draw(canvas, 0, 0, 0);
    images.Draw(canvas, 0, 1, 0, false);
    images.Draw(canvas, 4, 0, 1);
    images.Draw(canvas, 8, 0, 5); // out of range: nothing
    const uint32_t* row0 = target.ScanLine(0);
    const uint32_t* row1 = target.ScanLine(1);
    EXPECT_EQ(row0[0] & 0xFFFFFF, 0xFF0000u) << "opaque red";
    const uint32_t half = row0[1] & 0xFFFFFF;
    // Half of the white remains: red is 255 * (255 - 128) / 255 = 127, and green is 128 + 127 =
    // 255.
    EXPECT_NEAR(int(half >> 16 & 0xFF), 127, 2) << "white shows through";
    EXPECT_NEAR(int(half >> 8 & 0xFF), 255, 2);
    EXPECT_EQ(row0[4] & 0xFFFFFF, 0x3366CCu) << "a PNG image";
    for (int x = 0; x < 2; ++x) {
        const uint32_t p = row1[x] & 0xFFFFFF;
        EXPECT_EQ(p >> 16 & 0xFF, p & 0xFF) << "disabled is grey";
        EXPECT_EQ(p >> 8 & 0xFF, p & 0xFF) << "disabled is grey";
        EXPECT_GT(int(p & 0xFF), 120) << "and faint";
    }
    EXPECT_EQ(row0[8] & 0xFFFFFF, 0xFFFFFFu);
}
