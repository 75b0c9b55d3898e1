// The maker's common controls, as far as the plugin colours them.
#pragma once

#include "platform/vcl/Colors.h"

#include <windows.h>

#include <cstdint>

// The colour with `amount` added to each of red, green and blue, each kept
// within 0 to 255; system colours are resolved first. Red in the low byte.
vcl::TColor shiftColor(vcl::TColor colour, int32_t amount);

// A panel with a two-coloured bevel.
class KS_Panel {
public:
    // Index 0: the dark bevel (ColorBorderLo); 1: the light one
    // (ColorBorderHi). Repaints the panel; any other index does nothing.
    void set_colors(int index, vcl::TColor colour);

    // The window the panel paints in; null while it has none.
    HWND handle = nullptr;
    intptr_t Tag = 0;
    vcl::TColor Color = vcl::clBtnFace;
    bool ParentColor = false;
    vcl::TColor ColorBorderLo = vcl::clBlack;
    vcl::TColor ColorBorderHi = vcl::clWhite;

    // Setting a colour of its own ends taking the parent's.
    void setColor(vcl::TColor colour)
    {
        Color = colour;
        ParentColor = false;
    }

private:
    void repaint();
};
