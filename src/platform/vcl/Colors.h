// Colours as the forms and controls keep them: red in the lowest byte, green,
// then blue. A value whose highest byte is 0xFF names a system colour by its
// index (COLOR_WINDOW and so on) in the low byte; it is resolved to red,
// green and blue only when something is drawn with it.
#pragma once

#include <cstdint>

namespace vcl {

using TColor = int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);

constexpr TColor systemColor(int index) { return clSystemColor + index; }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor clScrollBar = systemColor(0);
constexpr TColor clWindow = systemColor(5);
constexpr TColor clWindowFrame = systemColor(6);
constexpr TColor clWindowText = systemColor(8);
constexpr TColor clHighlight = systemColor(13);
constexpr TColor clHighlightText = systemColor(14);
constexpr TColor clBtnFace = systemColor(15);
constexpr TColor clBtnShadow = systemColor(16);
constexpr TColor clGrayText = systemColor(17);
constexpr TColor clBtnText = systemColor(18);
constexpr TColor clBtnHighlight = systemColor(20);
constexpr TColor cl3DDkShadow = systemColor(21);
constexpr TColor cl3DLight = systemColor(22);
constexpr TColor clInfoText = systemColor(23);
constexpr TColor clInfoBk = systemColor(24);

// True for a colour that names a system colour.
constexpr bool isSystemColor(TColor colour)
{
    return (static_cast<uint32_t>(colour) & 0xFF000000u) == 0xFF000000u;
}

// The plain red-green-blue value of a colour, system colours resolved.
uint32_t colorToRgb(TColor colour);

} // namespace vcl
