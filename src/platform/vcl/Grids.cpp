/*
 * Lays out, scrolls, paints and hit-tests a grid of cells whose first rows and columns stay fixed,
 * and keeps the texts of a string grid. Two lists of sizes describe the cells, m_topLeft is the
 * first scrolling cell in view, and m_anchor and m_current span the selection. Painting, hit
 * tests, scroll bars and invalidation work out their positions afresh through CalcDrawInfo, so no
 * layout is stored that could go stale. Changes that would take the current cell from under an
 * open edit call leaveCurrentCell first and stop if that freed the grid. Afterwards they settle
 * the scroll bars, repaint, and call hooks such as SizeChanged and RowMoved, through which
 * TStringGrid keeps its texts in step.
 */
#include "platform/vcl/Grids.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vcl {

namespace {

// When high is below low, low wins; callers still raise high to the fixed count, so an empty range
// ends on the first scrolling index.
int clampTo(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// Moves the element at `from` to `to`, shifting those between.
template <class T>
void moveElement(std::vector<T>& items, int from, int to)
{
    // Moving 0 to 2 turns a b c d into b c a d; moving 3 to 1 turns it into a d b c. Both indexes
    // must lie inside the list.
    auto first = items.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else if (from > to)
        std::rotate(first + to, first + from, first + from + 1);
}

bool emptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner)
{
    // The lengths of these two lists are the grid's counts: changeCounts stores a new count
    // nowhere else.
    m_colWidths.assign(5, m_defaultColWidth);
    m_rowHeights.assign(5, m_defaultRowHeight);
    setColor(clWindow);
    TabStop = true;
    m_bounds = RECT{0, 0, 320, 120};
    ClickEvents = false; // the grid clicks when its current cell moves
}

// ---- Counts and sizes

void TCustomGrid::setColCount(int count) { changeCounts(count, RowCount()); }
void TCustomGrid::setRowCount(int count) { changeCounts(ColCount(), count); }

// Negative counts become zero. The order matters: the edit ends on the old cells, then the lists,
// fixed counts and coordinates change together, and only then do the hooks run, so they find a
// consistent grid.
void TCustomGrid::changeCounts(int cols, int rows)
{
    cols = std::max(0, cols);
    rows = std::max(0, rows);
    const int oldCols = ColCount();
    const int oldRows = RowCount();
    if (cols == oldCols && rows == oldRows)
        return;
    // The current cell's edit ends while its cell is still there.
    if (m_current.X >= cols || m_current.Y >= rows) {
        if (!leaveCurrentCell() || (ColCount() != oldCols || RowCount() != oldRows))
            return; // freed, or counted anew, by the edit's end
    }
    const TGridCoord oldTopLeft = m_topLeft;
    m_colWidths.resize(static_cast<size_t>(cols), m_defaultColWidth);
    m_rowHeights.resize(static_cast<size_t>(rows), m_defaultRowHeight);
    // At least one scrolling cell is left while there are cells: cutting a grid with two fixed
    // columns to two columns leaves one fixed. With no cells the fixed count is 0.
    m_fixedCols = std::min(m_fixedCols, std::max(0, cols - 1));
    m_fixedRows = std::min(m_fixedRows, std::max(0, rows - 1));
    // The lower bound is the fixed count, so the current cell, the anchor and the view never point
    // into the fixed part after a resize. In an empty grid they rest on 0, where there is no cell.
    auto keepInside = [](TGridCoord& c, int cols, int rows, int fixedCols, int fixedRows) {
        c.X = clampTo(c.X, fixedCols, std::max(fixedCols, cols - 1));
        c.Y = clampTo(c.Y, fixedRows, std::max(fixedRows, rows - 1));
    };
    keepInside(m_current, cols, rows, m_fixedCols, m_fixedRows);
    keepInside(m_anchor, cols, rows, m_fixedCols, m_fixedRows);
    keepInside(m_topLeft, cols, rows, m_fixedCols, m_fixedRows);
    // Called with the lists already at their new length, since TStringGrid trims its data to the
    // new counts and compares them with the old ones passed here.
    SizeChanged(oldCols, oldRows);
    updateScrollBars();
    InvalidateGrid();
    if (m_topLeft.X != oldTopLeft.X || m_topLeft.Y != oldTopLeft.Y)
        TopLeftChanged();
}

void TCustomGrid::CurrentCellLeaving() { HideEdit(); }

// Ends the edit of the current cell and returns false when a handler run by that freed the grid.
// The caller must then return without touching a member. The watch is taken first, because
// afterwards there may be no grid to take it from.
bool TCustomGrid::leaveCurrentCell()
{
    const AliveToken::Watch alive = aliveWatch();
    CurrentCellLeaving();
    return static_cast<bool>(alive);
}

// Moves the current cell without asking SelectCell, clicking or ending the edit. The anchor moves
// by the same distance, so the selection keeps its shape: from current (2,3) with anchor (1,3), a
// move to (4,5) puts the anchor at (3,5).
void TCustomGrid::followCurrentCell(int col, int row)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return;
    const TGridRect old = Selection();
    m_anchor.X += col - m_current.X;
    m_anchor.Y += row - m_current.Y;
    m_current = TGridCoord{col, row};
    // At the grid's edge the anchor is held inside, which can make the selection smaller.
    m_anchor.X = clampTo(m_anchor.X, m_fixedCols, std::max(m_fixedCols, ColCount() - 1));
    m_anchor.Y = clampTo(m_anchor.Y, m_fixedRows, std::max(m_fixedRows, RowCount() - 1));
    clampInView();
    selectionMoved(old);
    UpdateEdit();
}

void TCustomGrid::setFixedCols(int count) { setFixed(false, count); }
void TCustomGrid::setFixedRows(int count) { setFixed(true, count); }

