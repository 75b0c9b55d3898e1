// The library's layout panel: bevels in two colours of its own, a plain or
// vertically graded fill and its caption, all painted by itself; or, without
// bevels and when transparent, its parent's background.
#pragma once

#include "platform/vcl/Ext_ctrls.h"

class KS_Panel : public vcl::TPanel {
public:
    explicit KS_Panel(vcl::TComponent* owner = nullptr);

    // Index 0: ColorBorderLo, 1: ColorBorderHi; repaints even when unchanged.
    // Any other index does nothing.
    void set_colors(int index, vcl::TColor colour);
    // Index 0: ColorGradientLo, 1: ColorGradientHi; then repaints.
    void set_grad(int index, vcl::TColor colour);
    void set_transparent(bool value);

    vcl::TColor ColorBorderLo() const { return m_colorBorderLo; }
    vcl::TColor ColorBorderHi() const { return m_colorBorderHi; }
    vcl::TColor ColorGradientLo() const { return m_colorGradientLo; }
    vcl::TColor ColorGradientHi() const { return m_colorGradientHi; }
    bool Transparent() const { return m_transparent; }

protected:
    void Paint() override;
    void WndProc(vcl::TMessage& message) override;

private:
    vcl::TColor m_colorBorderLo = vcl::clBtnShadow;
    vcl::TColor m_colorBorderHi = vcl::clBtnHighlight;
    vcl::TColor m_colorGradientHi = 0;
    vcl::TColor m_colorGradientLo = 0;
    bool m_transparent = false;
};

// Paints the control's parent (its background, itself and its graphic
// children) into the device context, lined up under the control.
void paintParentBackground(vcl::TWinControl& control, HDC dc);
