/*
 * Draws a panel as a gradient button with pictures and a caption, and lets at most one button per
 * parent be switched on by a press. A mouse press goes through set_checked, which switches the
 * sibling buttons off and repaints at once, while changes of colour or picture index only
 * invalidate. Both image lists belong to others, and Notification drops them when they are
 * removed.
 */
#include "controls/Ks_button.h"

#include "controls/Sizeform.h"

KS_Button::KS_Button(vcl::TComponent* owner) : vcl::TPanel(owner)
{
    m_colors.OnChange = [this](KS_Colors&) { invalidate(); };
}

void KS_Button::paintNow()
{
    // Asking a VCL control for Handle() creates its window, hence the test first. RDW_UPDATENOW
    // paints before the call returns.
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void KS_Button::set_checked(bool value)
{
    if (value == m_checked)
        return;
    // Set before the siblings are visited. Their set_checked(false) skips the loop, so the calls
    // go no deeper than one level.
    m_checked = value;
    if (value && Parent())
        for (vcl::TControl* control : Parent()->Controls())
            if (auto* other = dynamic_cast<KS_Button*>(control); other && other != this)
                other->set_checked(false);
    paintNow();
}

void KS_Button::set_img_list(vcl::TImageList* list)
{
    if (list != m_imageList)
        setReference(m_imageList, list);
}

void KS_Button::set_icon_list(vcl::TImageList* list)
{
    if (list != m_iconList)
        setReference(m_iconList, list);
}

void KS_Button::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    vcl::TPanel::Notification(component, operation);
    if (operation != vcl::opRemove)
        return;
    if (component == m_imageList)
        m_imageList = nullptr;
    // Tested separately because one list may serve as both; a pointer left behind would be used by
    // the next Paint.
    if (component == m_iconList)
        m_iconList = nullptr;
}

void KS_Button::set_img_i(int index)
{
    m_imageIndex = index;
    invalidate();
}

void KS_Button::set_check_i(int index)
{
    m_imageCheckIndex = index;
    invalidate();
}

void KS_Button::set_icon_i(int index)
{
    m_iconIndex = index;
    invalidate();
}

void KS_Button::set_enabled(bool value)
{
    setEnabled(value);
    invalidate();
}

// A checked button's state is the unchecked one plus 4: 1 becomes 5, 2 under the mouse becomes 6,
// and 4 when disabled becomes 8.
int KS_Button::get_btn_state() const
{
    if (m_checked)
        return Enabled() ? (m_mouseInside ? 6 : 5) : 8;
    return Enabled() ? (m_mouseInside ? 2 : 1) : 4;
}

void KS_Button::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    vcl::TPanel::MouseDown(button, shift, x, y);
    // A press never switches the button off; that happens through a sibling or from code.
    if (m_checked)
        paintNow();
    else
        set_checked(true);
}

void KS_Button::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    vcl::TPanel::MouseUp(button, shift, x, y);
    paintNow();
}

void KS_Button::MouseEnter()
{
    m_mouseInside = 1;
    vcl::TPanel::MouseEnter();
}

void KS_Button::MouseLeave()
{
    m_mouseInside = 0;
    vcl::TPanel::MouseLeave();
}

void KS_Button::WndProc(vcl::TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND) {
        // A result of 1 tells Windows the background is done. The button paints itself into the
        // message's device context instead, except while sizeMoveActive is set.
        message.Result = 1;
        if (!TSizeForm::sizeMoveActive)
            PaintWindow(reinterpret_cast<HDC>(message.WParam));
        return;
    }
    vcl::TPanel::WndProc(message);
}

void KS_Button::Paint()
{
    vcl::TCanvas& canvas = Canvas();
    const RECT client = ClientRect();
    RECT face = client;
    InflateRect(&face, -2, -2);
    RECT r = client;
    const vcl::TColor lo = m_colors.color(KS_Colors::BorderLo);
    const vcl::TColor hi = m_colors.color(KS_Colors::BorderHi);
    // Frame3D shrinks r by the width it draws, so the outer bevel, the border and the inner bevel
    // nest in the order of the calls.
    auto bevel = [&](vcl::TBevelCut cut) {
        if (cut == vcl::bvLowered)
            vcl::Frame3D(canvas, r, lo, hi, BevelWidth());
        else if (cut == vcl::bvRaised)
            vcl::Frame3D(canvas, r, hi, lo, BevelWidth());
    };
    bevel(BevelOuter());
    vcl::Frame3D(canvas, r, Color(), Color(), BorderWidth());
    bevel(BevelInner());
    drawVertGradient(canvas.Handle(), face, m_colors.color(KS_Colors::GradientHi),
                     m_colors.color(KS_Colors::GradientLo));

    // A disabled button loses this image but keeps its icon and caption. A 32-pixel image on a
    // button 100 wide lands at x = 34.
    if (m_imageList && Enabled() && m_imageIndex >= 0) {
        const int x = (Width() - m_imageList->Width) / 2;
        const int y = ImageAlign == at_TOP      ? 0
                      : ImageAlign == at_BOTTOM ? Height() - m_imageList->Height - 5
                                                : (Height() - m_imageList->Height) / 2;
        m_imageList->Draw(canvas, x, y, m_imageIndex);
    }
    if (m_iconList && m_iconIndex != -1)
        m_iconList->Draw(canvas, 15, Height() - 15 - m_iconList->Height, m_iconIndex);
    if (Type == bt_RADIO_BUTTON && m_iconList && m_checked && m_imageCheckIndex >= 0)
        m_iconList->Draw(canvas, 10, 10, m_imageCheckIndex);

    const std::wstring caption = Caption();
    if (caption.empty())
        return;
    canvas.Font.Assign(m_font);
    // With a clear brush the gradient stays visible behind the letters; the solid style is put
    // back for later drawing.
    canvas.Brush.setStyle(vcl::bsClear);
    RECT text = face;
    text.bottom = text.top + canvas.TextHeight(caption);
    canvas.DrawText(caption, text, DT_CENTER | DT_NOCLIP);
    canvas.Brush.setStyle(vcl::bsSolid);
}