void TCustomGrid::setFixed(bool rows, int count)
{
    int& fixed = rows ? m_fixedRows : m_fixedCols;
    // Asked again after the edit has ended, because its handlers may have changed the counts or
    // the fixed count itself. The count must stay below the total, so one scrolling cell remains.
    const auto valid = [&] { return count >= 0 && count < (rows ? RowCount() : ColCount()) && count != fixed; };
    if (!valid())
        return;
    // The view and the current cell start again at the first scrolling cell:
    // an edit there ends on its own cell first.
    if ((rows ? m_current.Y : m_current.X) != count && (!leaveCurrentCell() || !valid()))
        return;
    fixed = count;
    // Only the coordinate on this axis is reset. The selection shrinks to one row or one column
    // there, while the other axis keeps its place.
    for (TGridCoord* c : {&m_current, &m_anchor, &m_topLeft})
        (rows ? c->Y : c->X) = count;
    updateScrollBars();
    InvalidateGrid();
    TopLeftChanged();
}

namespace {

int sizeAt(const std::vector<int>& sizes, int index, int fallback)
{
    // An index outside the list answers with the default size instead of failing, so callers need
    // no check of their own.
    return index >= 0 && static_cast<size_t>(index) < sizes.size() ? sizes[static_cast<size_t>(index)] : fallback;
}

// False when the index is outside or the size is already that.
bool storeSize(std::vector<int>& sizes, int index, int size)
{
    if (index < 0 || static_cast<size_t>(index) >= sizes.size())
        return false;
    // Any negative size is stored as -1, the mark of a hidden cell. Zero is different: walkCells
    // still visits such a cell and moves on by its grid line.
    size = std::max(-1, size);
    if (sizes[static_cast<size_t>(index)] == size)
        return false;
    sizes[static_cast<size_t>(index)] = size;
    return true;
}

// Every shown cell takes the size; hidden ones stay hidden, which is their
// owner's decision.
void resizeShown(std::vector<int>& sizes, int size)
{
    for (int& s : sizes)
        if (s >= 0)
            s = size;
}

} // namespace

int TCustomGrid::ColWidths(int col) const { return sizeAt(m_colWidths, col, m_defaultColWidth); }
int TCustomGrid::RowHeights(int row) const { return sizeAt(m_rowHeights, row, m_defaultRowHeight); }

// A current cell hidden or narrowed to nothing can show no edit: the edit
// ends on it first.
void TCustomGrid::setColWidths(int col, int width)
{
    if (col == m_current.X && ColWidths(col) > 0 && width <= 0 && !leaveCurrentCell())
        return;
    // storeSize checks the index against the list as it is now, which counts when ending the edit
    // has changed the number of columns.
    if (storeSize(m_colWidths, col, width))
        ColWidthsChanged();
}

void TCustomGrid::setRowHeights(int row, int height)
{
    if (row == m_current.Y && RowHeights(row) > 0 && height <= 0 && !leaveCurrentCell())
        return;
    if (storeSize(m_rowHeights, row, height))
        RowHeightsChanged();
}

void TCustomGrid::setDefaultColWidth(int width)
{
    m_defaultColWidth = std::max(0, width);
    // Columns added later take the new default as well, through changeCounts.
    resizeShown(m_colWidths, m_defaultColWidth);
    ColWidthsChanged();
}

void TCustomGrid::setDefaultRowHeight(int height)
{
    m_defaultRowHeight = std::max(0, height);
    resizeShown(m_rowHeights, m_defaultRowHeight);
    RowHeightsChanged();
}

void TCustomGrid::setGridLineWidth(int width)
{
    width = std::max(0, width);
    if (width == m_gridLineWidth)
        return;
    m_gridLineWidth = width;
    updateScrollBars();
    InvalidateGrid();
}

void TCustomGrid::setOptions(TGridOptions options)
{
    if (options == m_options)
        return;
    // Editing stopped or whole rows selected: the edit of the current cell
    // ends while it is still the cell it was opened on.
    const TGridOptions added = options & ~m_options;
    // Worked out as differences, so that setting other options while goEditing stays on, or
    // goRowSelect was on already, does not end the edit.
    const TGridOptions removed = m_options & ~options;
    if (((removed & goEditing) || (added & goRowSelect)) && !leaveCurrentCell())
        return;
    m_options = options;
    // The anchor on the last column and the current cell on the first scrolling one make
    // Selection() span the row. MoveCurrent keeps the same arrangement on every later move.
    if (m_options & goRowSelect) {
        m_current.X = m_fixedCols;
        m_anchor.X = std::max(m_fixedCols, ColCount() - 1);
    }
    updateScrollBars();
    InvalidateGrid();
    // Comes after the current cell has taken its final column, so the editor opens on the right
    // cell.
    if ((m_options & (goEditing | goAlwaysShowEditor)) == (goEditing | goAlwaysShowEditor))
        ShowEditor();
    else if (!(m_options & goEditing) && m_editorMode)
        HideEditor();
}

void TCustomGrid::setDefaultDrawing(bool value)
{
    if (value == m_defaultDrawing)
        return;
    m_defaultDrawing = value;
    InvalidateGrid();
}

void TCustomGrid::setBorderStyle(TBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    // The edge is an extended window style that CreateParams sets, so the window is made again to
    // show the change.
    RecreateWnd();
}

void TCustomGrid::setScrollBars(TScrollStyle style)
{
    if (style == m_scrollBars)
        return;
    m_scrollBars = style;
    updateScrollBars();
}

void TCustomGrid::SizeChanged(int, int) {}

void TCustomGrid::ColWidthsChanged()
{
    // The bars come first: showing or hiding one changes the client area in which the cells and
    // the edit are placed.
    updateScrollBars();
    InvalidateGrid();
    UpdateEdit();
}

void TCustomGrid::RowHeightsChanged()
{
    updateScrollBars();
    InvalidateGrid();
    UpdateEdit();
}

