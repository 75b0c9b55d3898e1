/*
 * Resolves a colour for drawing: a negative value is looked up by its low byte, so clWindow
 * (0xFF000005) asks the system for index 5.
 */
#include "platform/vcl/Colors.h"

#include <windows.h>

namespace vcl {

uint32_t colorToRgb(TColor colour)
{
    if (colour < 0)
        return GetSysColor(colour & 0xFF);
    return static_cast<uint32_t>(colour) & 0xFFFFFF;
}

} // namespace vcl
