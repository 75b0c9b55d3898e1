/*
 * Picks the part of the desktop a window may use. Points and windows are first turned into
 * rectangles, and every look-up ends in the overload that takes a list and ranks its areas.
 * Look-ups without a list of their own ask g_source each time, so a replaced source or a changed
 * monitor layout counts from the next call on.
 */
#include "platform/vcl/Work_area.h"

#include <algorithm>

namespace vcl {

namespace {

BOOL CALLBACK addWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // A monitor whose query fails is left out of the list; the rest are still visited, since only
    // FALSE ends the enumeration.
    if (GetMonitorInfoW(monitor, &info))
        reinterpret_cast<std::vector<RECT>*>(list)->push_back(info.rcWork);
    return TRUE;
}

WorkAreasSource g_source = &systemWorkAreas;

} // namespace

std::vector<RECT> systemWorkAreas()
{
    std::vector<RECT> areas;
    EnumDisplayMonitors(nullptr, nullptr, &addWorkArea, reinterpret_cast<LPARAM>(&areas));
    return areas;
}

WorkAreasSource setWorkAreasSource(WorkAreasSource source)
{
    const WorkAreasSource previous = g_source;
    g_source = source ? source : &systemWorkAreas;
    return previous;
}

std::vector<RECT> workAreas() { return g_source(); }

RECT workAreaOf(const RECT& anchor) { return workAreaOf(anchor, workAreas()); }

RECT workAreaOf(const RECT& anchor, const std::vector<RECT>& areas)
{
    // In 64 bits: a stored placement may hold any 32-bit values.
    using Wide = long long;
    const RECT* best = nullptr;
    Wide bestShare = 0, bestDistance = 0;
    for (const RECT& area : areas) {
        const Wide w = Wide{std::min(anchor.right, area.right)} - std::max(anchor.left, area.left);
        const Wide h = Wide{std::min(anchor.bottom, area.bottom)} - std::max(anchor.top, area.top);
        const Wide share = w > 0 && h > 0 ? w * h : 0;
        const Wide dx = std::max<Wide>({0, Wide{area.left} - anchor.right, Wide{anchor.left} - area.right});
        const Wide dy = std::max<Wide>({0, Wide{area.top} - anchor.bottom, Wide{anchor.top} - area.bottom});
        const Wide distance = dx * dx + dy * dy;
        // Overlap ranks first and distance counts only while nothing overlaps; on a tie the
        // earlier area stays. An anchor spanning x 1900 to 2000, 100 high, shares 20 * 100 = 2000
        // with an area ending at 1920 and 8000 with its right neighbour, which wins.
        if (!best || share > bestShare || (share == bestShare && share == 0 && distance < bestDistance)) {
            best = &area;
            bestShare = share;
            bestDistance = distance;
        }
    }
    return best ? *best : anchor;
}

// One pixel wide and high, because an empty rectangle would have no overlap with any area.
RECT workAreaAt(POINT at) { return workAreaOf(RECT{at.x, at.y, at.x + 1, at.y + 1}); }

RECT workAreaOf(HWND window)
{
    RECT r{0, 0, 1, 1};
    if (window && IsWindow(window))
        GetWindowRect(window, &r);
    return workAreaOf(r);
}

} // namespace vcl
