// What the library's self-painting controls share: the colour set of grids
// and panels, a few process-wide pens and bitmaps, and small drawing helpers
// that paint fills and lines through opaque text output, so that drawing a
// cell makes no GDI object.
#pragma once

#include "platform/vcl/Application.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Published.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

class Smp_Node;

// The sixteen colours of a grid or panel. Every store tells the listener,
// even of an unchanged value.
class KS_Colors : public vcl::TPersistent {
public:
    enum Index : int {
        BorderHi, BorderLo, GradientHi, GradientLo, SelGradientHi, SelGradientMid, SelGradientLo,
        FocusGradientHi, FocusGradientMid, FocusGradientLo, ErrorColor, LineColor, HeaderBorderLo,
        HeaderBorderHi, FocusedBorder, Background, count
    };

    KS_Colors();

    // The index is the caller's to keep within 0 to 15.
    void setColor(int index, vcl::TColor colour);
    vcl::TColor color(int index) const { return m_colors[index]; }
    static vcl::TColor defaultColor(int index);

    // Copies the colours only from exactly a KS_Colors (not the listener);
    // tells the listener whatever the source.
    virtual void Assign(const vcl::TPersistent* source);

    const vcl::PropertyList& publishedProperties() const override;

    std::function<void(KS_Colors& sender)> OnChange;

private:
    void changed();

    vcl::TColor m_colors[count];
};

// ---- Colour arithmetic (system colours resolved first; results are RGB)

// Each channel plus `amount`, kept within 0 to 255.
vcl::TColor shiftColor(vcl::TColor colour, int32_t amount);
// Each channel moved `percent` of the way to 255.
vcl::TColor lightenColor(vcl::TColor colour, int32_t percent);
// Each channel the mean of the two, plus `delta`, kept within 0 to 255.
vcl::TColor mixColors(vcl::TColor first, vcl::TColor second, int32_t delta);
// The top and bottom colours of a header: derived from the face colour while
// both gradient colours are the face colour, else those two.
void getHeaderGradientColors(const KS_Colors& colours, vcl::TColor& top, vcl::TColor& bottom);

// ---- Fills and lines

void fillSolidRectDC(HDC dc, const RECT& rect, vcl::TColor colour);
void fillSolidRect(vcl::TCanvas& canvas, const RECT& rect, vcl::TColor colour);
void fillRectDC(HDC dc, int left, int top, int right, int bottom, vcl::TColor colour);
// (x1, y) to (x2, y + 1), right end excluded.
void drawHorzLineDC(HDC dc, int x1, int y, vcl::TColor colour, int x2);
void drawVertLineDC(HDC dc, int x, int y1, vcl::TColor colour, int y2);
void drawHorzLine(vcl::TCanvas& canvas, int x1, int y, vcl::TColor colour, int x2);
void drawVertLine(vcl::TCanvas& canvas, int x, int y1, vcl::TColor colour, int y2);
void drawRectFrameDC(HDC dc, const RECT& rect, vcl::TColor colour);
// Raised: light top and left, dark bottom and right; flat: only the bottom
// and right lines in the line colour.
void drawBevelFrame(HDC dc, const RECT& rect, const KS_Colors& colours, bool raised);

// ---- Gradients

// Fifteen bands from the top colour towards the bottom one; the last band is
// empty, so the bottom colour itself is never reached.
void drawVertGradient(HDC dc, const RECT& rect, vcl::TColor top, vcl::TColor bottom);
// Upper half top to bottom colour, lower half middle to bottom colour.
void drawGlassGradient(vcl::TCanvas& canvas, const RECT& rect, vcl::TColor top, vcl::TColor middle, vcl::TColor bottom);

// ---- Trees, charts and the grid-menu button

// The 9 x 9 plus (collapsed) or minus (expanded) box at the rectangle's top left.
void drawExpandSign(HDC dc, const RECT& rect, bool expanded);
int treeIndent(const Smp_Node* node, int baseDepth, bool withSign);
bool isOnExpandSign(const Smp_Node* node, int baseDepth, int x);
// The dotted lines and expand sign left of a tree cell whose top left is (left, top).
void drawTreeLines(HDC dc, const Smp_Node* node, const Smp_Node* nextNode, bool dark, int yOffset, bool hideRootLines,
                   const Smp_Node* root, int left, int top, int right, int bottom);
// A filled head at (x2, y2) pointing away from (x1, y1); current pen and brush.
void drawArrowHead(HDC dc, int x1, int y1, int size, int x2, int y2);
void drawDiamond(HDC dc, int x, int y, int radius);
void drawGridMenuGlyph(vcl::TCanvas& canvas, const RECT& rect, int offset);
void drawGridMenuButton(vcl::TCanvas& canvas, const RECT& rect, bool pressed, const KS_Colors& colours);

// ---- Shared GDI objects: made on first use, freed by releaseSharedDrawingObjects

HPEN treeLinePen();
HPEN darkTreeLinePen();
HPEN chartPen();
// 18 x 9: the plus box, then the minus box.
HBITMAP expandSignBitmap();
void releaseSharedDrawingObjects();

// ---- Keys and text

// Posts the key's down and up messages to the control as if typed with the
// given modifiers held, handles what is pending, and puts the keyboard
// state back. Nothing without a control.
void postKeyWithShift(vcl::TWinControl* control, UINT key, vcl::TShiftState shift);
// The character the key gives with the current keyboard state; two
// characters come back as one value; 0 when none.
wchar_t charFromVirtualKey(UINT key);
// Windows-1250 text (zero-terminated) to UTF-8: the Polish letters become
// their UTF-8 pairs, a 0xC2 or 0xCE byte is taken as a UTF-8 lead byte and
// kept with its partner, all else is copied. Stops at the terminator, never
// writes more than `size` bytes and always ends the output with a zero when
// `size` > 0 (a letter that does not fit whole is left out). The number of
// bytes written before the zero.
size_t cp1250ToUtf8(const char* source, char* destination, size_t size);