void TCustomGrid::TopLeftChanged()
{
    // The edit is brought up to date before the handler runs, so the handler meets a settled grid.
    UpdateEdit();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

// ---- Layout

void TCustomGrid::calcAxis(TGridAxisDrawInfo& axis, bool vertical)
{
    // Adds up cell spans from the fixed part outwards until the client area is full. With spans of
    // 65, one fixed column, a line of 1 and a width of 320, the boundaries run 65, 130, 195, 260,
    // 325. The last exceeds 321, so column 3 is the last fully visible one, FullVisBoundary is 260
    // and GridBoundary is cut to 320.
    const RECT client = ClientRect();
    // Points at the grid's own list, not at a copy: sizes changed later show through, while the
    // boundaries below do not follow.
    axis.sizes = vertical ? &m_rowHeights : &m_colWidths;
    axis.EffectiveLineWidth = (m_options & (vertical ? goHorzLine : goVertLine)) ? m_gridLineWidth : 0;
    axis.FixedCellCount = vertical ? m_fixedRows : m_fixedCols;
    axis.FirstGridCell = vertical ? m_topLeft.Y : m_topLeft.X;
    axis.GridCellCount = vertical ? RowCount() : ColCount();
    axis.GridExtent = vertical ? client.bottom : client.right;
    axis.FixedBoundary = 0;
    for (int i = 0; i < axis.FixedCellCount; ++i)
        axis.FixedBoundary += axis.span(i);
    axis.GridBoundary = axis.FixedBoundary;
    axis.FullVisBoundary = axis.FixedBoundary;
    // Starts on the first cell, so a single cell larger than the view still counts as the last
    // full one and paging moves by at least one.
    axis.LastFullVisibleCell = axis.FirstGridCell;
    for (int i = axis.FirstGridCell; i < axis.GridCellCount; ++i) {
        axis.GridBoundary += axis.span(i);
        // The line after a cell may fall outside the view without making the cell count as cut
        // off.
        if (axis.GridBoundary > axis.GridExtent + axis.EffectiveLineWidth) {
            axis.GridBoundary = axis.GridExtent;
            break;
        }
        axis.LastFullVisibleCell = i;
        axis.FullVisBoundary = axis.GridBoundary;
    }
}

void TCustomGrid::CalcDrawInfo(TGridDrawInfo& info)
{
    calcAxis(info.Horz, false);
    calcAxis(info.Vert, true);
}

int TCustomGrid::VisibleColCount()
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // In an empty grid the layout still names cell 0 as the last one. Capped at -1 here, the count
    // comes out as 0.
    const int last = std::min(info.Horz.LastFullVisibleCell, ColCount() - 1);
    return std::max(0, last - info.Horz.FirstGridCell + 1);
}

int TCustomGrid::VisibleRowCount()
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const int last = std::min(info.Vert.LastFullVisibleCell, RowCount() - 1);
    return std::max(0, last - info.Vert.FirstGridCell + 1);
}

// Finds the first scrolling cell that brings `last` fully into view with as many cells before it
// as fit. With room for 256 pixels and spans of 65, going back from cell 9 leaves 191, 126, 61 and
// then -4, so the result is 7. A cell wider than the room is its own answer.
int TCustomGrid::firstToShow(const TGridAxisDrawInfo& axis, int last) const
{
    int result = last;
    int room = axis.GridExtent + axis.EffectiveLineWidth - axis.FixedBoundary;
    for (int i = last; i >= axis.FixedCellCount; --i) {
        if (axis.extent(i) < 0)
            continue;
        room -= axis.span(i);
        if (room < 0) {
            // When `last` is hidden and the shown cell before it does not fit either, that shown
            // cell is taken, so the view starts on something visible.
            if (result == last && axis.extent(last) < 0)
                result = i;
            break;
        }
        result = i;
    }
    return std::max(result, axis.FixedCellCount);
}

// The furthest first cell the scroll bar offers, at which the last cell is just fully in view. The
// fixed count as the answer means there is nothing to scroll.
int TCustomGrid::maxTopLeft(bool vertical)
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const TGridAxisDrawInfo& axis = vertical ? info.Vert : info.Horz;
    if (axis.GridCellCount <= axis.FixedCellCount)
        return axis.FixedCellCount;
    return firstToShow(axis, axis.GridCellCount - 1);
}

// Anchor and current cell may lie in any order; the result is sorted, so Left and Top are never
// greater than Right and Bottom.
TGridRect TCustomGrid::Selection() const
{
    return TGridRect{std::min(m_anchor.X, m_current.X), std::min(m_anchor.Y, m_current.Y),
                     std::max(m_anchor.X, m_current.X), std::max(m_anchor.Y, m_current.Y)};
}

// The right bottom corner becomes the current cell and the left top one the anchor, both held in
// the scrolling part. OnSelectCell is not asked and the view does not scroll.
void TCustomGrid::setSelection(const TGridRect& selection)
{
    const int lastCol = std::max(m_fixedCols, ColCount() - 1);
    const int lastRow = std::max(m_fixedRows, RowCount() - 1);
    const TGridCoord current{clampTo(selection.Right, m_fixedCols, lastCol), clampTo(selection.Bottom, m_fixedRows, lastRow)};
    if ((current.X != m_current.X || current.Y != m_current.Y) && !leaveCurrentCell())
        return;
    // Read only after the edit has ended, since its handlers may have moved the selection that has
    // to be repainted.
    const TGridRect old = Selection();
    m_anchor = TGridCoord{clampTo(selection.Left, m_fixedCols, lastCol), clampTo(selection.Top, m_fixedRows, lastRow)};
    m_current = current;
    selectionMoved(old);
    UpdateEdit();
}

namespace {

// Where the visible part of [first, last] starts and ends on one axis.
bool axisBox(const TGridAxisDrawInfo& axis, int first, int last, LONG& start, LONG& end)
{
    // The range may cover fixed cells, scrolled-out cells and scrolling cells at once, so fixed
    // and scrolling cells are measured in two passes. With one fixed column and the view at column
    // 5, columns 0 to 7 start at the fixed column, while columns 2 to 7 start at FixedBoundary.
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, axis.GridCellCount - 1);
    if (first > last)
        return false;
    int lo = -1;
    int hi = -1;
    int pos = 0;
    for (int i = 0; i < axis.FixedCellCount; ++i) {
        if (i == first)
            lo = i, start = pos;
        // A hidden cell adds no extent, so a range of hidden cells returns true with an empty box;
        // BoxRect tests for that itself.
        if (i >= first && i <= last)
            hi = i, end = pos + std::max(0, axis.extent(i));
        pos += axis.span(i);
    }
    pos = axis.FixedBoundary;
    for (int i = axis.FirstGridCell; i <= last && i < axis.GridCellCount; ++i) {
        // Cells that would start beyond the view end the search; the first scrolling cell is
        // measured even when the fixed part fills the view.
        if (pos >= axis.GridBoundary && i > axis.FirstGridCell)
            break;
        if (i >= first) {
            // No fixed cell opened the range, so it starts at the first cell of it still in view.
            if (lo < 0)
                lo = i, start = pos;
            hi = i;
            end = pos + std::max(0, axis.extent(i));
        }
        pos += axis.span(i);
    }
    return lo >= 0 && hi >= 0;
}

