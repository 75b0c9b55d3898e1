#include "controls/Cmpt_common.h"

#include <algorithm>

vcl::TColor shiftColor(vcl::TColor colour, int32_t amount)
{
    const uint32_t rgb = vcl::colorToRgb(colour);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t channel = std::clamp(static_cast<int32_t>((rgb >> shift) & 0xFF) + amount, 0, 255);
        out |= static_cast<uint32_t>(channel) << shift;
    }
    return static_cast<vcl::TColor>(out);
}

void KS_Panel::set_colors(int index, vcl::TColor colour)
{
    if (index == 0)
        ColorBorderLo = colour;
    else if (index == 1)
        ColorBorderHi = colour;
    else
        return;
    invalidate();
}

void KS_splitter::setBevelType(TBevelType type)
{
    if (type == m_bevelType)
        return;
    m_bevelType = type;
    invalidate();
}

void KS_splitter::setColorBorderHi(vcl::TColor colour)
{
    if (colour == m_colorBorderHi)
        return;
    m_colorBorderHi = colour;
    invalidate();
}

void KS_splitter::setColorBorderLo(vcl::TColor colour)
{
    if (colour == m_colorBorderLo)
        return;
    m_colorBorderLo = colour;
    invalidate();
}

KS_custom_button::Painter KS_custom_button::m_draw_normal;
KS_custom_button::Painter KS_custom_button::m_draw_hover;
KS_custom_button::Painter KS_custom_button::m_draw_down;

void KS_custom_button::paintBackground(vcl::TCanvas& canvas, bool hot, bool pressed)
{
    const Painter* painter = nullptr;
    if (pressed && Enabled())
        painter = &m_draw_down;
    else if (hot && Enabled())
        painter = &m_draw_hover;
    else if (Enabled() || (Down && DownWhenDisabled))
        painter = &m_draw_normal;
    if (painter && *painter)
        (*painter)(*this, canvas);
}

void KS_custom_button::mouseMoved(int x, int y)
{
    if (!PopupMenu() || WholeBtnDropDown)
        return;
    const bool over = Vertical ? y >= Height() - DropDownWidth : x >= Width() - DropDownWidth;
    if (over == m_mouseOverDropDown)
        return;
    m_mouseOverDropDown = over;
    invalidate();
}
