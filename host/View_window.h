// The stand-in host's plain 3-D view in its main window: the rendered top
// view of the model with what the plugin draws over it on every paint, a
// left click that selects and picks a point, and a right click that shows
// the context menu the plugin fills.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace view {

// Makes the view as a child of the parent; the host's view rectangle follows
// its size.
HWND create(HWND parent, int x, int y, int width, int height);

// A left click at a point of the view, as the user's: the object under it
// becomes the selection (none when it hits nothing), the click is what
// get_clicked_pos answers, and the plugin hears on_selection_change.
void click(HWND window, int x, int y);

// A right click: the menu is emptied and the plugin asked to fill it
// (on_context_menu); answers the ids of the buttons it offered, in order.
std::vector<int32_t> contextEntries();

// A right click by the user: the plugin's entries as a menu at the point of
// the view; a chosen entry is clicked as the host clicks a button.
void showContextMenu(HWND window, int x, int y);

// Repaints when the plugin asked the host to redraw since the last call.
void redrawIfAsked(HWND window);

} // namespace view