int axisCoord(const TGridAxisDrawInfo& axis, int p)
{
    if (p < 0 || p >= axis.GridBoundary)
        return -1;
    int pos = 0;
    if (p < axis.FixedBoundary) {
        for (int i = 0; i < axis.FixedCellCount; ++i) {
            pos += axis.span(i);
            // The extent is tested as well as the position, so a hidden cell is never the one hit.
            if (axis.extent(i) >= 0 && p < pos)
                return i;
        }
        return -1;
    }
    pos = axis.FixedBoundary;
    for (int i = axis.FirstGridCell; i < axis.GridCellCount && pos < axis.GridBoundary; ++i) {
        pos += axis.span(i);
        if (axis.extent(i) >= 0 && p < pos)
            return i;
    }
    return -1;
}

} // namespace

int TGridAxisDrawInfo::cellAt(int pos) const { return axisCoord(*this, pos); }

// Gives the visible part of a block of cells without the grid line after it, or all zeros when
// none of it shows. The last cell is not cut at the window's edge, so the box can reach past the
// client area.
RECT TCustomGrid::BoxRect(int left, int top, int right, int bottom)
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    RECT r{0, 0, 0, 0};
    RECT box{};
    if (!axisBox(info.Horz, left, right, box.left, box.right) || !axisBox(info.Vert, top, bottom, box.top, box.bottom) ||
        IsRectEmpty(&box))
        return r;
    return box;
}

TGridCoord TCustomGrid::MouseCoord(int x, int y)
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridCoord c{axisCoord(info.Horz, x), axisCoord(info.Vert, y)};
    // A point off the cells on one axis is off them on both, so callers need to test only one
    // coordinate.
    if (c.X < 0 || c.Y < 0)
        c.X = c.Y = -1;
    return c;
}

// ---- Invalidation

void TCustomGrid::invalidateRange(int left, int top, int right, int bottom)
{
    if (!HandleAllocated())
        return;
    TGridDrawInfo info;
    CalcDrawInfo(info);
    RECT r{};
    if (!axisBox(info.Horz, left, right, r.left, r.right) || !axisBox(info.Vert, top, bottom, r.top, r.bottom))
        return;
    // paintCellLines draws the lines right of and below a cell, and axisBox leaves them out, so
    // they are added to be repainted with the cells.
    r.right += info.Horz.EffectiveLineWidth;
    r.bottom += info.Vert.EffectiveLineWidth;
    InvalidateRect(Handle(), &r, FALSE);
}

void TCustomGrid::InvalidateCell(int col, int row) { invalidateRange(col, row, col, row); }
void TCustomGrid::InvalidateRow(int row) { invalidateRange(0, row, ColCount() - 1, row); }
void TCustomGrid::InvalidateCol(int col) { invalidateRange(col, 0, col, RowCount() - 1); }
void TCustomGrid::InvalidateGrid() { invalidate(); }

// ---- The current cell and scrolling

bool TCustomGrid::SelectCell(int col, int row)
{
    bool canSelect = true;
    if (OnSelectCell)
        OnSelectCell(this, col, row, canSelect);
    return canSelect;
}

void TCustomGrid::setCol(int col)
{
    // Setting the column it already has does nothing, so it raises no click.
    if (col != m_current.X)
        FocusCell(col, m_current.Y, true);
}

void TCustomGrid::setRow(int row)
{
    if (row != m_current.Y)
        FocusCell(m_current.X, row, true);
}

void TCustomGrid::FocusCell(int col, int row, bool moveAnchor)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return;
    MoveCurrent(col, row, moveAnchor);
    // The editor and then the click come after the move, so a click handler reads the new current
    // cell.
    UpdateEdit();
    Click();
}

// Moves the current cell if SelectCell agrees and returns whether it did. The bounds are tested
// first, so OnSelectCell is asked only about cells that exist. A false `moveAnchor` extends the
// selection, but only under goRangeSelect.
bool TCustomGrid::MoveCurrent(int col, int row, bool moveAnchor)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount() || !SelectCell(col, row))
        return false;
    const TGridRect old = Selection();
    m_current = TGridCoord{col, row};
    if (moveAnchor || !(m_options & goRangeSelect)) {
        m_anchor = m_current;
        // With one fixed column and six in all, selecting (3,5) by rows gives anchor (5,5) and
        // current (1,5), so the selection covers columns 1 to 5.
        if (m_options & goRowSelect)
            m_anchor.X = ColCount() - 1;
    }
    if (m_options & goRowSelect)
        m_current.X = m_fixedCols;
    clampInView();
    selectionMoved(old);
    return true;
}

void TCustomGrid::selectionMoved(const TGridRect& old)
{
    // Both areas are repainted, so cells that left the selection lose their highlight and new ones
    // gain it. Each is measured in the view as it stands after any scrolling.
    invalidateRange(old.Left, old.Top, old.Right, old.Bottom);
    const TGridRect now = Selection();
    invalidateRange(now.Left, now.Top, now.Right, now.Bottom);
}

// Scrolls no further than needed: a current cell before the view becomes its first cell, and one
// beyond it becomes the last that fits fully. A current cell in the fixed part scrolls nothing on
// that axis.
void TCustomGrid::clampInView()
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    int left = m_topLeft.X;
    int top = m_topLeft.Y;
    if (m_current.X >= m_fixedCols) {
        if (m_current.X < left)
            left = m_current.X;
        else if (m_current.X > info.Horz.LastFullVisibleCell)
            left = firstToShow(info.Horz, m_current.X);
    }
    if (m_current.Y >= m_fixedRows) {
        if (m_current.Y < top)
            top = m_current.Y;
        else if (m_current.Y > info.Vert.LastFullVisibleCell)
            top = firstToShow(info.Vert, m_current.Y);
    }
    MoveTopLeft(left, top);
}

