/*
 * Holds the GDI+ token, which doubles as the started flag, and a map of replacement texts that
 * falls back to the original text.
 */
#include "platform/dx/Dx_pack.h"

#include <windows.h>
#include <gdiplus.h>

#include <map>

namespace dx {

namespace {

ULONG_PTR g_token = 0;

std::map<std::wstring, std::wstring>& replacements()
{
    static std::map<std::wstring, std::wstring> texts;
    return texts;
}

} // namespace

void initialize()
{
    if (g_token)
        return;
    Gdiplus::GdiplusStartupInput input;
    // A failed start leaves the token at 0, so finalize() does nothing and a later initialize()
    // tries again.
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

void setResourceString(const std::wstring& original, const std::wstring& text)
{
    replacements()[original] = text;
}

std::wstring resourceString(const std::wstring& original)
{
    const auto it = replacements().find(original);
    return it == replacements().end() ? original : it->second;
}

} // namespace dx
