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
    repaint();
}

void KS_Panel::repaint()
{
    if (handle)
        InvalidateRect(handle, nullptr, TRUE);
}