void TCustomGrid::setTopRow(int row) { MoveTopLeft(m_topLeft.X, row); }
void TCustomGrid::setLeftCol(int col) { MoveTopLeft(col, m_topLeft.Y); }

// The limit is the last cell itself, not maxTopLeft, so code can scroll further than the scroll
// bar lets the user go. An unchanged position returns early, without a repaint or a TopLeftChanged
// call.
void TCustomGrid::MoveTopLeft(int col, int row)
{
    col = clampTo(col, m_fixedCols, std::max(m_fixedCols, ColCount() - 1));
    row = clampTo(row, m_fixedRows, std::max(m_fixedRows, RowCount() - 1));
    if (col == m_topLeft.X && row == m_topLeft.Y)
        return;
    m_topLeft = TGridCoord{col, row};
    updateScrollBars();
    InvalidateGrid();
    TopLeftChanged();
}

// Showing or hiding one bar changes the room of the other, so the bars are
// settled in a few rounds; the WM_SIZE each change sends does not start
// another settling.
void TCustomGrid::updateScrollBars()
{
    // ShowScrollBar and SetScrollInfo can send WM_SIZE while this runs, and Dispatch answers that
    // by coming here again; the counter turns the inner call away.
    if (!HandleAllocated() || m_updatingScrollBars)
        return;
    ++m_updatingScrollBars;
    // A vertical bar takes width and may make a horizontal one necessary, and the other way round.
    // The rounds end as soon as one leaves the client area unchanged.
    for (int round = 0; round < 3; ++round) {
        const RECT before = ClientRect();
        for (const bool vertical : {true, false}) {
            const int bar = vertical ? SB_VERT : SB_HORZ;
            const bool allowed = m_scrollBars == ssBoth || m_scrollBars == (vertical ? ssVertical : ssHorizontal);
            const int fixed = vertical ? m_fixedRows : m_fixedCols;
            const int maxTop = maxTopLeft(vertical);
            // Showing, hiding or setting a bar frames and repaints it even
            // when nothing changes, and the grid comes here on every update:
            // only a change reaches the window.
            const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
            const bool shown = (style & (vertical ? WS_VSCROLL : WS_HSCROLL)) != 0;
            if (!allowed || maxTop <= fixed) {
                if (shown)
                    ShowScrollBar(Handle(), bar, FALSE);
                continue;
            }
            const int page = std::max(1, vertical ? VisibleRowCount() : VisibleColCount());
            SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
            // The system allows positions up to nMax - nPage + 1. With maxTop 91, one fixed row
            // and a page of 10, nMax is 99 and the last position 90, which is row 91 counted from
            // the first scrolling row.
            si.nMax = maxTop - fixed + page - 1;
            si.nPage = static_cast<UINT>(page);
            // Code may have moved the view past maxTop; the thumb then stays at the end of its
            // range.
            si.nPos = std::min(vertical ? m_topLeft.Y : m_topLeft.X, maxTop) - fixed;
            if (!shown)
                ShowScrollBar(Handle(), bar, TRUE);
            SCROLLINFO now{sizeof now, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
            if (shown && GetScrollInfo(Handle(), bar, &now) && now.nMin == si.nMin && now.nMax == si.nMax &&
                now.nPage == si.nPage && now.nPos == si.nPos)
                continue;
            // A bar that was not shown before has no earlier state to compare with, so null asks
            // for a plain set with a redraw.
            setScrollInfoShown(bar, si, shown ? &now : nullptr);
        }
        const RECT after = ClientRect();
        if (EqualRect(&before, &after))
            break;
    }
    --m_updatingScrollBars;
}

namespace {

bool sameLook(const SCROLLBARINFO& a, const SCROLLBARINFO& b)
{
    // Compares where the bar, its buttons and its thumb stand, in pixels, and the state of its
    // parts; two different positions can look the same.
    return EqualRect(&a.rcScrollBar, &b.rcScrollBar) && a.dxyLineButton == b.dxyLineButton &&
           a.xyThumbTop == b.xyThumbTop && a.xyThumbBottom == b.xyThumbBottom &&
           std::equal(std::begin(a.rgstate), std::end(a.rgstate), std::begin(b.rgstate));
}

} // namespace

// A bar redraws itself whole on every change, which some themes make cost
// several milliseconds: a long list scrolled by a page often moves the
// thumb by less than a pixel. The new state is stored first; only when that
// shows differently is the old one put back and the new set again with the
// redraw.
void TCustomGrid::setScrollInfoShown(int bar, const SCROLLINFO& info, const SCROLLINFO* old)
{
    SCROLLINFO next = info;
    if (!old) {
        SetScrollInfo(Handle(), bar, &next, TRUE);
        return;
    }
    const LONG object = bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL;
    SCROLLBARINFO before{sizeof before};
    SCROLLBARINFO after{sizeof after};
    // Without the bar's present look there is nothing to compare, so the new state is set and
    // drawn at once.
    if (!GetScrollBarInfo(Handle(), object, &before)) {
        SetScrollInfo(Handle(), bar, &next, TRUE);
        return;
    }
    SetScrollInfo(Handle(), bar, &next, FALSE);
    if (GetScrollBarInfo(Handle(), object, &after) && sameLook(before, after))
        return;
    SCROLLINFO back = *old;
    back.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    SetScrollInfo(Handle(), bar, &back, FALSE);
    SetScrollInfo(Handle(), bar, &next, TRUE);
}

void TCustomGrid::scrollMessage(bool vertical, WPARAM request)
{
    const int fixed = vertical ? m_fixedRows : m_fixedCols;
    const int current = vertical ? m_topLeft.Y : m_topLeft.X;
    // A view already past maxTopLeft keeps its place: with a limit of 90 and the view at 95, a
    // line down stays at 95 and a line up goes to 94 instead of jumping to 90.
    const int last = std::max(maxTopLeft(vertical), current);
    const int page = std::max(1, vertical ? VisibleRowCount() : VisibleColCount());
    int next = current;
    // The horizontal codes, such as SB_LINELEFT, have the same values as the vertical ones, so one
    // switch serves both bars.
    switch (LOWORD(request)) {
    case SB_LINEUP:
        next = current - 1;
        break;
    case SB_LINEDOWN:
        next = current + 1;
        break;
    case SB_PAGEUP:
        next = current - page;
        break;
    case SB_PAGEDOWN:
        next = current + page;
        break;
    case SB_TOP:
        next = fixed;
        break;
    case SB_BOTTOM:
        next = last;
        break;
    case SB_THUMBTRACK:
        // Without thumb tracking the view moves only when the thumb is let go, which arrives as
        // SB_THUMBPOSITION.
        if (!(m_options & goThumbTracking))
            return;
        [[fallthrough]];
    case SB_THUMBPOSITION: {
        // The message carries 16 bits; a longer range is read from the bar.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(Handle(), vertical ? SB_VERT : SB_HORZ, &si);
        // Bar positions count from the first scrolling cell, as updateScrollBars sets them, so the
        // fixed count is added back.
        next = fixed + (si.nMax > 0xFFFF ? si.nTrackPos : static_cast<int>(HIWORD(request)));
        break;
    }
    // SB_ENDSCROLL ends up here and moves nothing.
    default:
        return;
    }
    next = clampTo(next, fixed, last);
    if (vertical)
        MoveTopLeft(m_topLeft.X, next);
    else
        MoveTopLeft(next, m_topLeft.Y);
}

// ---- Moving rows and columns

bool TCustomGrid::movesIndex(int index, int fromIndex, int toIndex)
{
    // The index is a copy, so a move can be tried on it before anything changes, to learn whether
    // the edit has to end.
    const int before = index;
    moveIndex(index, fromIndex, toIndex);
    return index != before;
}

// Follows one index through a move. Moving 2 to 5 turns 2 into 5 and 3, 4, 5 into 2, 3, 4; moving
// 5 to 2 turns 5 into 2 and 2, 3, 4 into 3, 4, 5. Other indexes stay, and it must agree with
// moveElement.
void TCustomGrid::moveIndex(int& index, int fromIndex, int toIndex)
{
    if (index == fromIndex)
        index = toIndex;
    else if (fromIndex < index && index <= toIndex)
        --index;
    else if (toIndex <= index && index < fromIndex)
        ++index;
}

void TCustomGrid::MoveRow(int fromIndex, int toIndex)
{
    if (fromIndex == toIndex || fromIndex < 0 || toIndex < 0 || fromIndex >= RowCount() || toIndex >= RowCount())
        return;
    // The edit ends only if the current row gets another index; a move elsewhere leaves it open.
    if (movesIndex(m_current.Y, fromIndex, toIndex) && !leaveCurrentCell())
        return;
    moveElement(m_rowHeights, fromIndex, toIndex);
    // The current cell and the anchor go with their rows, so they stay on the same data, while the
    // view keeps its first row.
    moveIndex(m_current.Y, fromIndex, toIndex);
    moveIndex(m_anchor.Y, fromIndex, toIndex);
    // TStringGrid moves its texts in this hook, so it comes before the repaint.
    RowMoved(fromIndex, toIndex);
    InvalidateGrid();
}

void TCustomGrid::MoveColumn(int fromIndex, int toIndex)
{
    if (fromIndex == toIndex || fromIndex < 0 || toIndex < 0 || fromIndex >= ColCount() || toIndex >= ColCount())
        return;
    // Works as MoveRow does, with the column widths and the X coordinates.
    if (movesIndex(m_current.X, fromIndex, toIndex) && !leaveCurrentCell())
        return;
    moveElement(m_colWidths, fromIndex, toIndex);
    moveIndex(m_current.X, fromIndex, toIndex);
    moveIndex(m_anchor.X, fromIndex, toIndex);
    ColumnMoved(fromIndex, toIndex);
    InvalidateGrid();
}

void TCustomGrid::RowMoved(int fromIndex, int toIndex)
{
    if (OnRowMoved)
        OnRowMoved(this, fromIndex, toIndex);
}

void TCustomGrid::ColumnMoved(int fromIndex, int toIndex)
{
    if (OnColumnMoved)
        OnColumnMoved(this, fromIndex, toIndex);
}

// ---- Sizing zones

namespace {

void sizingAxis(const TGridAxisDrawInfo& axis, int pos, int zone, TGridState newState, TGridState& state, int& index,
                int& sizingPos, int& sizingOfs)
{
    const int lw = axis.EffectiveLineWidth;
    const int range = std::max(lw, zone);
    // With a line of 1 and a zone of 7, the range is 7 and begins 3 pixels before the border: a
    // border at 130 is caught from 127 to 134. A line wider than the zone is its own range.
    const int back = lw < zone ? (zone - lw) / 2 : 0;
    // The search starts at the end of the fixed part, so borders between fixed cells are not
    // offered. Where two ranges overlap, the earlier cell wins.
    int line = axis.FixedBoundary;
    for (int i = axis.FirstGridCell; i < axis.GridCellCount; ++i) {
        if (axis.extent(i) < 0)
            continue; // a hidden cell offers no border
        line += axis.extent(i);
        if (line > axis.GridBoundary)
            break;
        if (pos >= line - back && pos <= line - back + range) {
            state = newState;
            sizingPos = line;
            // The distance from the pointer to the border: caught at 128, a border at 130 gives 2.
            sizingOfs = line - pos;
            index = i;
            return;
        }
        line += lw;
    }
    // When the cells fill the view, the border of a cell cut off at the edge is out of reach. The
    // last few pixels of the view stand for it and size the cell after the last full one.
    if (axis.GridBoundary == axis.GridExtent && pos >= axis.GridExtent - back && pos <= axis.GridExtent) {
        state = newState;
        sizingPos = axis.GridExtent;
        sizingOfs = axis.GridExtent - pos;
        index = axis.LastFullVisibleCell + 1;
    }
}

} // namespace

void TCustomGrid::calcSizingStateIn(int x, int y, int zone, TGridState& state, int& index, int& sizingPos,
                                    int& sizingOfs, TGridDrawInfo& info)
{
    // Set before any return, so a caller always gets gsNormal and -1 when nothing is hit. `info`
    // is filled only if a sizing option is on.
    state = gsNormal;
    index = -1;
    if (!(m_options & (goColSizing | goRowSizing)))
        return;
    CalcDrawInfo(info);
    // In a mirrored window x is turned round, so the layout can be searched from the left as
    // usual.
    if (HandleAllocated() && (GetWindowLongW(Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL))
        x = info.Horz.GridExtent - x;
    if (x > info.Horz.FixedBoundary && (m_options & goColSizing)) {
        // Column borders are caught only over the fixed rows, and row borders only over the fixed
        // columns. A grid with no fixed rows therefore offers no column sizing.
        if (y >= info.Vert.FixedBoundary)
            return;
        sizingAxis(info.Horz, x, zone, gsColSizing, state, index, sizingPos, sizingOfs);
    } else if (y > info.Vert.FixedBoundary && (m_options & goRowSizing)) {
        if (x >= info.Horz.FixedBoundary)
            return;
        sizingAxis(info.Vert, y, zone, gsRowSizing, state, index, sizingPos, sizingOfs);
    }
}

void TCustomGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                  TGridDrawInfo& info)
{
    calcSizingStateIn(x, y, 7, state, index, sizingPos, sizingOfs, info);
}

// ---- Painting

TGridDrawState TCustomGrid::cellDrawState(int col, int row, TGridDrawState area)
{
    // The current cell is marked focused only while the grid itself has the focus, but it is
    // marked selected either way.
    TGridDrawState state = area;
    if (col == m_current.X && row == m_current.Y && Focused())
        state |= gdFocused;
    const TGridRect s = Selection();
    if (col >= s.Left && col <= s.Right && row >= s.Top && row <= s.Bottom)
        state |= gdSelected;
    return state;
}

// Visits the shown cells of one area, starting with cell (col, row) at pixel (x, y), until the
// stop position or the last cell. `area` is passed into each cell's state, and cells outside the
// region being repainted are skipped.
void TCustomGrid::walkCells(HDC dc, const TGridDrawInfo& info, int col, int row, int x, int y, int stopX, int stopY,
                            TGridDrawState area, SIZE boxExtra, const CellPainter& paint)
{
    const int firstCol = col;
    for (; y < stopY && row < RowCount(); ++row) {
        const int h = RowHeights(row);
        if (h < 0)
            continue;
        int cx = x;
        for (col = firstCol; cx < stopX && col < ColCount(); ++col) {
            const int w = ColWidths(col);
            if (w < 0)
                continue;
            // The box takes in the grid lines for the visibility test only, so a cell is painted
            // when just its line needs it; the painter gets the rectangle without them.
            const RECT box{cx, y, cx + w + boxExtra.cx, y + h + boxExtra.cy};
            if (!emptyRect(box) && RectVisible(dc, &box))
                paint(col, row, RECT{cx, y, cx + w, y + h}, cellDrawState(col, row, area));
            cx += w + info.Horz.EffectiveLineWidth;
        }
        y += h + info.Vert.EffectiveLineWidth;
    }
}

void TCustomGrid::paintCellLines(const TGridDrawInfo& info, int col, int row, const RECT& rect)
{
    const int lwH = info.Horz.EffectiveLineWidth;
    const int lwV = info.Vert.EffectiveLineWidth;
    const bool fixedCol = col < m_fixedCols;
    const bool fixedRow = row < m_fixedRows;
    const bool fixed = fixedCol || fixedRow;
    Canvas().Brush.setStyle(bsSolid);
    if (lwH > 0) {
        // A line switched off around fixed cells is still filled, in the fixed colour, because no
        // other step paints that strip. Both fills also cover the corner where the lines meet.
        const bool show = fixed ? (m_options & goFixedVertLine) != 0 : true;
        Canvas().Brush.setColor(show ? (fixed ? clBlack : clSilver) : (fixed ? FixedColor : Color()));
        Canvas().FillRect(RECT{rect.right, rect.top, rect.right + lwH, rect.bottom + lwV});
    }
    if (lwV > 0) {
        const bool show = fixed ? (m_options & goFixedHorzLine) != 0 : true;
        Canvas().Brush.setColor(show ? (fixed ? clBlack : clSilver) : (fixed ? FixedColor : Color()));
        Canvas().FillRect(RECT{rect.left, rect.bottom, rect.right + lwH, rect.bottom + lwV});
    }
}

// Paints four areas from one layout: the fixed corner, the fixed rows, the fixed columns and the
// scrolling cells. What the cells leave free is filled last, so nothing depends on the window
// having been erased.
void TCustomGrid::Paint()
{
    TGridDrawInfo info;
    CalcDrawInfo(info);
    HDC dc = Canvas().Handle();
    Canvas().Font.Assign(Font());
    const CellPainter paint = [&](int col, int row, const RECT& rect, TGridDrawState state) {
        if (m_defaultDrawing) {
            Canvas().Brush.setStyle(bsSolid);
            // In a focused grid the current cell stays without highlight unless
            // goDrawFocusSelected or goRowSelect is set. Fixed cells are never highlighted.
            const bool highlighted = (state & gdSelected) && !(state & gdFixed) &&
                                     (!(state & gdFocused) || (m_options & (goDrawFocusSelected | goRowSelect)));
            Canvas().Brush.setColor((state & gdFixed) ? FixedColor : highlighted ? clHighlight : Color());
            // Set anew for each cell, since drawing the cell before may have left another colour
            // on the canvas.
            Canvas().Font.setColor(highlighted ? clHighlightText : Font().Color());
            Canvas().FillRect(rect);
        }
        DrawCell(col, row, rect, state);
        // The lines come after DrawCell, so they cover anything drawn past the cell's edge into
        // them.
        paintCellLines(info, col, row, rect);
    };
    const SIZE lines{info.Horz.EffectiveLineWidth, info.Vert.EffectiveLineWidth};
    const TGridAxisDrawInfo& h = info.Horz;
    const TGridAxisDrawInfo& v = info.Vert;
    walkCells(dc, info, 0, 0, 0, 0, h.FixedBoundary, v.FixedBoundary, gdFixed, lines, paint);
    walkCells(dc, info, LeftCol(), 0, h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary, gdFixed, lines, paint);
    walkCells(dc, info, 0, TopRow(), 0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary, gdFixed, lines, paint);
    walkCells(dc, info, LeftCol(), TopRow(), h.FixedBoundary, v.FixedBoundary, h.GridBoundary, v.GridBoundary, 0, lines,
              paint);
    Canvas().Brush.setStyle(bsSolid);
    Canvas().Brush.setColor(Color());
    // The right strip ends where the cells end and the bottom one runs the full width, so the two
    // do not overlap.
    if (h.GridBoundary < h.GridExtent)
        Canvas().FillRect(RECT{h.GridBoundary, 0, h.GridExtent, v.GridBoundary});
    if (v.GridBoundary < v.GridExtent)
        Canvas().FillRect(RECT{0, v.GridBoundary, h.GridExtent, v.GridExtent});
}

void TCustomGrid::DrawCell(int col, int row, const RECT& rect, TGridDrawState state)
{
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
}

// ---- Window

void TCustomGrid::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    if (m_borderStyle == bsSingle)
        params.exStyle |= WS_EX_CLIENTEDGE;
}

