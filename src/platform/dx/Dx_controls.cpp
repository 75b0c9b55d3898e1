#include "platform/dx/Dx_controls.h"

namespace {

COLORREF fromTable(const COLORREF (&table)[8], int state)
{
    return table[(state >= 0 && state < 8) ? state : 0];
}

class GdiObject {
public:
    explicit GdiObject(HGDIOBJ object) : m_object(object) {}
    ~GdiObject() { DeleteObject(m_object); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    HGDIOBJ get() const { return m_object; }

private:
    HGDIOBJ m_object;
};

} // namespace

void TdxCustomRibbonSkin::fillPart(HDC dc, const RECT& r, int state, bool framed)
{
    GdiObject brush(CreateSolidBrush(stateColor(state)));
    FillRect(dc, &r, static_cast<HBRUSH>(brush.get()));
    if (framed) {
        GdiObject frame(CreateSolidBrush(stateColor(0)));
        FrameRect(dc, &r, static_cast<HBRUSH>(frame.get()));
    }
}

void TdxCustomRibbonSkin::DrawItemSeparator(HDC dc, const RECT& r, bool horizontal)
{
    RECT line = r;
    if (horizontal) {
        line.top = (r.top + r.bottom) / 2;
        line.bottom = line.top + 1;
    } else {
        line.left = (r.left + r.right) / 2;
        line.right = line.left + 1;
    }
    fillPart(dc, line, 0, false);
}

void TdxCustomRibbonSkin::DrawLargeButton(HDC dc, const RECT& r, int, int state) { fillPart(dc, r, state, true); }

void TdxCustomRibbonSkin::DrawSmallButton(HDC dc, const RECT& r, int, int state) { fillPart(dc, r, state, false); }

void TdxCustomRibbonSkin::DrawLargeButtonDropButtonMainPart(HDC dc, const RECT& r, int, int state)
{
    fillPart(dc, r, state, true);
}

void TdxCustomRibbonSkin::DrawLargeButtonDropButtonArrowPart(HDC dc, const RECT& r, int, int state)
{
    fillPart(dc, r, state, true);
}

void TdxCustomRibbonSkin::DrawSmallButtonDropButtonMainPart(HDC dc, const RECT& r, int, int state)
{
    fillPart(dc, r, state, false);
}

void TdxCustomRibbonSkin::DrawSmallButtonDropButtonArrowPart(HDC dc, const RECT& r, int, int state)
{
    fillPart(dc, r, state, false);
}

void TdxCustomRibbonSkin::DrawArrowDown(HDC dc, const RECT& r, int state)
{
    // A triangle pointing down, its base along the rectangle's top.
    const POINT points[3] = {{r.left, r.top}, {r.right - 1, r.top}, {(r.left + r.right - 1) / 2, r.bottom - 1}};
    const COLORREF colour = state == 4 ? RGB(0, 0, 0) : RGB(64, 64, 64);
    GdiObject brush(CreateSolidBrush(colour));
    GdiObject pen(CreatePen(PS_SOLID, 1, colour));
    HGDIOBJ oldBrush = SelectObject(dc, brush.get());
    HGDIOBJ oldPen = SelectObject(dc, pen.get());
    Polygon(dc, points, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

COLORREF TdxWhiteRibbon2013Skin::stateColor(int state) const
{
    static const COLORREF table[8] = {RGB(171, 171, 171), RGB(255, 255, 255), RGB(213, 225, 242), RGB(243, 243, 243),
                                      RGB(163, 189, 227), RGB(255, 255, 255), RGB(194, 213, 242), RGB(205, 205, 205)};
    return fromTable(table, state);
}

COLORREF TdxBlueRibbonSkin::stateColor(int state) const
{
    static const COLORREF table[8] = {RGB(101, 147, 207), RGB(191, 219, 255), RGB(255, 231, 150), RGB(213, 228, 242),
                                      RGB(251, 181, 85),  RGB(191, 219, 255), RGB(252, 201, 110), RGB(255, 214, 120)};
    return fromTable(table, state);
}

COLORREF TdxBlackRibbon2010Skin::stateColor(int state) const
{
    static const COLORREF table[8] = {RGB(30, 30, 30),  RGB(84, 84, 84),   RGB(120, 120, 120), RGB(70, 70, 70),
                                      RGB(40, 40, 40), RGB(84, 84, 84), RGB(100, 100, 100), RGB(56, 56, 56)};
    return fromTable(table, state);
}

TdxRibbon::~TdxRibbon()
{
    if (m_colorScheme)
        m_colorScheme->RemoveReference();
}

void TdxRibbon::setColorScheme(std::unique_ptr<TdxCustomRibbonSkin> skin)
{
    if (m_colorScheme)
        m_colorScheme->RemoveReference();
    m_colorScheme = std::move(skin);
    if (m_colorScheme)
        m_colorScheme->AddReference();
    invalidate();
}

void TdxBarCustomPopupMenu::PopupEx(const TdxPopupPlacement&)
{
    // Items and their display belong to the menus built on this one.
}
