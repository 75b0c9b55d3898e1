// A picture of a window as the user sees it, written as PNG: the window, its
// visible child windows and the visible popups it owns (hints, menus), each
// printed into one 32-bit bitmap at its place, bottom of the z-order first.
// Printing (WM_PRINT / WM_PRINTCLIENT) needs no screen, so it works with a
// display driver that shows nothing.
#pragma once

#include <windows.h>

#include <string>

namespace vcl {

// False when the window is not one or the file cannot be written; an
// existing file is replaced only by a complete picture.
bool captureToPng(HWND window, const std::wstring& path);

} // namespace vcl