void TCustomGrid::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (message.LParam != 0) // a scroll-bar control of its own reports to its parent
            return TCustomControl::Dispatch(message);
        scrollMessage(message.Msg == WM_VSCROLL, message.WParam);
        return;
    case WM_CREATE:
        TCustomControl::Dispatch(message);
        updateScrollBars();
        return;
    case WM_SIZE:
        // The control takes in the new size first, then the bars are settled, and the edit is
        // placed last. While updateScrollBars itself caused the message, the middle step returns
        // at once.
        TCustomControl::Dispatch(message);
        updateScrollBars();
        UpdateEdit();
        return;
    default:
        if (!inputMessage(message))
            TCustomControl::Dispatch(message);
    }
}

// ---- TStringGrid

const TStringGrid::Entry* TStringGrid::entry(int col, int row) const
{
    // Storage may be shorter than the grid, since rows and entries appear only when written to. A
    // cell without an entry gives null, which Cells() turns into an empty text.
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount() || static_cast<size_t>(row) >= m_rows.size())
        return nullptr;
    const std::vector<Entry>& cells = m_rows[static_cast<size_t>(row)];
    return static_cast<size_t>(col) < cells.size() ? &cells[static_cast<size_t>(col)] : nullptr;
}

// Grows the storage just as far as the cell: writing to (2,5) in a fresh grid makes six rows, the
// last with three entries. Cells outside the grid give null, so such writes are dropped. The
// pointer holds only until the storage grows again.
TStringGrid::Entry* TStringGrid::writable(int col, int row)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return nullptr;
    if (m_rows.size() <= static_cast<size_t>(row))
        m_rows.resize(static_cast<size_t>(row) + 1);
    std::vector<Entry>& cells = m_rows[static_cast<size_t>(row)];
    if (cells.size() <= static_cast<size_t>(col))
        cells.resize(static_cast<size_t>(col) + 1);
    return &cells[static_cast<size_t>(col)];
}

