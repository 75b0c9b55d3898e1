/*
 * Computes what the schedule chart shows and where, from values its caller passes in. rebuildRows
 * turns the node tree into owned rows with their works, the range functions settle which days and
 * rows are in view, and PlanGeometry converts between those and pixels. The hit tests run works
 * through the same dayToX, so they agree with the bars that barRect places. Calendar and label
 * functions share one convention: a startDate of 0 means a relative axis with months of 28 days
 * and quarters of 84, while any other value is a real date to which the day number is added.
 */
#include "controls/Ks_plan_core.h"

#include "base/Ks_localization.h"
#include "controls/Cmpt_common.h"
#include "platform/vcl/Date_time.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace KS {

namespace {

// Library text ids of the chart.
enum : int {
    // Three of these ids start a run of consecutive texts that the labels reach by adding an
    // index: seven weekdays from 55, twelve months from 70 and four quarter numerals from 82.
    // Renumbering has to keep each run unbroken.
    textMonday = 55,
    textDayNumber = 62,
    textWeekShort = 63,
    textWeekLong = 64,
    textMonthShort = 65,
    textMonthLong = 66,
    textQuarterShort = 67,
    textQuarterLong = 68,
    textQuarterYear = 69,
    textJanuary = 70,
    textFirstNumeral = 82,
};

// Puts the arguments in place of the format's "%d", "%s" and "%lf" in
// order; the texts come from translations, so they are never handed to
// printf.
std::wstring substitute(const std::wstring& format, const std::vector<std::wstring>& args)
{
    std::wstring out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const wchar_t c = format[i + 1];
        if (c == L'%') {
            out += L'%';
            ++i;
        } else if (c == L'd' || c == L's') {
            // A missing argument becomes empty text: "%d/%s" with only "3" gives "3/". Inserted
            // text is not scanned again, so a percent sign inside an argument stays as it is.
            out += next < args.size() ? args[next++] : std::wstring();
            ++i;
        } else if (c == L'l' && i + 2 < format.size() && format[i + 2] == L'f') {
            out += next < args.size() ? args[next++] : std::wstring();
            i += 2;
        } else {
            // An unknown sequence keeps its percent sign, and the character after it is copied on
            // the next pass.
            out += format[i];
        }
    }
    return out;
}

std::wstring numberText(int id, int n) { return substitute(getLibraryText(id), {std::to_wstring(n)}); }

// Whole months of 30.4375 days in `days`.
int wholeMonths(int days) { return static_cast<int>(std::floor(days / 30.4375)); }

vcl::DateTimeParts dateOf(double startDate, int day) { return vcl::decodeDateTime(startDate + day); }

} // namespace

// ---- Values, rows, links

bool valuesDiffer(const TEditorValue& a, const TEditorValue& b)
{
    if (a.type != b.type)
        return true;
    switch (a.type) {
    case etText:
    case etMultiLine:
        return a.text != b.text;
    case etNumber:
        return a.number != b.number;
    case etDateTime:
        return a.date != b.date;
    case etBool:
        return a.checked != b.checked;
    default:
        return true;
    }
}

TRow* RowList::addRow(Smp_Node_Ex* node)
{
    auto row = std::make_unique<TRow>();
    row->node = node;
    row->rows = this;
    // Read before push_back, so the index equals the place the row is about to take.
    row->index = count();
    push_back(row.get());
    nodeIndex[node] = row->index;
    // The list owns the row from here on; the returned pointer is valid only until clear.
    return row.release();
}

void RowList::clear()
{
    for (TRow* row : *this)
        delete row;
    // The base class has to be named, because a plain clear() would call this method again without
    // end.
    std::vector<TRow*>::clear();
    nodeIndex.clear();
}

TLink& TLinks::add()
{
    // Each link is allocated separately, so the returned reference stays valid while items grows.
    items.push_back(std::make_unique<TLink>());
    items.back()->plan = plan;
    return *items.back();
}

vcl::TColor linkColour(const TLink& link, vcl::TColor focusGradientMid)
{
    if (link.error)
        return vcl::clRed;
    if (link.highlighted)
        return shiftColor(focusGradientMid, -10);
    if (link.critical)
        return clCriticalLine;
    return link.colour;
}

