// The work areas of the display's monitors (the desktop less the task bars),
// and the one a window, a rectangle or a point belongs to. Every placement of
// a window asks here, so a test lays out monitors of its own in one place.
#pragma once

#include <windows.h>

#include <vector>

namespace vcl {

// Where the work areas come from: the system's monitors unless a test
// replaced it. setWorkAreasSource(nullptr) goes back to the system's; it
// answers the source it replaced.
using WorkAreasSource = std::vector<RECT> (*)();
WorkAreasSource setWorkAreasSource(WorkAreasSource source);
std::vector<RECT> systemWorkAreas();
std::vector<RECT> workAreas();

// The work area of the monitor that holds most of `anchor`, the nearest one
// when it lies on none; the whole anchor when there is no monitor at all.
RECT workAreaOf(const RECT& anchor);
// The same rule over rectangles of the caller's (monitor rectangles, or
// work areas laid out by a test).
RECT workAreaOf(const RECT& anchor, const std::vector<RECT>& areas);
// The work area of the monitor a point lies on, or the nearest one.
RECT workAreaAt(POINT at);
// The work area of the monitor a window lies on; the primary monitor's (the
// one at the origin) for no window.
RECT workAreaOf(HWND window);

} // namespace vcl