std::wstring TStringGrid::Cells(int col, int row) const
{
    const Entry* e = entry(col, row);
    return e ? e->text : std::wstring();
}

void TStringGrid::setCells(int col, int row, const std::wstring& text)
{
    if (Entry* e = writable(col, row)) {
        e->text = text;
        InvalidateCell(col, row);
    }
}

void* TStringGrid::Objects(int col, int row) const
{
    const Entry* e = entry(col, row);
    return e ? e->object : nullptr;
}

void TStringGrid::setObjects(int col, int row, void* object)
{
    // Nothing is repainted, as DrawCell shows only the text.
    if (Entry* e = writable(col, row))
        e->object = object;
}

void TStringGrid::SizeChanged(int oldColCount, int oldRowCount)
{
    // Entries outside the new counts are dropped for good: a grid cut to five rows and grown to
    // ten again has five empty ones. Growing needs no step here, since writable() extends the
    // storage.
    if (static_cast<int>(m_rows.size()) > RowCount())
        m_rows.resize(static_cast<size_t>(RowCount()));
    if (ColCount() < oldColCount)
        for (std::vector<Entry>& cells : m_rows)
            if (static_cast<int>(cells.size()) > ColCount())
                cells.resize(static_cast<size_t>(ColCount()));
    TDrawGrid::SizeChanged(oldColCount, oldRowCount);
}

