/*
 * Turns mouse input into a button's look, its Down state and its click. MouseDown starts a drag,
 * MouseMove follows the pointer in and out, and MouseUp settles the state before it clicks. m_down
 * is the lasting state and m_state is the one Paint draws, so code that changes the first also
 * sets the second.
 */
#include "platform/vcl/Buttons.h"

namespace vcl {

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner)
{
    m_bounds = RECT{0, 0, 23, 22};
    ClickEvents = false; // a release inside clicks, see MouseUp
}

void TSpeedButton::setDown(bool down)
{
    // Outside a group a button cannot stay down, so a request to go down ends at the next test.
    if (m_groupIndex == 0)
        down = false;
    if (down == m_down)
        return;
    // Past the test above, a button that is down is being asked to go up.
    if (m_down && !m_allowAllUp)
        return;
    m_down = down;
    m_state = down ? bsExclusive : bsUp;
    if (down)
        releaseGroup();
    invalidate();
}

void TSpeedButton::releaseGroup()
{
    if (!Parent() || m_groupIndex == 0)
        return;
    for (TControl* c : Parent()->Controls()) {
        auto* other = dynamic_cast<TSpeedButton*>(c);
        // Only siblings under the same parent form a group, so another parent may use the same
        // number.
        if (!other || other == this || other->m_groupIndex != m_groupIndex || !other->m_down)
            continue;
        // Written directly, because setDown would refuse to let the other button up without
        // AllowAllUp.
        other->m_down = false;
        other->m_state = bsUp;
        other->invalidate();
    }
}

void TSpeedButton::setGroupIndex(int index)
{
    if (index == m_groupIndex)
        return;
    m_groupIndex = index;
    if (index == 0 && m_down) {
        m_down = false;
        m_state = bsUp;
        invalidate();
    }
}

void TSpeedButton::setAllowAllUp(bool value) { m_allowAllUp = value; }

void TSpeedButton::setFlat(bool value)
{
    if (value == m_flat)
        return;
    m_flat = value;
    invalidate();
}

void TSpeedButton::Dispatch(TMessage& message)
{
    if (message.Msg == CM_ENABLEDCHANGED) {
        // A button that is down keeps its state when disabled, so it still looks down.
        if (!Enabled() && !m_down)
            m_state = bsDisabled;
        else if (Enabled() && m_state == bsDisabled)
            m_state = bsUp;
    }
    if (message.Msg == CM_TEXTCHANGED)
        invalidate();
    TGraphicControl::Dispatch(message);
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled())
        return;
    // A button already down keeps its look on the press, but the drag starts all the same.
    if (!m_down) {
        m_state = bsDown;
        invalidate();
    }
    m_dragging = true;
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!m_dragging)
        return;
    const RECT r = ClientRect();
    const POINT p{x, y};
    TButtonState wanted = m_down ? bsExclusive : bsUp;
    // Inside, even a button that was down shows bsDown; outside, it goes back to its settled look.
    if (PtInRect(&r, p))
        wanted = bsDown;
    if (wanted != m_state) {
        m_state = wanted;
        invalidate();
    }
}

// A release inside is a click; a group button also changes its Down.
void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (m_dragging && button == mbLeft) {
        m_dragging = false;
        const RECT r = ClientRect();
        const POINT p{x, y};
        const bool inside = PtInRect(&r, p) != FALSE;
        if (m_groupIndex == 0) {
            m_state = bsUp;
        } else if (inside) {
            setDown(!m_down);
            // Worked out again because setDown may have refused, and a move may have left bsDown:
            // the down button of a group without AllowAllUp stays bsExclusive.
            m_state = m_down ? bsExclusive : bsUp;
        } else {
            m_state = m_down ? bsExclusive : bsUp;
        }
        invalidate();
        // The inherited handling and the click come after the state is settled, so a click handler
        // already sees the new Down.
        TGraphicControl::MouseUp(button, shift, x, y);
        if (inside)
            Click();
        return;
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::MouseEnter()
{
    TGraphicControl::MouseEnter();
    // Only a flat button changes its look under the pointer, by gaining a frame.
    if (m_flat && Enabled())
        invalidate();
}

void TSpeedButton::MouseLeave()
{
    TGraphicControl::MouseLeave();
    if (m_flat && Enabled())
        invalidate();
}

void TSpeedButton::Paint()
{
    TCanvas& canvas = Canvas();
    RECT r = ClientRect();
    const bool pressed = m_state == bsDown || m_state == bsExclusive;
    // Swapping the two colours makes the frame look sunken. Frame3D also shrinks r, so the caption
    // takes a new rectangle below.
    if (!m_flat || pressed || MouseInControl())
        Frame3D(canvas, r, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnShadow, 1);
    if (!Glyph.Empty())
        canvas.Draw((Width() - Glyph.Width()) / 2, (Height() - Glyph.Height()) / 2, Glyph);
    if (Caption().empty())
        return;
    canvas.Font.Assign(Font());
    if (!Enabled())
        canvas.Font.setColor(clGrayText);
    // A clear brush keeps the text from painting a background over the glyph.
    canvas.Brush.setStyle(bsClear);
    RECT text = ClientRect();
    canvas.DrawText(Caption(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

} // namespace vcl
