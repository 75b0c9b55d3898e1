// The two scrollable ranges of the schedule chart: day indices across
// (TDays) and rows down (TRows), each shown on one of the window's scroll
// bars. The chart that owns them answers through TRangeOwner.
#pragma once

#include "controls/Ks_plan_core.h"

#include <windows.h>

namespace KS {

class TRange;

// What a range asks of the chart that shows it.
class TRangeOwner {
public:
    // The window whose scroll bars show the ranges; null before it is made.
    virtual HWND rangeWindow() = 0;
    // The client size, the table's width and the header's height.
    virtual PlanGeometry geometry() const = 0;
    // The range moved or its page changed: what it shows is to be repainted.
    virtual void rangeChanged(const TRange& range) = 0;
    // The range scrolled: a hint over a cell would stand in the wrong place.
    virtual void rangeScrolled() = 0;

protected:
    ~TRangeOwner() = default;
};

class TRange {
public:
    TRange(TRangeOwner* owner, int bar) : Bar(bar), Owner(owner) {}
    virtual ~TRange() = default;

    virtual void recalc() = 0;
    virtual int getMin() const = 0;
    virtual int getMax() const = 0;
    virtual void setMin(int) {}
    virtual void setMax(int) {}
    virtual void setPosition(int value) = 0;

    // Shows the range on the owner's scroll bar.
    void updateScrollBar();
    // Moves by a scroll code from the bar's position, clamped to the range.
    void scroll(int code, int pos);
    // The thumb's whole position, of which a scroll message carries the
    // low 16 bits.
    int thumbPosition(unsigned low) const;

    int Position = 0;
    int Last = 0;
    int Bar = SB_VERT;
    bool BarNeeded = false;
    int Step = 1;
    TRangeOwner* Owner;
};

class TDays : public TRange {
public:
    explicit TDays(TRangeOwner* owner) : TRange(owner, SB_HORZ) {}

    void recalc() override;
    int getMin() const override { return MinDay; }
    int getMax() const override { return MaxDay; }
    void setMin(int value) override;
    void setMax(int value) override;
    void setPosition(int value) override;

    int DayWidth = 19;
    int LeftMargin = 20; // blank strip between the table and the first day
    int MinDay = 0;
    int MaxDay = 0;
    int Scale = 1; // 1 days, 2 weeks, 3 months
};

class TRows : public RowList, public TRange {
public:
    explicit TRows(TRangeOwner* owner) : TRange(owner, SB_VERT) {}

    void recalc() override;
    int getMin() const override { return 0; }
    int getMax() const override { return count(); }
    void setPosition(int value) override;
};

} // namespace KS
