#include "controls/Ks_captionpanel.h"

#include "controls/Cmpt_common.h"

KS_Panel::KS_Panel(vcl::TComponent* owner) : vcl::TPanel(owner) {}

void KS_Panel::set_colors(int index, vcl::TColor colour)
{
    if (index == 0)
        m_colorBorderLo = colour;
    else if (index == 1)
        m_colorBorderHi = colour;
    else
        return;
    invalidate();
}

void KS_Panel::set_grad(int index, vcl::TColor colour)
{
    if (index == 0)
        m_colorGradientLo = colour;
    else if (index == 1)
        m_colorGradientHi = colour;
    else
        return;
    invalidate();
}

void KS_Panel::set_transparent(bool value)
{
    m_transparent = value;
    invalidate();
}

// Every pixel is painted once by Paint; there is nothing to erase.
void KS_Panel::WndProc(vcl::TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND)
        return;
    vcl::TPanel::WndProc(message);
}

void KS_Panel::Paint()
{
    vcl::TCanvas& canvas = Canvas();
    RECT r = ClientRect();
    auto bevel = [&](vcl::TBevelCut cut) {
        if (cut == vcl::bvLowered)
            vcl::Frame3D(canvas, r, m_colorBorderLo, m_colorBorderHi, BevelWidth());
        else if (cut == vcl::bvRaised)
            vcl::Frame3D(canvas, r, m_colorBorderHi, m_colorBorderLo, BevelWidth());
    };
    bevel(BevelOuter());
    vcl::Frame3D(canvas, r, Color(), Color(), BorderWidth());
    bevel(BevelInner());
    if (BevelInner() == vcl::bvNone && BevelOuter() == vcl::bvNone && m_transparent) {
        paintParentBackground(*this, canvas.Handle());
        return;
    }
    if (m_colorGradientLo != 0 || m_colorGradientHi != 0)
        drawVertGradient(canvas.Handle(), r, m_colorGradientHi, m_colorGradientLo);
    else
        fillSolidRect(canvas, r, Color());
    const std::wstring caption = Caption();
    if (caption.empty())
        return;
    // The caption stands on the colour the fill left as the background.
    canvas.Font.Assign(Font());
    const int h = canvas.TextHeight(L"W");
    r.top = (r.top + r.bottom - h) / 2;
    r.bottom = r.top + h;
    const UINT align = Alignment() == vcl::taLeftJustify    ? DT_LEFT
                       : Alignment() == vcl::taRightJustify ? DT_RIGHT
                                                            : DT_CENTER;
    HDC dc = canvas.Handle();
    SetBkMode(dc, OPAQUE);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r, align | DT_VCENTER | DT_EXPANDTABS);
}

void paintParentBackground(vcl::TWinControl& control, HDC dc)
{
    vcl::TWinControl* parent = control.Parent();
    if (!parent || !parent->HandleAllocated() || !control.HandleAllocated())
        return;
    POINT origin{0, 0};
    MapWindowPoints(control.Handle(), parent->Handle(), &origin, 1);
    const int saved = SaveDC(dc);
    OffsetWindowOrgEx(dc, origin.x, origin.y, nullptr);
    parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0); // graphic children included
    RestoreDC(dc, saved);
}
