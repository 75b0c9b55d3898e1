/*
 * Turns scroll codes and new limits into the first and last shown index of a day or row range.
 * scroll() picks a target for setPosition(), which on a change runs recalc(): that fits the range
 * to the owner's geometry, stores Position and Last, sets the scroll bar and then notifies the
 * owner.
 */
#include "controls/Ks_plan_scroll.h"

#include <algorithm>

namespace KS {

void TRange::updateScrollBar()
{
    HWND window = Owner ? Owner->rangeWindow() : nullptr;
    if (!window)
        return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nPos = Position;
    info.nMin = getMin();
    info.nMax = getMax();
    const int page = Last - Position + 1;
    // nPage is unsigned, so a negative page would turn into a huge one.
    info.nPage = static_cast<UINT>(std::max(page, 0));
    BarNeeded = info.nMax >= page;
    SetScrollInfo(window, Bar, &info, TRUE);
}

int TRange::thumbPosition(unsigned low) const
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS | SIF_TRACKPOS;
    HWND window = Owner ? Owner->rangeWindow() : nullptr;
    if (!window || !GetScrollInfo(window, Bar, &info))
        return static_cast<int>(low & 0xFFFF);
    // Position 70000 arrives as 4464 in the low 16 bits; the bar's 32-bit nTrackPos helps to
    // restore it.
    return widenThumb(low, info.nTrackPos, info.nMin, info.nMax);
}

void TRange::scroll(int code, int pos)
{
    HWND window = Owner ? Owner->rangeWindow() : nullptr;
    const int current = window ? GetScrollPos(window, Bar) : Position;
    setPosition(scrollTarget(code, current, pos, Step, Position, Last, getMin(), getMax()));
    if (Owner)
        Owner->rangeScrolled();
}

void TDays::recalc()
{
    const PlanGeometry g = Owner->geometry();
    const RangeFit fit = fitDays(Position, MinDay, MaxDay, g.clientWidth - g.total, LeftMargin, Step, DayWidth);
    // Stored directly, since setPosition() would run recalc() again.
    Position = fit.position;
    Last = fit.last;
    updateScrollBar();
    Owner->rangeChanged(*this);
}

void TDays::setMin(int value)
{
    if (value == MinDay)
        return;
    // Keeps the distance from the first day: when MinDay goes from 0 to 5, Position 12 becomes 17
    // before recalc() fits it.
    Position += value - MinDay;
    MinDay = value;
    recalc();
}

void TDays::setMax(int value)
{
    if (value == MaxDay)
        return;
    MaxDay = value;
    recalc();
}

void TDays::setPosition(int value)
{
    if (value == Position)
        return;
    Position = value;
    recalc();
}

void TRows::recalc()
{
    const PlanGeometry g = Owner->geometry();
    const RangeFit fit = fitRows(Position, count(), g.clientHeight, g.headerHeight, RowHeight);
    Position = fit.position;
    Last = fit.last;
    updateScrollBar();
    Owner->rangeChanged(*this);
}

void TRows::setPosition(int value)
{
    if (value == Position)
        return;
    Position = value;
    recalc();
}

} // namespace KS