void highlightLinks(TLinks& links, const TWork* selected, std::vector<TLink*>* changed)
{
    // Works are matched by address, so selected must be the same object the links point to. The
    // changed list is added to, not emptied first.
    for (auto& link : links.items) {
        const bool touches = selected && (link->work1 == selected || link->work2 == selected);
        if (touches != link->highlighted) {
            link->highlighted = touches;
            if (changed)
                changed->push_back(link.get());
        }
    }
}

int linkRoute(TLinkType type1, TLinkType type2, int span, bool up)
{
    const bool back = span < 0;
    if (type1 == ltStop && type2 == ltStop)
        return back ? 0 : 1;
    // The direction up or down matters only for a stop-to-start link that does not run backwards:
    // with span 3 it gives 1 going up and 0 going down, while span -1 gives 2 either way.
    if (type1 == ltStop)
        return back ? 2 : up ? 1 : 0;
    if (type2 == ltStop)
        return span > 0 ? 2 : 0;
    return back ? 1 : 0;
}

// ---- Rebuild

RebuildResult rebuildRows(RowList& rows, Smp_Node_Ex* root, const SelectionMemory& memory, const RebuildHooks& hooks)
{
    rows.clear();
    RebuildResult result;
    for (Smp_Node* walk = root; walk; walk = walk->nextVisible()) {
        auto* node = dynamic_cast<Smp_Node_Ex*>(walk);
        // A node turned down here only gets no row; the walk still goes on from it.
        if (!node || (hooks.visible && !hooks.visible(node)))
            continue;
        TRow* row = rows.addRow(node);
        // The works must be filled in before the search below, which returns a pointer into
        // row->works. Adding works to that row later could leave the pointer dangling.
        if (hooks.getWorks)
            hooks.getWorks(*row);
        // A data word of 0 counts as none; otherwise every node without data would match a memory
        // that has none.
        const bool remembered = node == memory.node || (memory.data != 0 && node->data == memory.data);
        if (!remembered)
            continue;
        result.row = row;
        if (memory.workId == 0)
            continue;
        for (TWork& work : row->works) {
            if (work.id == memory.workId) {
                result.work = &work;
                break;
            }
        }
    }
    if (!result.row && !rows.empty())
        result.row = rows.front();
    return result;
}

// ---- Ranges

RangeFit fitDays(int position, int minDay, int maxDay, int chartWidth, int leftMargin, int step, int dayWidth)
{
    step = std::max(step, 1);
    dayWidth = std::max(dayWidth, 1);
    RangeFit fit;
    // With minDay 0, maxDay 100 and room for 20 days, position 90 would end at 110, so it moves
    // back to 80 and ends at 100. If the whole range is shorter than the view, position stays at
    // minDay and last runs past maxDay.
    fit.position = std::max(position, minDay);
    fit.last = (chartWidth - leftMargin) * step / dayWidth + fit.position;
    if (maxDay < fit.last) {
        fit.position = std::max(fit.position + maxDay - fit.last, minDay);
        fit.last = (chartWidth - leftMargin) * step / dayWidth + fit.position;
    }
    return fit;
}

RangeFit fitRows(int position, int count, int clientHeight, int headerHeight, int rowHeight)
{
    rowHeight = std::max(rowHeight, 1);
    // With a client height of 290, a header of 50 and rows of 24, ten whole rows fit. Position 15
    // of 20 rows would reach 25, so it becomes 10. Unlike in fitDays, last is cut to count when
    // the list is shorter than the view.
    RangeFit fit{position, (clientHeight - headerHeight) / rowHeight + position};
    if (fit.last > count) {
        fit.position = std::max(fit.position - (fit.last - count), 0);
        fit.last = count;
    }
    return fit;
}

int scrollTarget(int code, int current, int thumb, int step, int position, int last, int min, int max)
{
    step = std::max(step, 1);
    int target = current;
    switch (code) {
    case SB_LINEUP:
        target -= step;
        break;
    case SB_LINEDOWN:
        target += step;
        break;
    case SB_PAGEUP:
        target += position - last - 1;
        break;
    case SB_PAGEDOWN:
        target += last - position + 1;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        target = thumb;
        break;
    case SB_TOP:
        target = min;
        break;
    case SB_BOTTOM:
        target = max;
        break;
    default:
        break;
    }
    // The largest useful target is the one that puts last on max: showing 10..30 of 0..100,
    // SB_BOTTOM asks for 100 and gets 80. The lower bound is applied afterwards, so min wins when
    // everything fits. Codes not listed keep current, within the same bounds.
    target = std::min(target, max + position - last);
    return std::max(target, min);
}

