/*
 * Paints a splitter in one of four styles. The setters store a changed value and go through
 * update(), which rebuilds the stripe tile when that style is on and asks for a repaint. Paint()
 * then picks the drawing method by style, but only when Beveled; OnPaint runs last in either case,
 * so its handler draws on top.
 */
#include "controls/Ks_splitter.h"

#include "controls/Cmpt_common.h"

KS_splitter::KS_splitter(vcl::TComponent* owner) : vcl::TSplitter(owner) {}

void KS_splitter::setBevelType(TBevelType type)
{
    if (type == m_bevelType)
        return;
    m_bevelType = type;
    update();
}

void KS_splitter::setDotCount(int count)
{
    if (count == m_dotCount)
        return;
    m_dotCount = count;
    update();
}

void KS_splitter::setColorBorderLo(vcl::TColor colour)
{
    if (colour == m_colorBorderLo)
        return;
    m_colorBorderLo = colour;
    update();
}

void KS_splitter::setColorBorderHi(vcl::TColor colour)
{
    if (colour == m_colorBorderHi)
        return;
    m_colorBorderHi = colour;
    update();
}

void KS_splitter::update()
{
    if (m_bevelType == bvtStripes)
        createStripesPattern();
    invalidate();
}

void KS_splitter::Loaded()
{
    vcl::TSplitter::Loaded();
    // The tile has the splitter's Color in it, so it is built once more when the loaded properties
    // are in place.
    update();
}

// Dark diagonal stripes with a light line along their upper-right side.
void KS_splitter::createStripesPattern()
{
    m_pattern.setSize(4, 4);
    vcl::TCanvas& canvas = m_pattern.Canvas();
    fillSolidRect(canvas, RECT{0, 0, 4, 4}, Color());
    canvas.Pen.setStyle(vcl::psSolid);
    canvas.Pen.setWidth(1);
    canvas.Pen.setColor(m_colorBorderLo);
    // LineTo leaves out its end point: the dark line covers (0,0) to (3,3), the light one (1,0) to
    // (3,2). The single light pixel at (0,3) continues that line where the tile repeats.
    canvas.MoveTo(0, 0);
    canvas.LineTo(4, 4);
    canvas.Pen.setColor(m_colorBorderHi);
    canvas.MoveTo(1, 0);
    canvas.LineTo(4, 3);
    canvas.MoveTo(0, 3);
    canvas.LineTo(1, 4);
    // GDI batches drawing calls; the flush completes the tile before its bits are used.
    GdiFlush();
}

void KS_splitter::Paint()
{
    if (Beveled()) {
        switch (m_bevelType) {
        case bvtLowered:
        case bvtRaised:
            drawBeveled();
            break;
        case bvtStripes:
            drawStripes();
            break;
        case bvtDots:
            drawDots();
            break;
        }
    }
    if (OnPaint)
        OnPaint(this);
}

namespace {

void drawFrameRect(HDC dc, const RECT& rect, vcl::TColor colour)
{
    HBRUSH brush = CreateSolidBrush(vcl::colorToRgb(colour));
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

} // namespace

// Two frames whose ends fall outside the control: only the long sides show.
void KS_splitter::drawBeveled()
{
    RECT r = ClientRect();
    fillSolidRect(Canvas(), r, Color());
    const vcl::TColor a = m_bevelType == bvtLowered ? m_colorBorderHi : m_colorBorderLo;
    const vcl::TColor b = m_bevelType == bvtLowered ? m_colorBorderLo : m_colorBorderHi;
    // For a vertical splitter 6 wide and 100 high, the first frame has its sides at x = 2 and 5,
    // the second at x = 0 and 3. Their tops and bottoms lie at y = -1, 102, -3 and 100, all
    // clipped.
    if (vertical())
        InflateRect(&r, -1, 2);
    else
        InflateRect(&r, 2, -1);
    HDC dc = Canvas().Handle();
    OffsetRect(&r, 1, 1);
    drawFrameRect(dc, r, a);
    OffsetRect(&r, -2, -2);
    drawFrameRect(dc, r, b);
}

void KS_splitter::drawStripes()
{
    vcl::TCanvas& canvas = Canvas();
    canvas.Brush.setBitmap(nullptr);
    canvas.Brush.setBitmap(m_pattern.Handle());
    canvas.FillRect(ClientRect());
    // Takes the tile off the brush, so that later fills on this canvas do not use it.
    canvas.Brush.setBitmap(nullptr);
}

void KS_splitter::drawDots()
{
    const RECT r = ClientRect();
    fillSolidRect(Canvas(), r, Color());
    const int cx = (r.right - r.left - 2) / 2;
    const int cy = (r.bottom - r.top - 2) / 2;
    HDC dc = Canvas().Handle();
    for (int i = 0; i < m_dotCount; ++i) {
        // Dots are 2 pixels wide at a pitch of 4, centred as a group: with 5 dots and cx = 49 they
        // start at 39, 43, 47, 51 and 55.
        const int x = vertical() ? cx : cx - 2 * m_dotCount + 4 * i;
        const int y = vertical() ? cy - 2 * m_dotCount + 4 * i : cy;
        fillRectDC(dc, x, y, x + 2, y + 2, m_colorBorderLo);
    }
}
