/*
 * Draws through a GDI device context and selects the font, pen and brush only when needed. Drawing
 * calls name what they use to require, which selects whatever m_state does not mark as present and
 * remembers the objects it replaced; deselect puts those back and clears the marks. The hooks on
 * Font, Pen and Brush deselect the object concerned, so the next call that needs it selects it
 * afresh. Changing the handle lets go of all three.
 */
#include "platform/vcl/Canvas.h"

#include "platform/vcl/Bitmap.h"

namespace vcl {

TCanvas::TCanvas() { hook(); }

TCanvas::TCanvas(HDC dc) : m_dc(dc) { hook(); }

TCanvas::~TCanvas()
{
    // The context may outlive the canvas, so it must not be left holding objects that belong to
    // the members.
    deselect(fontValid | penValid | brushValid);
    // The hooks capture this canvas, and the three objects are destroyed only after this body, so
    // they are unhooked first.
    for (TGraphicsObject* object : {static_cast<TGraphicsObject*>(&Font), static_cast<TGraphicsObject*>(&Pen),
                                    static_cast<TGraphicsObject*>(&Brush)})
        object->m_beforeChange = nullptr;
}

void TCanvas::hook()
{
    static_cast<TGraphicsObject&>(Font).m_beforeChange = [this] { deselect(fontValid); };
    static_cast<TGraphicsObject&>(Pen).m_beforeChange = [this] { deselect(penValid); };
    static_cast<TGraphicsObject&>(Brush).m_beforeChange = [this] { deselect(brushValid); };
}

void TCanvas::setHandle(HDC dc)
{
    if (dc == m_dc)
        return;
    // Must run while m_dc is still the old context, because the remembered objects belong to that
    // one.
    deselect(fontValid | penValid | brushValid);
    m_dc = dc;
}

void TCanvas::Refresh() { deselect(fontValid | penValid | brushValid); }

void TCanvas::require(unsigned state)
{
    // Nothing is marked as selected without a context, so the first call after setHandle selects
    // all it needs.
    if (!m_dc)
        return;
    // Asked for pen and brush (2 | 4 = 6) with only the brush present (4), this leaves 2, the pen.
    const unsigned missing = state & ~m_state;
    if (missing & fontValid) {
        m_oldFont = SelectObject(m_dc, Font.Handle());
        // The text colour belongs to the context, not to the font, so it is set along with it. The
        // same goes for the pen's drawing mode and the brush's background colour and mode;
        // deselect restores the objects but not these settings.
        SetTextColor(m_dc, colorToRgb(Font.Color()));
    }
    if (missing & penValid) {
        m_oldPen = SelectObject(m_dc, Pen.Handle());
        SetROP2(m_dc, Pen.rop2());
    }
    if (missing & brushValid) {
        m_oldBrush = SelectObject(m_dc, Brush.Handle());
        SetBkColor(m_dc, colorToRgb(Brush.Color()));
        SetBkMode(m_dc, Brush.Style() == bsClear ? TRANSPARENT : OPAQUE);
    }
    m_state |= missing;
}

void TCanvas::deselect(unsigned state)
{
    // Limited to what is really selected; for the others the remembered object is null or out of
    // date.
    const unsigned present = state & m_state;
    if (m_dc) {
        if (present & fontValid)
            SelectObject(m_dc, m_oldFont);
        if (present & penValid)
            SelectObject(m_dc, m_oldPen);
        if (present & brushValid)
            SelectObject(m_dc, m_oldBrush);
    }
    m_state &= ~present;
}

POINT TCanvas::PenPos() const
{
    POINT p{0, 0};
    if (m_dc)
        GetCurrentPositionEx(m_dc, &p);
    return p;
}

void TCanvas::MoveTo(int x, int y)
{
    if (m_dc)
        MoveToEx(m_dc, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y)
{
    // The brush is needed for a line too: its background colour and mode decide how the gaps of a
    // broken pen are drawn.
    require(penValid | brushValid);
    ::LineTo(m_dc, x, y);
}

void TCanvas::Polyline(const std::vector<POINT>& points)
{
    require(penValid | brushValid);
    if (!points.empty())
        ::Polyline(m_dc, points.data(), static_cast<int>(points.size()));
}

void TCanvas::Polygon(const std::vector<POINT>& points)
{
    require(penValid | brushValid);
    if (!points.empty())
        ::Polygon(m_dc, points.data(), static_cast<int>(points.size()));
}

void TCanvas::Rectangle(const RECT& rect)
{
    require(penValid | brushValid);
    ::Rectangle(m_dc, rect.left, rect.top, rect.right, rect.bottom);
}

void TCanvas::Ellipse(const RECT& rect)
{
    require(penValid | brushValid);
    ::Ellipse(m_dc, rect.left, rect.top, rect.right, rect.bottom);
}

void TCanvas::FillRect(const RECT& rect)
{
    require(brushValid);
    if (m_dc)
        ::FillRect(m_dc, &rect, Brush.Handle());
}

void TCanvas::FrameRect(const RECT& rect)
{
    require(brushValid);
    if (m_dc)
        ::FrameRect(m_dc, &rect, Brush.Handle());
}

void TCanvas::TextOut(int x, int y, const std::wstring& text)
{
    require(fontValid | brushValid);
    ExtTextOutW(m_dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

void TCanvas::TextRect(const RECT& rect, int x, int y, const std::wstring& text)
{
    require(fontValid | brushValid);
    // A clear brush leaves only the clipping, so what lies behind the text stays visible.
    const UINT options = ETO_CLIPPED | (Brush.Style() != bsClear ? ETO_OPAQUE : 0);
    ExtTextOutW(m_dc, x, y, options, &rect, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

SIZE TCanvas::TextExtent(const std::wstring& text)
{
    SIZE size{0, 0};
    // The measured size depends on the font in the context, so it has to be selected first.
    require(fontValid);
    if (m_dc)
        GetTextExtentPoint32W(m_dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

int TCanvas::DrawText(const std::wstring& text, RECT& rect, UINT format)
{
    require(fontValid | brushValid);
    if (!m_dc)
        return 0;
    return ::DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

void TCanvas::Draw(int x, int y, TBitmap& bitmap)
{
    StretchDraw(RECT{x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap);
}

void TCanvas::StretchDraw(const RECT& rect, TBitmap& bitmap)
{
    if (!m_dc || bitmap.Empty())
        return;
    // The bitmap's canvas keeps the picture selected in a memory context, which the copy reads
    // from; the first call creates it.
    HDC source = bitmap.Canvas().Handle();
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (bitmap.AlphaFormat == afPremultiplied) {
        // A constant alpha of 255 leaves the blending to each pixel's own alpha.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GdiAlphaBlend(m_dc, rect.left, rect.top, w, h, source, 0, 0, bitmap.Width(), bitmap.Height(), blend);
    } else if (w == bitmap.Width() && h == bitmap.Height()) {
        // With equal sizes the pixels are copied without scaling.
        BitBlt(m_dc, rect.left, rect.top, w, h, source, 0, 0, SRCCOPY);
    } else {
        StretchBlt(m_dc, rect.left, rect.top, w, h, source, 0, 0, bitmap.Width(), bitmap.Height(), SRCCOPY);
    }
}

void TCanvas::CopyRect(const RECT& dest, TCanvas& source, const RECT& sourceRect)
{
    if (!m_dc || !source.m_dc)
        return;
    StretchBlt(m_dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source.m_dc, sourceRect.left,
               sourceRect.top, sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top, SRCCOPY);
}

void fillOpaque(HDC dc, const RECT& rect, COLORREF colour)
{
    // A canvas over this context is not told of the change: if its brush is already selected, it
    // sets its own background colour again only after a Refresh or a brush change.
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

void Frame3D(TCanvas& canvas, RECT& rect, TColor topColour, TColor bottomColour, int width)
{
    canvas.Pen.setWidth(1);
    // The lines run through the last pixel inside the rectangle, one short of right and bottom:
    // for 0, 0, 23, 22 they lie at 22 and 21. One ring then leaves 1, 1, 22, 21 once the two are
    // added back.
    --rect.bottom;
    --rect.right;
    for (; width > 0; --width) {
        canvas.Pen.setColor(topColour);
        canvas.Polyline({{rect.left, rect.bottom}, {rect.left, rect.top}, {rect.right, rect.top}});
        canvas.Pen.setColor(bottomColour);
        // Polyline does not draw its end point. Going on to left - 1 therefore paints the
        // bottom-left corner, and the top-right corner skipped by the first line is painted as the
        // start of this one.
        canvas.Polyline({{rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left - 1, rect.bottom}});
        InflateRect(&rect, -1, -1);
    }
    ++rect.bottom;
    ++rect.right;
}

} // namespace vcl