int widenThumb(unsigned low, int reference, int min, int max)
{
    constexpr long long span = 0x10000;
    low &= 0xFFFF;
    // The division truncates toward zero, so the neighbours on both sides are tried as well. For
    // low 65526 and reference -5, k0 is 0 and the nearest candidate is -10, found at k = -1.
    const long long k0 = (static_cast<long long>(reference) - low) / span;
    long long best = 0;
    bool found = false;
    bool bestInRange = false;
    for (long long k = k0 - 1; k <= k0 + 1; ++k) {
        const long long c = low + k * span;
        const bool inRange = min <= c && c <= max;
        const long long d = c > reference ? c - reference : reference - c;
        const long long bestD = best > reference ? best - reference : reference - best;
        // Being in range counts before being near. With low 16, reference 70000 and range
        // 0..100000, the candidates are 16, 65552 and 131088; the last is out of range and 65552
        // is the nearer of the others.
        if (!found || (inRange && !bestInRange) || (inRange == bestInRange && d < bestD)) {
            best = c;
            bestInRange = inRange;
            found = true;
        }
    }
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, best)));
}

// ---- Coordinates

int PlanGeometry::dayToX(int day, bool clamp) const
{
    // Multiplying before dividing keeps the pixels when step exceeds 1: with dayWidth 19 and step
    // 7, the tenth day after dayPosition lies 190 / 7 = 27 pixels from the origin.
    const int x = (day - dayPosition) * dayWidth / std::max(step, 1) + total + leftMargin;
    if (!clamp)
        return x;
    // Clamped values stop one leftMargin outside the chart on either side. Code that needs the
    // true distance has to pass clamp as false.
    return std::max(std::min(x, clientWidth + leftMargin), total - leftMargin);
}

int PlanGeometry::rowToY(int index) const
{
    const int y = rowTop(index);
    return std::max(std::min(y, clientHeight + 10), headerHeight - 10);
}

int PlanGeometry::rowTop(int index) const { return headerHeight + (index - rowPosition) * rowHeight; }

int PlanGeometry::dayAt(int x) const
{
    // Rounding down, not toward zero, matters left of the origin: one pixel before it gives
    // dayPosition - 1, where integer division would give dayPosition itself. rowAt does the same
    // above the first row.
    const double days = static_cast<double>(x - total - leftMargin) * std::max(step, 1) / std::max(dayWidth, 1);
    return static_cast<int>(std::floor(days)) + dayPosition;
}

int PlanGeometry::rowAt(int y) const
{
    return static_cast<int>(std::floor(static_cast<double>(y - headerHeight) / std::max(rowHeight, 1))) + rowPosition;
}

RECT PlanGeometry::barRect(const TWork& work, int row, int offset) const
{
    RECT r;
    r.left = dayToX(work.start + offset) - 1;
    // A milestone has equal ends and would have no width, so its rectangle is made one day wide.
    r.right = work.milestone() ? dayToX(work.start + offset + 1) : dayToX(work.stop + offset);
    // For a row at y 50 with height 24 and pad 4, the bar runs from 55 to 69.
    r.top = rowToY(row) + pad / 2 + 3;
    r.bottom = rowToY(row) + rowHeight - pad / 2 - 3;
    return r;
}

POINT PlanGeometry::edgePoint(const TWork& work, int row, bool end) const
{
    // Uses rowTop, not the clamped rowToY, so the point keeps its true height even when the row is
    // scrolled out of view.
    return POINT{dayToX(end ? work.stop : work.start) - 1, rowTop(row) + rowHeight / 2};
}

