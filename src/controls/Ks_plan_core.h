// The window-free part of the schedule chart: its rows, works and links, the
// rebuild of the rows from a node tree, the arithmetic of its two scroll
// ranges, the mapping between days, rows and pixels, the calendar and the
// header label texts, and the choice of a link's route. The control in
// Ks_plan.h keeps the state and hands it to these functions.
#pragma once

#include "base/Smp_tree.h"
#include "platform/vcl/Colors.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KS {

class TPlan;

// No colour of its own (a summary bar drawn as a grey hatch).
constexpr vcl::TColor clNone = 0x1FFFFFFF;
// The critical colours: a bar or milestone fill, and a milestone outline or link.
constexpr vcl::TColor clCriticalFill = 0x525EFF;
constexpr vcl::TColor clCriticalLine = 0x1E2DFF;

enum TEditorType : uint8_t { etNone, etText, etMultiLine, etNumber, etDateTime, etBool };

struct TEditorValue {
    TEditorType type = etNone;
    std::wstring text;
    int number = 0;
    double date = 0; // a whole day
    bool checked = false;
};

// Values of different types differ; otherwise the field of their type is
// compared, and a type without one always counts as changed.
bool valuesDiffer(const TEditorValue& a, const TEditorValue& b);

enum TLinkType : uint8_t { ltStart, ltStop };

// A work as the owner describes it; the control reads these fields only.
struct TWork {
    int start = 0;
    int stop = 0; // the day after the last; stop == start is a milestone
    vcl::TColor colour = vcl::clSilver;
    uint8_t type = 0; // 0 ordinary, 1 summary
    int id = 0;
    int notBefore = 0; // 0: none
    int deadline = 0;  // 0: none
    bool critical = false;

    bool milestone() const { return stop == start; }
    bool summary() const { return type == 1; }
};

class RowList;

struct TRow {
    Smp_Node_Ex* node = nullptr;
    RowList* rows = nullptr;
    std::vector<TWork> works;
    int index = 0;
};

// The rows of the last rebuild, owned, in display order.
class RowList : public std::vector<TRow*> {
public:
    RowList() = default;
    RowList(const RowList&) = delete;
    RowList& operator=(const RowList&) = delete;
    ~RowList() { clear(); }

    TRow* addRow(Smp_Node_Ex* node);
    void clear();
    int count() const { return static_cast<int>(size()); }

    std::map<const Smp_Node_Ex*, int> nodeIndex;
    int RowHeight = 24;
    int Pad = 4; // vertical inset of bars and cell text
};

struct TLink {
    TLinkType type1 = ltStop;
    int day1 = 0;
    int row1 = -1; // -1 hides the link
    TWork* work1 = nullptr;
    TLinkType type2 = ltStart;
    int day2 = 0;
    int row2 = -1;
    TWork* work2 = nullptr;
    int span = 0; // days from day1 to the arrow's end
    vcl::TColor colour = vcl::clBlack;
    bool highlighted = false;
    bool error = false;
    TPlan* plan = nullptr;
    bool band = false;
    bool critical = false;
    bool dashNonWorking = false;
};

// The links of the last rebuild, owned; a rebuild deletes them all.
class TLinks {
public:
    explicit TLinks(TPlan* owner = nullptr) : plan(owner) {}
    TLinks(const TLinks&) = delete;
    TLinks& operator=(const TLinks&) = delete;

    // A new link of this chart, appended.
    TLink& add();
    void clear() { items.clear(); }
    int count() const { return static_cast<int>(items.size()); }
    TLink& operator[](int index) { return *items[static_cast<size_t>(index)]; }

    TPlan* plan = nullptr;
    std::vector<std::unique_ptr<TLink>> items;
};

// error → red; highlighted → the focus colour darkened; critical; its own.
vcl::TColor linkColour(const TLink& link, vcl::TColor focusGradientMid);

// Marks exactly the links that touch the work (none for null); the links
// whose mark changed are appended to `changed` when given.
void highlightLinks(TLinks& links, const TWork* selected, std::vector<TLink*>* changed = nullptr);

// 0: down the first end's column, then across; 1: across, then down at the
// second end; 2: a detour half a row above or below the first end.
int linkRoute(TLinkType type1, TLinkType type2, int span, bool up);

// ---- Rebuild

// What a rebuild needs of the selection before it: copies taken when the
// selection was made, never read through the old tree.
struct SelectionMemory {
    const Smp_Node_Ex* node = nullptr; // compared as a value only
    uint32_t data = 0;
    int workId = 0;
};

