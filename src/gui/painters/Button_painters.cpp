// The topics window's painters for the library's tool-bar buttons: a plain
// background, the host's hover and pressed fills, and the down arrow of the
// buttons that open a menu.
#include "gui/painters/Button_painters.h"

#include "controls/Cmpt_common.h"
#include "controls/Ks_custom_button.h"
#include "platform/dx/Dx_controls.h"
#include "platform/vcl/Canvas.h"

namespace {

// The arrow is always drawn by the pack's skin number 7, whatever the host's
// theme; of the skins the stand-in pack holds, that is the 2013 white one.
TdxCustomRibbonSkin& arrowSkin()
{
    static TdxWhiteRibbon2013Skin skin;
    return skin;
}

void paintFilled(KS_custom_button& button, vcl::TCanvas& canvas, vcl::TColor fill)
{
    fillSolidRect(canvas, button.ClientRect(), fill);
    if (button.hasDropDown())
        paintDropDownArrow(button, canvas);
}

} // namespace

RECT dropDownArrowRect(const RECT& r, int w, bool vertical)
{
    // Integer halves truncate towards zero, as the arrow always sat.
    int left = 0;
    int top = 0;
    if (vertical) {
        top = (r.bottom - w - 1 + r.bottom - 3) / 2;
        left = (r.left + r.right - 4) / 2;
    } else {
        left = (r.right - w - 1 + r.right - 4) / 2;
        top = (r.top + r.bottom - 3) / 2;
    }
    return RECT{left, top, left + 5, top + 4};
}

void paintDropDownArrow(KS_custom_button& button, vcl::TCanvas& canvas)
{
    const RECT arrow = dropDownArrowRect(button.ClientRect(), button.DropDownWidth, button.Vertical);
    arrowSkin().DrawArrowDown(canvas.Handle(), arrow, button.dropDownHot ? 4 : 3);
}

void paintButtonNormal(KS_custom_button& button, vcl::TCanvas& canvas)
{
    if (button.hasDropDown())
        paintDropDownArrow(button, canvas);
}

void paintButtonHover(KS_custom_button& button, vcl::TCanvas& canvas, vcl::TColor hoverColour)
{
    paintFilled(button, canvas, hoverColour);
}

void paintButtonDown(KS_custom_button& button, vcl::TCanvas& canvas, vcl::TColor downColour)
{
    paintFilled(button, canvas, downColour);
}
