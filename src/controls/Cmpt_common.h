// The maker's common controls, as far as the plugin colours and paints them.
#pragma once

#include "platform/vcl/Canvas.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Controls.h"

#include <windows.h>

#include <cstdint>
#include <functional>

// The colour with `amount` added to each of red, green and blue, each kept
// within 0 to 255; system colours are resolved first. Red in the low byte.
vcl::TColor shiftColor(vcl::TColor colour, int32_t amount);

// A panel with a two-coloured bevel.
class KS_Panel : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;

    // Index 0: the dark bevel (ColorBorderLo); 1: the light one
    // (ColorBorderHi). Repaints the panel; any other index does nothing.
    void set_colors(int index, vcl::TColor colour);

    vcl::TColor ColorBorderLo = vcl::clBlack;
    vcl::TColor ColorBorderHi = vcl::clWhite;
};

enum TBevelType : int { bvtLowered = 0, bvtRaised = 1, bvtStripes = 2, bvtDots = 3 };

class KS_splitter : public vcl::TControl {
public:
    using vcl::TControl::TControl;

    // Each stores a changed value and repaints; an unchanged one does nothing.
    void setBevelType(TBevelType type);
    void setColorBorderHi(vcl::TColor colour);
    void setColorBorderLo(vcl::TColor colour);

    TBevelType BevelType() const { return m_bevelType; }
    vcl::TColor ColorBorderHi() const { return m_colorBorderHi; }
    vcl::TColor ColorBorderLo() const { return m_colorBorderLo; }

    bool Beveled = false;

private:
    TBevelType m_bevelType = bvtLowered;
    vcl::TColor m_colorBorderHi = vcl::clWhite;
    vcl::TColor m_colorBorderLo = vcl::clBlack;
};

// A speed button that may carry a drop-down part for its popup menu.
class KS_custom_button : public vcl::TControl {
public:
    using Painter = std::function<void(KS_custom_button& button, vcl::TCanvas& canvas)>;

    // The background painters every button uses: pressed, hot, normal.
    static Painter m_draw_normal;
    static Painter m_draw_hover;
    static Painter m_draw_down;

    using vcl::TControl::TControl;

    // Paints the background with the painter of the button's state; `hot`
    // means the mouse is over the button or it is selected. A painter that is
    // not set is skipped.
    void paintBackground(vcl::TCanvas& canvas, bool hot, bool pressed);

    // Keeps the drop-down flag from a mouse position in client coordinates.
    void mouseMoved(int x, int y);
    bool MouseOverDropDown() const { return m_mouseOverDropDown; }

    bool Separator = false;
    bool Vertical = false;
    bool DownWhenDisabled = false;
    bool WholeBtnDropDown = false;
    int DropDownWidth = 10;
    bool Down = false;

private:
    bool m_mouseOverDropDown = false;
};