struct RebuildHooks {
    std::function<bool(Smp_Node_Ex* node)> visible; // none: every node
    std::function<void(TRow& row)> getWorks;
};

struct RebuildResult {
    TRow* row = nullptr;
    TWork* work = nullptr;
};

// Clears `rows` and fills it from `root` on in display order. The row of
// the remembered node (or of a node with the remembered non-zero data word)
// and its work with the remembered id come back; the first row when no row
// matched.
RebuildResult rebuildRows(RowList& rows, Smp_Node_Ex* root, const SelectionMemory& memory, const RebuildHooks& hooks);

// ---- Ranges

struct RangeFit {
    int position = 0;
    int last = 0;
};

// The days that fit the chart's width from `position` on, kept within
// MinDay and MaxDay.
RangeFit fitDays(int position, int minDay, int maxDay, int chartWidth, int leftMargin, int step, int dayWidth);
// The rows that fit below the header; the list's end stays at the bottom.
RangeFit fitRows(int position, int count, int clientHeight, int headerHeight, int rowHeight);
// Where a scroll code moves a range that shows position..last of min..max,
// starting from `current` (the bar's position); `thumb` for the thumb codes.
int scrollTarget(int code, int current, int thumb, int step, int position, int last, int min, int max);
// A scroll message carries only the low 16 bits of the thumb's position:
// the position with those bits within min..max nearest to `reference`
// (the bar's own tracking position), nearest of all when none is in range.
int widenThumb(unsigned low, int reference, int min, int max);

// ---- Coordinates

// A snapshot of what the mapping between days, rows and pixels reads.
struct PlanGeometry {
    int total = 0;        // the table's width: the time axis starts here
    int headerHeight = 50;
    int leftMargin = 20;
    int dayWidth = 19;
    int step = 1;
    int dayPosition = 0;
    int rowPosition = 0;
    int rowHeight = 24;
    int pad = 4;
    int clientWidth = 0;
    int clientHeight = 0;

    int dayToX(int day, bool clamp = true) const;
    int rowToY(int index) const;
    int rowTop(int index) const;
    int dayAt(int x) const;
    int rowAt(int y) const;
    RECT barRect(const TWork& work, int row, int offset) const;
    POINT edgePoint(const TWork& work, int row, bool end) const;
};

struct ColumnSpan {
    int left = 0;
    int width = 0;
    bool visible = true;
};
// The index of the first visible column that holds x (its borders
// included, so the left column wins a border); -1 right of `total`.
int columnAt(const std::vector<ColumnSpan>& columns, int total, int x);

// ---- Hit tests

enum TWorkEdge : uint8_t { weNone, weStart, weStop, weInside };

struct WorkHit {
    TWorkEdge edge = weNone;
    TWork* work = nullptr;
};

// The first work of the row around x: 20 pixels of slack for the selected
// work, 2 for others, half a row more for a milestone.
TWork* workAtX(const PlanGeometry& g, std::vector<TWork>& works, const TWork* selected, int x);

// The work edge nearest to x (mode 1, pressing or hovering: the selected
// work only; 0, dropping; 2, dragging, with a wider threshold). A summary
// work has no edges; then, or beyond the threshold, "inside" when x lies
// between the nearest work's ends.
WorkHit workHitAt(const PlanGeometry& g, std::vector<TWork>& works, const TWork* selected, int x, int mode);

// The column a press at x in the header of column `col` resizes: near its
// right border the column itself, near its left border the previous visible
// column (none before the first visible one); -1 away from a border.
int resizedColumnAt(const std::vector<ColumnSpan>& columns, int col, int x);

// ---- Calendar and labels

int floorDiv(int a, int b);
int floorMod(int a, int b);

// 0 Monday … 6 Sunday; with startDate 0 plain weeks of seven days.
int weekdayIndex(double startDate, int day);
bool isSunday(double startDate, int day);
bool isLastDayOfMonth(double startDate, int day);
bool isLastDayOfQuarter(double startDate, int day);
// Without an owner's answer: the first five days of every seven.
bool defaultWorkingDay(int day);

struct LabelStyle {
    double startDate = 0;
    int dayWidth = 19;
    bool numbered = true;
    int scale = 1; // 1 days, 2 weeks, 3 months
};

std::wstring dayLabel(const LabelStyle& style, int day);
std::wstring weekLabel(const LabelStyle& style, int day);
std::wstring monthLabel(const LabelStyle& style, int day);
std::wstring quarterLabel(const LabelStyle& style, int day);
std::wstring dayNumberLabel(int day);

} // namespace KS