int columnAt(const std::vector<ColumnSpan>& columns, int total, int x)
{
    if (x > total)
        return -1;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpan& c = columns[i];
        if (c.visible && c.left <= x && x <= c.left + c.width)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- Hit tests

TWork* workAtX(const PlanGeometry& g, std::vector<TWork>& works, const TWork* selected, int x)
{
    for (TWork& work : works) {
        // A selected milestone in a row of height 24 gets 20 + 12 = 32 pixels on each side. Where
        // the areas overlap, the earlier work in the list wins, not the nearer one.
        int m = &work == selected ? 20 : 2;
        if (work.milestone())
            m += g.rowHeight / 2;
        if (g.dayToX(work.start) - m < x && x < g.dayToX(work.stop) + m)
            return &work;
    }
    return nullptr;
}

WorkHit workHitAt(const PlanGeometry& g, std::vector<TWork>& works, const TWork* selected, int x, int mode)
{
    TWork* best = nullptr;
    TWorkEdge bestEdge = weNone;
    int bestDistance = 0;
    for (TWork& work : works) {
        if (mode == 1 && &work != selected)
            continue;
        const int toStart = std::abs(g.dayToX(work.start) - x);
        const int toStop = std::abs(g.dayToX(work.stop) - x);
        if (!best || toStart < bestDistance) {
            best = &work;
            bestEdge = weStart;
            bestDistance = toStart;
        }
        // The strict comparison lets the start win a tie, so a milestone, whose ends coincide,
        // reports weStart.
        if (toStop < bestDistance) {
            best = &work;
            bestEdge = weStop;
            bestDistance = toStop;
        }
    }
    if (!best)
        return {};
    const int left = g.dayToX(best->start);
    const int right = g.dayToX(best->stop);
    int threshold = 60;
    // Short bars give a third of their width to each edge, which leaves the middle for weInside: a
    // bar of 30 pixels has edges of 10. From 60 pixels on, the edge stays at 20.
    if (mode != 2)
        threshold = best->milestone() || right - left > 60 ? 20 : (right - left) / 3;
    if (!best->summary() && bestDistance < threshold)
        return WorkHit{bestEdge, best};
    if (left < x && x < right)
        return WorkHit{weInside, best};
    return {};
}

int resizedColumnAt(const std::vector<ColumnSpan>& columns, int col, int x)
{
    if (col < 0 || col >= static_cast<int>(columns.size()))
        return -1;
    const ColumnSpan& c = columns[static_cast<size_t>(col)];
    // The left border is tested first, so in a column narrower than 8 pixels it also takes presses
    // near the right one. If no visible column precedes, the right border is still tried.
    if (std::abs(x - c.left) < 8) {
        for (int i = col - 1; i >= 0; --i)
            if (columns[static_cast<size_t>(i)].visible)
                return i;
        // The first visible column's left border is the table's edge.
    }
    if (std::abs(x - (c.left + c.width)) < 8)
        return col;
    return -1;
}

// ---- Calendar

int floorDiv(int a, int b)
{
    // C++ division truncates toward zero, so a quotient with a remainder and operands of opposite
    // sign is lowered by one: -1 by 7 gives -1, and floorMod then gives 6. Days before day 0 thus
    // fall into the right week. b must not be 0.
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int floorMod(int a, int b) { return a - floorDiv(a, b) * b; }

int weekdayIndex(double startDate, int day)
{
    if (startDate == 0)
        return floorMod(day, 7);
    return vcl::DayOfTheWeek(startDate + day) - 1;
}

bool isSunday(double startDate, int day) { return weekdayIndex(startDate, day) == 6; }

bool isLastDayOfMonth(double startDate, int day)
{
    if (startDate == 0)
        return floorMod(day + 1, 28) == 0;
    // Asking whether the next day is the 1st avoids any table of month lengths and covers leap
    // years.
    return dateOf(startDate, day + 1).day == 1;
}

bool isLastDayOfQuarter(double startDate, int day)
{
    if (startDate == 0)
        return floorMod(day + 1, 84) == 0;
    const vcl::DateTimeParts next = dateOf(startDate, day + 1);
    // Months 1, 4, 7 and 10 open a quarter: for 31 March the next day is in month 4, and (4 - 1) %
    // 3 is 0.
    return next.day == 1 && (next.month - 1) % 3 == 0;
}

bool defaultWorkingDay(int day) { return floorMod(day, 7) < 5; }

// ---- Labels

std::wstring dayLabel(const LabelStyle& style, int day)
{
    const std::wstring name = getLibraryText(textMonday + weekdayIndex(style.startDate, day));
    return style.dayWidth >= 14 ? name : name.substr(0, 1);
}

std::wstring weekLabel(const LabelStyle& style, int day)
{
    const double s = style.startDate;
    if (style.scale != 1) {
        if (style.dayWidth < 15)
            return {};
        const vcl::DateTimeParts date = dateOf(s, day);
        vcl::TDateTime first = 0;
        vcl::tryEncodeDateTime(vcl::DateTimeParts{date.year, 1, 1}, first);
        // Weeks here are blocks of seven days counted from 1 January, whatever its weekday: 8
        // January has dayOfYear 7 and gets week 2.
        const int dayOfYear = static_cast<int>(std::floor(s + day - first));
        return std::to_wstring(floorDiv(dayOfYear, 7) + 1);
    }
    const int form = style.dayWidth >= 14 ? 3 : style.dayWidth >= 10 ? 1 : 0;
    // If day 0 is a Wednesday, its index 2 is added: day 4, the Sunday, gives 6 / 7 + 1 = 1, and
    // day 5, the Monday, starts week 2.
    if (style.numbered) {
        // Weeks count from the week of day 0. A relative axis starts on a
        // Monday, whatever weekday the date 0 itself fell on.
        const int n = floorDiv(day + weekdayIndex(s, 0), 7) + 1;
        if (form == 0)
            return std::to_wstring(n);
        return numberText(form == 1 ? textWeekShort : textWeekLong, n);
    }
    static const wchar_t* const patterns[] = {L"D.MM.YY", L"D MMM YY", L"D MMM YYYY", L"D MMMM YYYY"};
    return vcl::FormatDateTime(patterns[form], s + day);
}

std::wstring monthLabel(const LabelStyle& style, int day)
{
    const int form = style.dayWidth >= 19 ? 3 : style.dayWidth >= 12 ? 1 : 0;
    if (form == 2)
        return {};
    if (style.numbered) {
        // With a real start date the months are average lengths counted from day 0, not calendar
        // months: day 30 is still in month 1 and day 31 in month 2. On a relative axis month 2
        // starts at day 28.
        const int n = style.startDate == 0 ? floorDiv(day, 28) + 1 : wholeMonths(day) + 1;
        if (form == 0)
            return std::to_wstring(n);
        return numberText(form == 1 ? textMonthShort : textMonthLong, n);
    }
    const vcl::DateTimeParts date = dateOf(style.startDate, day);
    const std::wstring name = getLibraryText(textJanuary + date.month - 1);
    if (form == 0)
        return std::to_wstring(date.month) + L"." + std::to_wstring(date.year % 100);
    return (form == 1 ? name.substr(0, 3) : name) + L" " + std::to_wstring(date.year);
}

std::wstring quarterLabel(const LabelStyle& style, int day)
{
    const int form = style.dayWidth >= 19 ? 3 : style.dayWidth >= 14 ? 1 : 0;
    if (style.numbered) {
        // Three average months make a quarter, so day 91 is in quarter 1 and day 92 in quarter 2.
        // floorDiv puts days before day 0 into quarter 0 and below.
        const int n = style.startDate == 0 ? floorDiv(day, 84) + 1 : floorDiv(wholeMonths(day), 3) + 1;
        if (form == 0)
            return std::to_wstring(n);
        return numberText(form == 1 ? textQuarterShort : textQuarterLong, n);
    }
    const vcl::DateTimeParts date = dateOf(style.startDate, day);
    // August gives (8 - 1) / 3 = 2, the third numeral.
    const std::wstring numeral = getLibraryText(textFirstNumeral + (date.month - 1) / 3);
    if (form == 0)
        return numeral + L"." + std::to_wstring(date.year % 100);
    if (form == 1)
        return numeral + L"." + std::to_wstring(date.year);
    return substitute(getLibraryText(textQuarterYear), {numeral, std::to_wstring(date.year)});
}

// Days are counted from 0 inside and shown from 1.
std::wstring dayNumberLabel(int day) { return numberText(textDayNumber, day + 1); }

} // namespace KS