void TStringGrid::DrawCell(int col, int row, const RECT& rect, TGridDrawState state)
{
    if (DefaultDrawing()) {
        // The clear brush lets the text go over the background Paint has already filled. The style
        // goes back to solid before an OnDrawCell handler can use the canvas.
        Canvas().Brush.setStyle(bsClear);
        Canvas().TextRect(rect, rect.left + 2, rect.top + 2, Cells(col, row));
        Canvas().Brush.setStyle(bsSolid);
    }
    TDrawGrid::DrawCell(col, row, rect, state);
}

void TStringGrid::RowMoved(int fromIndex, int toIndex)
{
    const size_t needed = static_cast<size_t>(std::max(fromIndex, toIndex)) + 1;
    // When both rows lie beyond the stored ones, both are empty and nothing has to move. With
    // three stored rows, moving row 1 to 6 first grows the storage to seven, while moving 5 to 8
    // leaves it alone.
    if (m_rows.size() > static_cast<size_t>(std::min(fromIndex, toIndex))) {
        if (m_rows.size() < needed)
            m_rows.resize(needed);
        moveElement(m_rows, fromIndex, toIndex);
    }
    TDrawGrid::RowMoved(fromIndex, toIndex);
}

void TStringGrid::ColumnMoved(int fromIndex, int toIndex)
{
    const size_t needed = static_cast<size_t>(std::max(fromIndex, toIndex)) + 1;
    for (std::vector<Entry>& cells : m_rows) {
        // Rows differ in stored length, so the test that RowMoved makes once is made here for each
        // row.
        if (cells.size() <= static_cast<size_t>(std::min(fromIndex, toIndex)))
            continue;
        if (cells.size() < needed)
            cells.resize(needed);
        moveElement(cells, fromIndex, toIndex);
    }
    TDrawGrid::ColumnMoved(fromIndex, toIndex);
}

} // namespace vcl
