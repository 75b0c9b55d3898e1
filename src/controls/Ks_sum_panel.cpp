/*
 * Paints a bevelled, two-part gradient with a caption over it and keeps the panel's width in step
 * with that caption. A new caption or font goes through update_width, which measures on a
 * temporary memory DC, sets the width and invalidates. BeginUpdate and EndUpdate share
 * m_updateCount with WndProc, which drops paint messages while the count is above 0, so the calls
 * must be paired for the panel to show its changes. GetPanelTextSize measures with the same
 * alignment and wrapping flags that Paint draws with.
 */
#include "controls/Ks_sum_panel.h"

#include "controls/Drawhtml.h"
#include "controls/Sizeform.h"

#include <algorithm>

KS_sum_panel::KS_sum_panel(vcl::TComponent* owner) : vcl::TCustomPanel(owner) {}

void KS_sum_panel::set_colors(const KS_Colors& colours) { m_colors.Assign(&colours); }

void KS_sum_panel::set_caption(const std::wstring& caption)
{
    m_caption = caption;
    update_width();
}

void KS_sum_panel::set_font(const vcl::TFont& font)
{
    m_font.Assign(font);
    update_width();
}

void KS_sum_panel::update_width()
{
    HDC dc = CreateCompatibleDC(nullptr);
    int w = 0;
    {
        // The inner block ends the canvas's life before its DC is deleted.
        vcl::TCanvas measuring(dc);
        measuring.Font.Assign(m_font);
        w = measuring.TextWidth(m_caption + L"  ");
    }
    DeleteDC(dc);
    // With MinWidth 60 and a border of 3, a text of 70 gives 76 and one of 40 gives 60.
    setWidth(std::max(MinWidth, w + 2 * BorderWidth()));
    invalidate();
}

void KS_sum_panel::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0)
        invalidate();
}

UINT KS_sum_panel::alignmentFormat() const
{
    switch (Alignment()) {
    case vcl::taLeftJustify:
        return DT_LEFT;
    case vcl::taRightJustify:
        return DT_RIGHT;
    default:
        return DT_CENTER;
    }
}

int KS_sum_panel::GetPanelTextSize()
{
    RECT r = ClientRect();
    InflateRect(&r, -BorderWidth(), -BorderWidth());
    HDC dc = CreateCompatibleDC(nullptr);
    int height = 0;
    {
        vcl::TCanvas canvas(dc);
        canvas.Font.Assign(m_font);
        height = drawTextInCell(canvas.fontHandle(), 4, m_font.Color(),
                                alignmentFormat() | DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER,
                                m_caption, r);
    }
    DeleteDC(dc);
    return height + 2 * BevelWidth();
}

void KS_sum_panel::Paint()
{
    vcl::TCanvas& canvas = Canvas();
    RECT r = ClientRect();
    const vcl::TColor lo = m_colors.color(KS_Colors::BorderLo);
    const vcl::TColor hi = m_colors.color(KS_Colors::BorderHi);
    // Frame3D shrinks r by the bevel it draws, so the inner bevel lies inside the outer one and
    // the gradients fill only what is left.
    auto bevel = [&](vcl::TBevelCut cut) {
        if (cut == vcl::bvLowered)
            vcl::Frame3D(canvas, r, lo, hi, BevelWidth());
        else if (cut == vcl::bvRaised)
            vcl::Frame3D(canvas, r, hi, lo, BevelWidth());
    };
    bevel(BevelOuter());
    bevel(BevelInner());
    const int mid = (r.top + r.bottom) / 2;
    drawVertGradient(canvas.Handle(), RECT{r.left, r.top, r.right, mid}, m_colors.color(KS_Colors::SelGradientHi),
                     m_colors.color(KS_Colors::SelGradientLo));
    drawVertGradient(canvas.Handle(), RECT{r.left, mid, r.right, r.bottom}, m_colors.color(KS_Colors::SelGradientMid),
                     m_colors.color(KS_Colors::SelGradientLo));
    canvas.Brush.setStyle(vcl::bsClear);
    canvas.Font.Assign(m_font);
    InflateRect(&r, -BorderWidth(), -BorderWidth());
    drawTextInCell(canvas.fontHandle(), 4, m_font.Color(), alignmentFormat() | DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER,
                   m_caption, r);
    canvas.Brush.setStyle(vcl::bsSolid);
}

void KS_sum_panel::WndProc(vcl::TMessage& message)
{
    switch (message.Msg) {
    case WM_PAINT:
        if (m_updateCount > 0) {
            // Validated, or the system would ask again at once.
            if (HandleAllocated())
                ValidateRect(Handle(), nullptr);
            return;
        }
        break;
    case WM_ERASEBKGND:
        // A result of 1 tells the system that the background is dealt with. The panel paints its
        // whole face here, unless updates are held back or TSizeForm::sizeMoveActive is set.
        message.Result = 1;
        if (m_updateCount == 0 && !TSizeForm::sizeMoveActive)
            PaintWindow(reinterpret_cast<HDC>(message.WParam));
        return;
    default:
        break;
    }
    vcl::TCustomPanel::WndProc(message);
}
