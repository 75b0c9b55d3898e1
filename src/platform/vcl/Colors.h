// Colours as the forms and controls keep them: red in the lowest byte, green,
// then blue; a value with the highest bit set names a system colour by its
// index (COLOR_WINDOW and so on) in the low byte.
#pragma once

#include <cstdint>

namespace vcl {

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clBtnFace = clSystemColor | 15; // COLOR_BTNFACE

// The plain red-green-blue value of a colour, system colours resolved.
uint32_t colorToRgb(TColor colour);

} // namespace vcl
