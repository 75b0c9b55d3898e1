// A drawing surface over a device context: either one borrowed from a paint
// or a print (never released here) or the one a bitmap owns. The canvas's
// font, pen and brush are selected into the context only when a call needs
// them, and the context's own objects are put back when the canvas lets go.
#pragma once

#include "platform/vcl/Graphics.h"

#include <windows.h>

#include <string>
#include <vector>

namespace vcl {

class TBitmap;

class TCanvas {
public:
    TCanvas();
    explicit TCanvas(HDC dc);
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    HDC Handle() const { return m_dc; }
    // The context with the canvas's font selected and its colour set, for
    // text drawn through the context itself.
    HDC fontHandle()
    {
        require(fontValid);
        return m_dc;
    }
    bool HandleAllocated() const { return m_dc != nullptr; }
    // Lets go of the old context (its objects put back) and takes this one.
    void setHandle(HDC dc);
    // Puts the context's own objects back; the next call selects again.
    void Refresh();

    TFont Font;
    TPen Pen;
    TBrush Brush;

    POINT PenPos() const;
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const std::vector<POINT>& points);
    // Outlined with the pen and filled with the brush.
    void Polygon(const std::vector<POINT>& points);
    void Rectangle(const RECT& rect);
    void Ellipse(const RECT& rect);
    void FillRect(const RECT& rect);
    void FrameRect(const RECT& rect);

    // Text in the font's colour; over the brush colour unless the brush is bsClear.
    void TextOut(int x, int y, const std::wstring& text);
    // The same, clipped to the rectangle (which is filled unless bsClear).
    void TextRect(const RECT& rect, int x, int y, const std::wstring& text);
    SIZE TextExtent(const std::wstring& text);
    int TextWidth(const std::wstring& text) { return TextExtent(text).cx; }
    int TextHeight(const std::wstring& text) { return TextExtent(text).cy; }
    // DrawTextW with the canvas's font; the rectangle takes the measured
    // size with DT_CALCRECT. The text's height.
    int DrawText(const std::wstring& text, RECT& rect, UINT format);

    // The bitmap at (x, y): blended by its alpha when it has one, else copied.
    void Draw(int x, int y, TBitmap& bitmap);
    void StretchDraw(const RECT& rect, TBitmap& bitmap);
    void CopyRect(const RECT& dest, TCanvas& source, const RECT& sourceRect);

    COLORREF Pixel(int x, int y) const { return GetPixel(m_dc, x, y); }
    void setPixel(int x, int y, TColor colour) { SetPixelV(m_dc, x, y, colorToRgb(colour)); }

    // Drawing from one thread at a time; the count is for nesting checks.
    void Lock() { ++m_lockCount; }
    void Unlock() { --m_lockCount; }
    int LockCount() const { return m_lockCount; }

private:
    enum : unsigned { fontValid = 1, penValid = 2, brushValid = 4 };
    void require(unsigned state);
    void deselect(unsigned state);
    void hook();

    HDC m_dc = nullptr;
    unsigned m_state = 0;
    HGDIOBJ m_oldFont = nullptr;
    HGDIOBJ m_oldPen = nullptr;
    HGDIOBJ m_oldBrush = nullptr;
    int m_lockCount = 0;
};

// A bevel as the platform draws it: `width` rings, each with its top and left
// edges in the top colour and its bottom and right edges (the top-right and
// bottom-left corners included) in the bottom colour. The rectangle ends
// `width` pixels in from where it started.
void Frame3D(TCanvas& canvas, RECT& rect, TColor topColour, TColor bottomColour, int width);

// Fills the rectangle with one colour (an RGB value) the quick way, through
// an opaque empty text output, which needs no brush. The context keeps the
// colour as its background colour: text drawn opaque next stands on it.
void fillOpaque(HDC dc, const RECT& rect, COLORREF colour);

} // namespace vcl
