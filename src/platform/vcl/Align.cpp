/*
 * Lays out the visible aligned children of a windowed control and finds the windowless child under
 * a point. Realign passes the client rectangle through AdjustClientRect to AlignControls, which
 * has place set the bounds of one control after another. The rectangle is shared: place cuts off
 * the strip it used, so the next control gets only what is left.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>

namespace vcl {

namespace {

// Sort key within one alignment: the edge the controls are stacked from
// comes first.
int stackKey(const TControl* c, TAlign align)
{
    const RECT r = c->BoundsRect();
    switch (align) {
    case alTop:
        return r.top;
    case alBottom:
        // Negated so that the lowest control sorts first: bottoms of 300 and 280 give -300 and
        // -280, and 300 is placed first.
        return -r.bottom;
    case alLeft:
        return r.left;
    case alRight:
        return -r.right;
    default:
        return 0;
    }
}

void place(TControl* c, TAlign align, RECT& area)
{
    TMargins m{0, 0, 0, 0};
    if (c->AlignWithMargins())
        m = c->Margins();
    // Margins wider than the area give a size of 0, not a negative one.
    const int areaWidth = std::max(0L, area.right - area.left - m.Left - m.Right);
    const int areaHeight = std::max(0L, area.bottom - area.top - m.Top - m.Bottom);
    const int w = c->Width();
    const int h = c->Height();
    switch (align) {
    case alTop:
        c->setBounds(area.left + m.Left, area.top + m.Top, areaWidth, h);
        // With a top of 0, a height of 25 and margins of 3 above and below, the next control
        // starts from 31.
        area.top += h + m.Top + m.Bottom;
        break;
    case alBottom:
        c->setBounds(area.left + m.Left, area.bottom - m.Bottom - h, areaWidth, h);
        area.bottom -= h + m.Top + m.Bottom;
        break;
    case alLeft:
        c->setBounds(area.left + m.Left, area.top + m.Top, w, areaHeight);
        area.left += w + m.Left + m.Right;
        break;
    case alRight:
        c->setBounds(area.right - m.Right - w, area.top + m.Top, w, areaHeight);
        area.right -= w + m.Left + m.Right;
        break;
    case alClient:
        c->setBounds(area.left + m.Left, area.top + m.Top, areaWidth, areaHeight);
        // The area is not reduced here, so several client controls get the same rectangle, each
        // less its own margins.
        break;
    default:
        break;
    }
}

} // namespace

void TWinControl::AdjustClientRect(RECT&) const {}

void TWinControl::Realign()
{
    // A call made while the children are being placed does nothing; the pass under way is not
    // restarted.
    if (m_aligning)
        return;
    RECT area = ClientRect();
    AdjustClientRect(area);
    m_aligning = true;
    try {
        AlignControls(area);
    } catch (...) {
        // Left set, the flag would make every later Realign return at once.
        m_aligning = false;
        throw;
    }
    m_aligning = false;
}

// Top, bottom, left, right, then the client control take the area in turn;
// controls of one alignment stack from their edge in the order they lie.
void TWinControl::AlignControls(RECT area)
{
    static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (TAlign align : order) {
        std::vector<TControl*> list;
        for (TControl* c : m_controls)
            if (c->Align() == align && c->Visible())
                list.push_back(c);
        // Stable, so controls with equal keys keep their order in m_controls.
        std::stable_sort(list.begin(), list.end(), [align](const TControl* a, const TControl* b) {
            return stackKey(a, align) < stackKey(b, align);
        });
        for (TControl* c : list)
            place(c, align, area);
    }
}

TControl* TWinControl::ControlAtPos(POINT point) const
{
    // Walks from the back, so where children overlap the later one in the list is found.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        TControl* c = *it;
        if (dynamic_cast<TWinControl*>(c) || !c->Visible() || !c->Enabled())
            continue;
        const RECT r = c->BoundsRect();
        if (PtInRect(&r, point))
            return c;
    }
    return nullptr;
}

} // namespace vcl
