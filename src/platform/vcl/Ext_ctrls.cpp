/*
 * Lays out and paints a bevelled panel, and resizes the control beside a splitter while the mouse
 * drags it. Panel setters ignore an unchanged value; a new bevel realigns the children as well as
 * repainting, because AdjustClientRect reserves room for the bevels that Paint draws. A drag
 * starts in MouseDown, which stores the neighbour, the starting point and the starting size;
 * MouseMove turns these into a wanted size for resizeTo, and MouseUp ends the drag and reports
 * OnMoved. A null m_dragged means that no drag is under way.
 */
#include "platform/vcl/Ext_ctrls.h"

#include <algorithm>

namespace vcl {

namespace {

// bvSpace takes its width here as well, though Paint draws no frame for it.
int bevelRoom(TBevelCut bevel, int width) { return bevel == bvNone ? 0 : width; }

} // namespace

// ---- TCustomPanel

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) { m_bounds = RECT{0, 0, 185, 41}; }

void TCustomPanel::changed()
{
    Realign();
    invalidate();
}

void TCustomPanel::setBevelOuter(TBevelCut bevel)
{
    if (bevel == m_bevelOuter)
        return;
    m_bevelOuter = bevel;
    changed();
}

void TCustomPanel::setBevelInner(TBevelCut bevel)
{
    if (bevel == m_bevelInner)
        return;
    m_bevelInner = bevel;
    changed();
}

void TCustomPanel::setBevelWidth(int width)
{
    if (width == m_bevelWidth)
        return;
    m_bevelWidth = width;
    changed();
}

void TCustomPanel::setAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    // The alignment moves only the caption, so the children need no realigning.
    invalidate();
}

void TCustomPanel::AdjustClientRect(RECT& rect) const
{
    // With the default bevels (outer 1 wide, inner none), a border of 3 gives 1 + 0 + 3 = 4 pixels
    // on each side.
    const int room =
        bevelRoom(m_bevelOuter, m_bevelWidth) + bevelRoom(m_bevelInner, m_bevelWidth) + BorderWidth();
    InflateRect(&rect, -room, -room);
}

void TCustomPanel::Dispatch(TMessage& message)
{
    if (message.Msg == CM_TEXTCHANGED)
        invalidate();
    TCustomControl::Dispatch(message);
}

void TCustomPanel::Paint()
{
    TCanvas& canvas = Canvas();
    RECT r = ClientRect();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvLowered)
            Frame3D(canvas, r, clBtnShadow, clBtnHighlight, m_bevelWidth);
        else if (cut == bvRaised)
            Frame3D(canvas, r, clBtnHighlight, clBtnShadow, m_bevelWidth);
    };
    // Each frame narrows r, so the order matters: outer bevel at the edge, border inside it, inner
    // bevel last. The fill and the caption get what remains.
    bevel(m_bevelOuter);
    Frame3D(canvas, r, Color(), Color(), BorderWidth());
    bevel(m_bevelInner);
    canvas.Brush.setStyle(bsSolid);
    canvas.Brush.setColor(Color());
    canvas.FillRect(r);
    if (!ShowCaption || Caption().empty())
        return;
    canvas.Font.Assign(Font());
    canvas.Brush.setStyle(bsClear);
    const UINT align = m_alignment == taLeftJustify ? DT_LEFT : m_alignment == taRightJustify ? DT_RIGHT : DT_CENTER;
    canvas.DrawText(Caption(), r, align | DT_VCENTER | DT_SINGLELINE);
}

// ---- TSplitter

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner)
{
    m_bounds = RECT{0, 0, 3, 100};
    setAlign(alLeft);
}

void TSplitter::setBeveled(bool value)
{
    if (value == m_beveled)
        return;
    m_beveled = value;
    invalidate();
}

void TSplitter::Paint()
{
    if (m_beveled) {
        RECT r = ClientRect();
        Frame3D(Canvas(), r, clBtnHighlight, clBtnShadow, 1);
    }
    if (OnPaint)
        OnPaint(this);
}

// The visible control of the same alignment whose edge touches the splitter.
TControl* TSplitter::findNeighbour() const
{
    TWinControl* parent = Parent();
    if (!parent)
        return nullptr;
    const RECT s = BoundsRect();
    for (TControl* c : parent->Controls()) {
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        // The edges must meet exactly; a gap of one pixel means no neighbour.
        const RECT r = c->BoundsRect();
        const bool touches = (Align() == alLeft && r.right == s.left) || (Align() == alRight && r.left == s.right) ||
                             (Align() == alTop && r.bottom == s.top) || (Align() == alBottom && r.top == s.bottom);
        if (touches)
            return c;
    }
    return nullptr;
}

int TSplitter::neighbourSize(const TControl* neighbour) const
{
    return vertical() ? neighbour->Width() : neighbour->Height();
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    m_dragged = findNeighbour();
    if (!m_dragged)
        return;
    // Kept in screen coordinates, because the splitter's own client area moves along with the
    // neighbour's edge during the drag.
    m_downAt = ClientToScreen(POINT{x, y});
    m_downSize = neighbourSize(m_dragged);
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!m_dragged)
        return;
    const POINT now = ClientToScreen(POINT{x, y});
    int delta = vertical() ? now.x - m_downAt.x : now.y - m_downAt.y;
    // A right or bottom neighbour grows against the axis: dragging 20 to the right from a width of
    // 100 asks for 80.
    if (Align() == alRight || Align() == alBottom)
        delta = -delta;
    resizeTo(m_downSize + delta);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!m_dragged || button != mbLeft)
        return;
    m_dragged = nullptr;
    if (OnMoved)
        OnMoved(this);
}

// The neighbour never grows past what leaves the rest of the parent MinSize,
// nor shrinks below MinSize; with AutoSnap a size below half of it closes it.
void TSplitter::resizeTo(int size)
{
    TWinControl* parent = Parent();
    if (!parent || !m_dragged)
        return;
    const RECT client = parent->ClientRect();
    const int total = vertical() ? client.right - client.left : client.bottom - client.top;
    int others = 0;
    for (TControl* c : parent->Controls())
        if (c != m_dragged && c->Visible() && c->Align() != alNone && c->Align() != alClient &&
            vertical() == (c->Align() == alLeft || c->Align() == alRight))
            others += vertical() ? c->Width() : c->Height();
    // The splitter itself counts among the others: in a parent 400 wide holding just the neighbour
    // and a splitter of 3, 400 - 3 - 30 leaves 367.
    const int most = std::max(0, total - others - MinSize);
    // With MinSize 30 and AutoSnap, 14 becomes 0 while 15 becomes 30.
    if (size < MinSize)
        size = (AutoSnap && size < MinSize / 2) ? 0 : MinSize;
    // In a parent too small for both sides, MinSize wins over the computed limit.
    size = std::min(size, std::max(most, MinSize));
    if (size == neighbourSize(m_dragged))
        return;
    bool accept = true;
    // Asked only when the size would really change; the handler can alter the size as well as
    // refuse it.
    if (OnCanResize)
        OnCanResize(this, size, accept);
    if (!accept)
        return;
    if (vertical())
        m_dragged->setWidth(size);
    else
        m_dragged->setHeight(size);
}

} // namespace vcl
