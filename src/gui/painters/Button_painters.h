// The topics window's button painters.
// They paint every KS_custom_button of the plugin while installed; the
// button draws its own image and caption over them.
#pragma once

#include "platform/vcl/Colors.h"

#include <windows.h>

class KS_custom_button;
namespace vcl {
class TCanvas;
}

// Where the down arrow of a menu button goes: centred in the drop-down strip
// (DropDownWidth along the right edge, or the bottom edge when Vertical),
// 5 × 4 pixels.
RECT dropDownArrowRect(const RECT& client, int dropDownWidth, bool vertical);
// The arrow, hot while the mouse is over the drop-down part.
void paintDropDownArrow(KS_custom_button& button, vcl::TCanvas& canvas);
// Nothing but the arrow of a button that opens a menu.
void paintButtonNormal(KS_custom_button& button, vcl::TCanvas& canvas);
// The button filled with the hover (or pressed) colour, then the arrow.
void paintButtonHover(KS_custom_button& button, vcl::TCanvas& canvas, vcl::TColor hoverColour);
void paintButtonDown(KS_custom_button& button, vcl::TCanvas& canvas, vcl::TColor downColour);
