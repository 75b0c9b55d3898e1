#include "platform/dx/Dx_pack.h"

#include <windows.h>
#include <gdiplus.h>

namespace dx {

namespace {
ULONG_PTR g_token = 0;
}

void initialize()
{
    if (g_token)
        return;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&g_token, &input, nullptr) != Gdiplus::Ok)
        g_token = 0;
}

void finalize()
{
    if (!g_token)
        return;
    Gdiplus::GdiplusShutdown(g_token);
    g_token = 0;
}

bool initialized() { return g_token != 0; }

} // namespace dx
