// The number of live GDI objects of this process, to show that drawing
// leaves none behind. Wine answers GetGuiResources with 0, but accepts a
// bare table index as a handle, so the table is walked there instead.
#pragma once

#include <windows.h>

#include <cstdint>

inline int liveGdiObjects()
{
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported)
        return static_cast<int>(reported);
    int count = 0;
    for (uintptr_t index = 1; index < 0x10000; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)))
            ++count;
    return count;
}
