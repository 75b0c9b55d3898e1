/*
 * Draws on in-memory bitmaps and reads the pixels back through ScanLine, to check what the canvas
 * really paints after its font, pen and brush change between calls. Drawing colours keep red in
 * the low byte while the bitmap's pixels keep blue there, so a fill with 0x0000FF reads back as
 * 0xFF0000. The test for leaks works on a bare memory context instead and compares counts of live
 * GDI objects.
 */
#include "Gdi_count.h"

#include "platform/vcl/Bitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pixels of a bitmap as text rows, one character per pixel from the key.
std::string pixelRow(vcl::TBitmap& bitmap, int y, const std::string& key, const uint32_t* colours)
{
    std::string row;
    const uint32_t* line = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
        // A pixel whose colour is not in the key stays '?', so it shows up in the failure text.
        // The colours array needs one entry for each character of the key.
        char c = '?';
        for (size_t i = 0; i < key.size(); ++i)
            if ((line[x] & 0xFFFFFF) == colours[i])
                c = key[i];
        row += c;
    }
    return row;
}

} // namespace

TEST(Canvas, Frame3DPaintsTopLeftAndBottomRightRingsWithTheCornersInTheBottomColour)
{
    vcl::TBitmap bitmap(7, 6);
    vcl::TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.setColor(0x00FF00);
    canvas.FillRect(RECT{0, 0, 7, 6});
    RECT r{0, 0, 7, 6};
    // The rectangle is changed in place: it shrinks by the frame width on each side, from {0, 0,
    // 7, 6} to {2, 2, 5, 4}, ready for drawing the inside.
    vcl::Frame3D(canvas, r, 0xFFFFFF, 0x000000, 2);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 4);
    // Frame colours are red-in-the-low-byte values; the DIB holds blue first,
    // so white, black and green read the same either way.
    const uint32_t colours[] = {0xFFFFFF, 0x000000, 0x00FF00};
    // The rings nest. In row 4 the first T is the outer ring's left side, and the B after it is
    // the inner ring's bottom-left corner.
    const char* rows[] = {"TTTTTTB", "TTTTTBB", "TT...BB", "TT...BB", "TBBBBBB", "BBBBBBB"};
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(pixelRow(bitmap, y, "TB.", colours), rows[y]) << "row " << y;
}

TEST(Canvas, ObjectsAreSelectedWhenNeededAndRemadeAfterAChange)
{
    vcl::TBitmap bitmap(200, 40);
    vcl::TCanvas& canvas = bitmap.Canvas();
    // Measuring here puts the plain font to use first, so the second measurement shows that a
    // later style change replaces it.
    const int plain = canvas.TextWidth(L"Wide words");
    canvas.Font.setStyle(vcl::fsBold);
    EXPECT_GT(canvas.TextWidth(L"Wide words"), plain) << "a changed font reaches the context";

    // Text in the font colour over the brush colour, or over what is there
    // with a clear brush.
    canvas.Brush.setColor(0x0000FF);
    canvas.FillRect(RECT{0, 0, 200, 40});
    canvas.Font.setColor(0x00FF00);
    canvas.Brush.setColor(0xFF0000);
    // The spaces around the letters leave pixels of pure background colour to find.
    canvas.TextOut(0, 0, L" HHH ");
    canvas.Brush.setStyle(vcl::bsClear);
    canvas.TextOut(100, 0, L"  ");
    // Half the text height, where the row crosses the strokes of the H.
    const uint32_t* row = bitmap.ScanLine(canvas.TextHeight(L"H") / 2);
    EXPECT_EQ(row[100] & 0xFFFFFF, 0xFF0000u) << "clear brush keeps the red fill (blue first in the DIB)";
    bool green = false, blue = false;
    for (int x = 0; x < 60; ++x) {
        green = green || (row[x] & 0xFFFFFF) == 0x00FF00u;
        blue = blue || (row[x] & 0xFFFFFF) == 0x0000FFu;
    }
    EXPECT_TRUE(green) << "the font colour";
    EXPECT_TRUE(blue) << "the opaque brush colour behind the text";

    // XOR twice gives back what was there.
    canvas.Pen.setMode(vcl::pmXor);
    canvas.Pen.setColor(0xFFFFFF);
    // The first pass turns the red 0xFF0000 into 0x00FFFF, the second turns it back.
    for (int i = 0; i < 2; ++i) {
        canvas.MoveTo(150, 30);
        canvas.LineTo(190, 30);
    }
    EXPECT_EQ(bitmap.ScanLine(30)[170] & 0xFFFFFF, 0xFF0000u);
}

TEST(Canvas, NoObjectIsLeftBehindByChangesWhileSelected)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ entryFont = GetCurrentObject(dc, OBJ_FONT);
    {
        vcl::TCanvas canvas(dc);
        canvas.TextWidth(L"x");
        canvas.Refresh();
    }
    const int before = liveGdiObjects();
    {
        vcl::TCanvas canvas(dc);
        // Each round changes the objects and then draws with them, so the old ones are replaced
        // while in use. One object lost per round would raise the count by 1000.
        for (int i = 0; i < 1000; ++i) {
            canvas.Font.setSize(8 + i % 5);
            canvas.Pen.setColor(i);
            canvas.Brush.setColor(i);
            canvas.TextWidth(L"x");
            canvas.Rectangle(RECT{0, 0, 4, 4});
        }
    }
    EXPECT_EQ(liveGdiObjects(), before);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), entryFont) << "the context's own font is put back";
    // A canvas built on a given context does not own it: dc is still used after both canvases are
    // gone, and is deleted here.
    DeleteDC(dc);
}

TEST(Canvas, PatternBrushesTileTheirBitmapAndPenStylesKeepTheirShape)
{
    vcl::TBitmap pattern(2, 1);
    pattern.ScanLine(0)[0] = 0xFF0000; // blue first in the DIB: reads as red below
    pattern.ScanLine(0)[1] = 0x0000FF;
    vcl::TBitmap target(6, 3);
    vcl::TCanvas& canvas = target.Canvas();
    canvas.Brush.setBitmap(pattern.Handle());
    canvas.FillRect(RECT{0, 0, 6, 1});
    const uint32_t* row = target.ScanLine(0);
    // The two-pixel pattern repeats three times from x 0, red on even positions and blue on odd
    // ones.
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(row[x] & 0xFFFFFF, x % 2 ? 0x0000FFu : 0xFF0000u) << x;

    // A wide pen is centred on the outline, unless it draws inside the frame.
    for (const vcl::TPenStyle style : {vcl::psSolid, vcl::psInsideFrame}) {
        vcl::TBitmap box(12, 12);
        vcl::TCanvas& c = box.Canvas();
        c.Brush.setColor(vcl::clWhite);
        c.FillRect(RECT{0, 0, 12, 12});
        c.Pen.setStyle(style);
        // With the left outline at x 3, a solid pen of width 3 covers x 2 to 4, and one kept
        // inside the frame covers 3 to 5. Pixel 2 tells them apart; pixel 3 is black in both.
        c.Pen.setWidth(3);
        c.Brush.setStyle(vcl::bsClear);
        c.Rectangle(RECT{3, 3, 9, 9});
        const bool inside = style == vcl::psInsideFrame;
        EXPECT_EQ(box.ScanLine(6)[2] & 0xFFFFFF, inside ? 0xFFFFFFu : 0u) << "outside the left edge";
        EXPECT_EQ(box.ScanLine(6)[3] & 0xFFFFFF, 0u) << "on the left edge";
    }
}
