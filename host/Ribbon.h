// The stand-in host's ribbon: the plugin's groups with their large buttons
// (image above, text below), drawn by the host. A button with sub-buttons
// opens them as a menu from its arrow strip (or from anywhere on it when it
// has no click of its own); a click on a button or a menu entry goes through
// host::click, as the host's ribbon does.
#pragma once

#include <windows.h>

namespace ribbon {

// Makes the controls of every group at (x, y) of the parent; answers the
// height the ribbon takes. GDI+ must be running while the ribbon is shown.
int create(HWND parent, int x, int y);

// For the parent's window procedure; true when the message was the ribbon's.
bool onCommand(HWND parent, WPARAM wParam, LPARAM lParam);
bool onDrawItem(const DRAWITEMSTRUCT* item);

// Takes over what the plugin changed since (texts, enabled states).
void refresh();

// Frees the images.
void destroy();

} // namespace ribbon
